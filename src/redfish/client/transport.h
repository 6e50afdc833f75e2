// SPDX-License-Identifier: Apache-2.0
// One HTTP exchange with the BMC and the rule that turns it into an outcome.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "redfish/client/payload.h"

namespace redfish {

// Bounds of one exchange, its redirects and its follow-up GET included: a
// call never waits on the BMC longer than its exchanges times this.
inline constexpr std::chrono::seconds kConnectTimeLimit{10};
inline constexpr std::chrono::seconds kExchangeTimeLimit{60};
// Same-origin redirects followed before the exchange fails.
inline constexpr int kMaxRedirects = 5;
// A body larger than this is a broken response, not something to hold in memory.
inline constexpr size_t kMaxBodyBytes = 32u * 1024u * 1024u;

struct Outcome {
    bool success = false;
    uint16_t status = kStatusTransportFailure;
    PayloadPtr payload;
    // Headers of the answer to the request itself (not of a follow-up GET).
    std::string authToken;  // X-Auth-Token
    std::string location;   // Location, as the BMC sent it
};

// method: "GET", "PATCH", "POST", "DELETE". uri: a path below the service's
// base URL, or an absolute URL. jsonBody: nullptr for no body.
Outcome exchange(Service &service, const char *method, const std::string &uri, const std::string *jsonBody);

// The BMC's own words in a Redfish error body: the first of its
// @Message.ExtendedInfo, else the error's message; "" when it has neither.
std::string errorMessageIn(json_t *body);

}  // namespace redfish
