// SPDX-License-Identifier: Apache-2.0
#include "redfish/oauth_token.h"

#include <jansson.h>

#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/certificate_pins.h"
#include "redfish/client/client.h"
#include "redfish/exchange_detail.h"

namespace {

namespace status = quarn::status;

// A real token answer is longer; anything shorter is an error page or a cut answer.
constexpr size_t kShortestAnswer = 300;
constexpr uint16_t kHttpOk = 200;
constexpr char kTokenUri[] = "/oauth/token";
constexpr char kGrantBody[] = "{\"grant_type\": \"client_credentials\"}";

}  // namespace

QuarnStatus quarn::redfish_oauth::requestToken(const char *clientId, const char *clientSecret, char *token)
{
    // The client id and secret go as Basic credentials of this one request,
    // to the BMC's own origin only, under its certificate pin when one is set.
    const redfish::Authentication client{redfish::kAuthBasic, clientId, clientSecret, nullptr};
    const redfish::ServicePtr service = redfish::makeService(vendorSpec->serverUrl, nullptr, &client);
    if (!service) {
        QUARN_LOG("CURL Post Failed res:%d sz:%ld\n", static_cast<int>(redfish::ExchangeResult::Failed), 0L);
        return status::kUrlFetch;
    }
    const std::string pinned = certificate_pins::pinnedFor(vendorSpec->serverUrl);
    if (!pinned.empty()) {
        redfish::pinCertificate(*service, pinned.c_str());
    }
    const std::string body = kGrantBody;
    const redfish::Outcome answer = redfish::write(*service, redfish::Method::Post, kTokenUri, &body);
    if (!answer.exchange.answered() || answer.bodyBytes < kShortestAnswer) {
        const int result = answer.exchange.answered() ? 0 : static_cast<int>(answer.exchange.result);
        QUARN_LOG_DETAIL(answer.exchange.answered() ? std::string() : answer.exchange.failureDetail(),
                         "CURL Post Failed res:%d sz:%ld\n", result, static_cast<long>(answer.bodyBytes));
        return status::kUrlFetch;
    }
    if (answer.status != kHttpOk) {
        return status::kHttpError;
    }
    json_t *json = answer.payload ? answer.payload->json : nullptr;
    if (json == nullptr) {
        return status::kJsonParse;
    }
    const char *accessToken = json_string_value(json_object_get(json, "access_token"));
    if (accessToken == nullptr) {
        QUARN_LOG("OAuth answer holds no access_token\n");
        return status::kJsonParse;
    }
    copyBounded(token, QUARN_TOKEN_SIZE, accessToken);
    return status::kSuccess;
}

