// SPDX-License-Identifier: Apache-2.0
// Dell DPU: the OAuth token, asked for again while the BMC does not give it.
#include <chrono>

#include "adapters/adapters.h"
#include "adapters/retry.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/oauth_token.h"
#include "zezodovo.h"

using namespace std::chrono_literals;

namespace {

namespace status = quarn::status;

// Up to five requests, each failure followed by a nominal 2 s pause, the last one included, so a
// run that never gets a token sleeps about 10 s in all. Every failure is logged with its count;
// there is no final message.
constexpr quarn::vendor::RetryPlan kRequestPlan{5, 2s, "Failed to get Dell OAuth Token. Retrying(%d) \n", nullptr};

}  // namespace

QuarnStatus quarn::vendor::dellOAuthTokenGen(const char *clientSecret, const char *clientId, char *token)
{
    // The arguments are checked before the record, so a null argument gives kInvalidInput even
    // when no VendorSpec is set up.
    if (clientSecret == nullptr || clientId == nullptr || token == nullptr) {
        return status::kInvalidInput;
    }
    // With no record or no server URL, no request is made at all, and kFailed comes back at once
    // rather than being retried.
    if (vendorSpec == nullptr || vendorSpec->serverUrl == nullptr) {
        return status::kFailed;
    }
    // The default alwaysRetry retries every failing status. The status of the last attempt is the
    // one returned.
    return quarn::vendor::retry(kRequestPlan,
                                [&] { return quarn::redfish_oauth::requestToken(clientId, clientSecret, token); });
}

QuarnStatus Quarnlib_OAuthDellTokenGen(const char *clientSecret, const char *clientId, char *token)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::dellOAuthTokenGen(clientSecret, clientId, token);
}
