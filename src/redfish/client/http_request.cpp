// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/http_request.h"

#include <algorithm>
#include <optional>

#include "core/clock.h"
#include "core/log.h"
#include "core/test_seam.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/request_batch.h"
#include "redfish/client/service.h"

namespace redfish {
namespace {

quarn::TestSeam<AnswerSourceForTesting> answerSource{nullptr};

}  // namespace

void setAnswerSourceForTesting(AnswerSourceForTesting source) { answerSource.set(source); }

Deadline deadlineAfter(std::chrono::seconds nominal)
{
    // A request needs some real time even when tests run the clock fast.
    const auto scaled = std::max<quarn::clock::Duration>(quarn::clock::scaled(nominal), std::chrono::seconds(2));
    return std::chrono::steady_clock::now() + scaled;
}

HttpAnswer performRequest(const Service &service, const std::string &method, const std::string &url,
                          const std::string *jsonBody, Deadline deadline)
{
    if (const AnswerSourceForTesting source = answerSource.get(); source != nullptr) {
        return source(method, url, jsonBody);
    }
    std::optional<HttpAnswer> kept;
    if (method == "GET") {
        kept = takeReadAhead(url);
    }
    HttpAnswer answer =
        kept ? std::move(*kept) : std::move(runBatch(service, {BatchRequest{method, url, jsonBody}}, deadline).front());
    if (answer.certificateMismatch) {
        QUARN_LOG("Certificate of %s does not match the pinned fingerprint", service.baseUrl().c_str());
    }
    return answer;
}

std::vector<HttpAnswer> performGetsTogether(const Service &service, const std::vector<std::string> &urls)
{
    if (answerSource.get() != nullptr) {
        return {};  // each read asks the source itself
    }
    std::vector<BatchRequest> requests;
    requests.reserve(urls.size());
    for (const std::string &url : urls) {
        requests.push_back(BatchRequest{"GET", url, nullptr});
    }
    return runBatch(service, requests, std::nullopt);
}

}  // namespace redfish
