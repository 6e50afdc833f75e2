// SPDX-License-Identifier: Apache-2.0
// The policy of one exchange with the BMC: nothing goes to another origin,
// same-origin redirects are followed, a busy GET is asked again once, a
// 201/202 is followed to what it names, and the answer becomes an Outcome.
#pragma once

#include <string>

#include "redfish/client/limits.h"
#include "redfish/client/outcome.h"

namespace redfish {

class Service;

// method: "GET", "PATCH", "POST", "DELETE". uri: a path below the service's
// base URL, or an absolute URL. jsonBody: nullptr for no body. A GET takes an
// answer read ahead on the service when one is kept (read_ahead.h).
Outcome exchange(Service &service, const char *method, const std::string &uri, const std::string *jsonBody);

// The BMC's own words in a Redfish error body: the first of its
// @Message.ExtendedInfo, else the error's message; "" when it has neither.
std::string errorMessageIn(json_t *body);

}  // namespace redfish
