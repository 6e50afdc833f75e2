// SPDX-License-Identifier: Apache-2.0
// The exported certificate pin.
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/certificate_pins.h"
#include "zezodovo.h"

// A fingerprint pins url's origin, and a null sha256Hex drops that origin's pin. Either call
// rejects a malformed URL or fingerprint, which gives kInvalidInput.
QuarnStatus Quarnlib_RedfishPinCertificate(const char *url, const char *sha256Hex)
{
    const bool done = sha256Hex != nullptr ? quarn::certificate_pins::pin(url, sha256Hex)
                                           : quarn::certificate_pins::forget(url);
    if (!done) {
        QUARN_LOG("Invalid BMC URL or certificate fingerprint");
        return quarn::status::kInvalidInput;
    }
    return quarn::status::kSuccess;
}
