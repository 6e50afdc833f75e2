// SPDX-License-Identifier: Apache-2.0
// What the client layer asks of the network: one HTTP request, or GETs made
// together, redirects not followed. Curl in production (curl/curl_transport.h);
// tests and fuzzing serve answers from memory instead.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "redfish/client/outcome.h"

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
    std::vector<std::string> headers;       // "Name: value" beside the usual ones
};

using Deadline = std::chrono::steady_clock::time_point;

// The end of a nominal time from now (on the library's clock, which tests
// speed up), though never less than a request needs in real time.
Deadline deadlineAfter(std::chrono::seconds nominal);

// The body of an answer read as it arrives (an event stream), on the
// calling thread. Its connection stays open until the object ends.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    enum class Read { Bytes, Quiet, Ended };
    // Appends what arrives to bytes: Bytes once some came, Quiet when none
    // came by `until`, Ended when the server or the connection ended it (why: reason()).
    virtual Read read(std::string &bytes, Deadline until) = 0;
    virtual std::string reason() const = 0;
};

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

    // A GET whose body is read as it arrives, until endBy at the latest.
    // head gets the answer's status and headers; the stream comes with a 2xx
    // head that arrived by headBy, else nullptr, and head says why (with the
    // body of an answer that is not 2xx). The stream holds one of the
    // origin's connections until it ends.
    virtual std::unique_ptr<ByteStream> openStream(const Service &service, const HttpRequest &request,
                                                   Deadline headBy, Deadline endBy, HttpAnswer &head)
    {
        (void)service, (void)request, (void)headBy, (void)endBy;
        head.reason = "streams are not served";
        return nullptr;
    }
};

// The transport services created from now on use; nullptr goes back to curl.
// Only tests and fuzzing call this: production never leaves curl.
void useTransportForNewServices(std::shared_ptr<HttpTransport> transport);
std::shared_ptr<HttpTransport> transportForNewServices();

}  // namespace redfish
