// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/http_request.h"

#include <optional>

#include "core/log.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/service.h"

namespace redfish {

HttpAnswer performRequest(const Service &service, const std::string &method, const std::string &url,
                          const std::string *jsonBody, Deadline deadline)
{
    // Only a GET looks in the read-ahead; any other method always reaches the transport.
    std::optional<HttpAnswer> kept;
    if (method == "GET") {
        kept = takeReadAhead(url);
    }
    // A kept answer is moved out and returned as it is, so no request is sent and the deadline
    // plays no part for it.
    HttpAnswer answer =
        kept ? std::move(*kept) : service.transport().perform(service, HttpRequest{method, url, jsonBody, {}}, deadline);
    // The mismatch is logged whether the answer came from the transport or from the read-ahead.
    if (answer.certificateMismatch) {
        QUARN_LOG("Certificate of %s does not match the pinned fingerprint", service.baseUrl().c_str());
    }
    return answer;
}

std::vector<HttpAnswer> performGetsTogether(const Service &service, const std::vector<std::string> &urls)
{
    // Each request carries no body; the transport chooses how many run at once and returns the
    // answers in the order of urls, with no read-ahead consulted.
    std::vector<HttpRequest> requests;
    requests.reserve(urls.size());
    for (const std::string &url : urls) {
        requests.push_back(HttpRequest{"GET", url, nullptr, {}});
    }
    return service.transport().performTogether(service, requests);
}

}  // namespace redfish
