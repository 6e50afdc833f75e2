// SPDX-License-Identifier: Apache-2.0
// One HTTP request of the service's, through its transport unless a
// read-ahead already holds the answer; redirects not followed.
#pragma once

#include <string>
#include <vector>

#include "redfish/client/http_transport.h"

namespace redfish {

// A GET inside a read-ahead scope (read_ahead.h) takes the kept answer when there is one.
HttpAnswer performRequest(const Service &service, const std::string &method, const std::string &url,
                          const std::string *jsonBody, Deadline deadline);

// GETs of URLs at one origin made together, answers in the order of the URLs;
// each GET has an exchange's time from when it starts.
std::vector<HttpAnswer> performGetsTogether(const Service &service, const std::vector<std::string> &urls);

}  // namespace redfish
