// SPDX-License-Identifier: Apache-2.0
// One HTTP request on a pooled connection to the BMC, redirects not followed.
#pragma once

#include <chrono>
#include <string>
#include <vector>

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
    bool certificateMismatch = false;       // the pinned fingerprint refused the server's certificate
    bool connectionRefusedOrReset = false;  // refused, reset or closed before a whole answer
};

using Deadline = std::chrono::steady_clock::time_point;

// The end of a nominal time from now (on the library's clock, which tests
// speed up), though never less than a request needs in real time.
Deadline deadlineAfter(std::chrono::seconds nominal);

// Credentials go only to the service's own origin. A pinned service checks
// the server's certificate on every connection it makes, and reuses only
// connections made under the same fingerprint.
// Test seam: while set, every request is answered by this function instead
// of the network (the fuzz targets serve status, headers and body this way).
using AnswerSourceForTesting = HttpAnswer (*)(const std::string &method, const std::string &url,
                                              const std::string *jsonBody);
void setAnswerSourceForTesting(AnswerSourceForTesting source);

// A GET inside a read-ahead scope (read_ahead.h) takes the kept answer when there is one.
HttpAnswer performRequest(const Service &service, const std::string &method, const std::string &url,
                          const std::string *jsonBody, Deadline deadline);

// GETs of URLs at one origin made together, answers in the order of the URLs;
// each GET has an exchange's time from when it starts. While the test seam
// answers, nothing is read and there are no answers.
std::vector<HttpAnswer> performGetsTogether(const Service &service, const std::vector<std::string> &urls);

}  // namespace redfish
