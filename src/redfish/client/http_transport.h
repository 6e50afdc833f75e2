// SPDX-License-Identifier: Apache-2.0
// What the client layer asks of the network: one HTTP request, or GETs made
// together, redirects not followed. Curl in production (request_batch.h);
// tests and fuzzing serve answers from memory instead.
#pragma once

#include <chrono>
#include <memory>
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

struct HttpRequest {
    std::string method;
    std::string url;
    const std::string *jsonBody = nullptr;  // nullptr for no body; outlives the request
};

using Deadline = std::chrono::steady_clock::time_point;

// The end of a nominal time from now (on the library's clock, which tests
// speed up), though never less than a request needs in real time.
Deadline deadlineAfter(std::chrono::seconds nominal);

// Credentials go only to the service's own origin. A pinned service checks
// the server's certificate on every connection it makes.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    virtual HttpAnswer perform(const Service &service, const HttpRequest &request, Deadline deadline) = 0;

    // GETs of URLs at one origin made together, answers in the order of the
    // requests; each has an exchange's time from when it starts. As many run
    // at once as a BatchPace (origin_back_off.h) allows.
    virtual std::vector<HttpAnswer> performTogether(const Service &service,
                                                    const std::vector<HttpRequest> &requests) = 0;
};

// The transport services created from now on use; nullptr goes back to curl.
// Only tests and fuzzing call this: production never leaves curl.
void useTransportForNewServices(std::shared_ptr<HttpTransport> transport);
std::shared_ptr<HttpTransport> transportForNewServices();

}  // namespace redfish
