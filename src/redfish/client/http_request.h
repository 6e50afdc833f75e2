// SPDX-License-Identifier: Apache-2.0
// One HTTP request on the calling thread's curl handle, redirects not followed.
#pragma once

#include <chrono>
#include <string>

#include "redfish/client/exchange_record.h"

namespace redfish {

class Service;

struct HttpAnswer {
    ExchangeResult result = ExchangeResult::Failed;  // Answered when an HTTP status came back
    std::string reason;                              // when not answered
    long status = 0;
    std::string contentType;
    std::string body;
    std::string location;  // as sent
    std::string authToken;
    std::string retryAfter;  // as sent
};

using Deadline = std::chrono::steady_clock::time_point;

// Credentials go only to the service's own origin. A pinned service checks
// the server's certificate on every connection it makes, and reuses only
// connections made under the same fingerprint.
// Test seam: while set, every request is answered by this function instead
// of the network (the fuzz targets serve status, headers and body this way).
using AnswerSourceForTesting = HttpAnswer (*)(const std::string &method, const std::string &url,
                                              const std::string *jsonBody);
void setAnswerSourceForTesting(AnswerSourceForTesting source);

HttpAnswer performRequest(const Service &service, const std::string &method, const std::string &url,
                          const std::string *jsonBody, Deadline deadline);

}  // namespace redfish
