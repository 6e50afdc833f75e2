// SPDX-License-Identifier: Apache-2.0
// Certificate pins per BMC origin, for every Redfish exchange of the process.
#pragma once

#include <string>

namespace quarn::certificate_pins {

// Pins the origin of url (scheme://host[:port]) to a SHA-256 fingerprint of
// the certificate's DER form: 64 hex digits, colons allowed. false (and
// nothing changed) for a malformed URL or fingerprint.
bool pin(const char *url, const char *sha256Hex);

// Forgets the pin of url's origin; false for a malformed URL.
bool forget(const char *url);

// The fingerprint pinned for url's origin (64 lower-case hex digits), or "".
std::string pinnedFor(const std::string &url);

}  // namespace quarn::certificate_pins
