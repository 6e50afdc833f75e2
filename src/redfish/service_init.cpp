// SPDX-License-Identifier: Apache-2.0
#include "redfish/service_init.h"

#include "core/secrets.h"
#include "redfish/certificate_pins.h"
#include "zezodovo.h"

// The service is built without credentials when only one of user name and password is set, because
// descriptor then stays nullptr.
quarn::ServicePtr quarn::openService(const char *rootUri)
{
    const VendorSpec *spec = vendorSpec;
    if (spec == nullptr || spec->serverUrl == nullptr) {
        return nullptr;
    }
    redfish::Authentication auth{};
    const redfish::Authentication *descriptor = nullptr;
    if (spec->token != nullptr) {
        // Only a token type equal to kSessionTokenType selects session authentication; any other
        // type sends the token as a bearer token.
        auth.kind = spec->tokenType == quarn::kSessionTokenType ? redfish::kAuthSession : redfish::kAuthBearer;
        auth.token = spec->token;
        descriptor = &auth;
    } else if (spec->userName != nullptr && spec->password != nullptr) {
        auth.kind = redfish::kAuthBasic;
        auth.userName = spec->userName;
        auth.password = spec->password;
        descriptor = &auth;
    }
    ServicePtr service = redfish::makeService(spec->serverUrl, rootUri, descriptor);
    const std::string pinned = quarn::certificate_pins::pinnedFor(spec->serverUrl);
    // An empty pin for this server URL means no pinning, and a null service from makeService skips
    // it too.
    if (service && !pinned.empty()) {
        redfish::pinCertificate(*service, pinned.c_str());
    }
    return service;
}
