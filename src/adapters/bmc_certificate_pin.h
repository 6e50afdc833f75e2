// SPDX-License-Identifier: Apache-2.0
// The host trusts only its own BMC: the certificate fingerprint the BMC gives
// over IPMI pins every Redfish exchange of the process with it.
#pragma once

namespace quarn::vendor {

enum class PinAttempt { Final, Early };

// Asks the BMC over IPMI for its certificate's SHA-256 fingerprint and pins
// url's origin to it. true when pinned. A BMC that gives none leaves the
// origin unpinned; only a Final attempt logs that, once.
bool pinBmcCertificate(const char *url, PinAttempt attempt);

// Whether this process pinned url's origin from its BMC's word.
bool bmcCertificatePinned(const char *url);

// Forgets the pin this process set, if any.
void forgetBmcCertificate();

}  // namespace quarn::vendor
