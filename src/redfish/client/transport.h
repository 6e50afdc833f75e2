// One HTTP exchange with the BMC and the rule that turns it into an outcome.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "redfish/client/payload.h"

namespace redfish {

// Bounds of one exchange. Every request ends within these, so releasing a
// service never hangs on a silent BMC.
inline constexpr std::chrono::seconds kConnectTimeLimit{10};
inline constexpr std::chrono::seconds kExchangeTimeLimit{50};
// A body larger than this is a broken response, not something to hold in memory.
inline constexpr size_t kMaxBodyBytes = 32u * 1024u * 1024u;

struct Outcome {
    bool success = false;
    uint16_t status = kStatusTransportFailure;
    PayloadPtr payload;
};

// method: "GET", "PATCH", "POST", "DELETE". uri: a path below the service's
// base URL, or an absolute URL. jsonBody: nullptr for no body.
Outcome exchange(Service &service, const char *method, const std::string &uri, const std::string *jsonBody);

}  // namespace redfish
