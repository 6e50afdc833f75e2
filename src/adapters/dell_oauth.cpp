// SPDX-License-Identifier: Apache-2.0
#include "adapters/dell_oauth.h"

#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "adapters/retry.h"
#include "core/clock.h"
#include "core/curl_global.h"
#include "core/json_ref.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"

using namespace std::chrono_literals;

namespace {

namespace status = quarn::status;

constexpr size_t kUrlSize = 256;
// A real token answer is longer; anything shorter is an error page or a cut answer.
constexpr size_t kShortestAnswer = 300;
constexpr long kHttpOk = 200;
constexpr auto kTransferLimit = 40s;
// Tests run the clock fast; a transfer still gets some real time.
constexpr long kShortestTransferMs = 2000;
constexpr char kGrantBody[] = "{\"grant_type\": \"client_credentials\"}";
constexpr char kUserAgent[] = "libcurl-agent/1.0";

constexpr quarn::vendor::RetryPlan kRequestPlan{5, 2s, "Failed to get Dell OAuth Token. Retrying(%d) \n", nullptr};

struct CurlDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

// The answer holds a bearer token: wiped before it is freed.
class OwnedAnswer {
public:
    OwnedAnswer() { answer_.bytes = static_cast<char *>(std::calloc(1, 1)); }
    ~OwnedAnswer()
    {
        if (answer_.bytes != nullptr) {
            explicit_bzero(answer_.bytes, answer_.length);
            std::free(answer_.bytes);
        }
    }
    OwnedAnswer(const OwnedAnswer &) = delete;
    OwnedAnswer &operator=(const OwnedAnswer &) = delete;

    bool allocated() const { return answer_.bytes != nullptr; }
    OAuthAnswer *get() { return &answer_; }
    const char *bytes() const { return answer_.bytes; }
    size_t length() const { return answer_.length; }

private:
    OAuthAnswer answer_;
};

long transferLimitMs()
{
    const auto scaled = std::chrono::duration_cast<std::chrono::milliseconds>(quarn::clock::scaled(kTransferLimit));
    return std::max<long>(static_cast<long>(scaled.count()), kShortestTransferMs);
}

}  // namespace

size_t Quarnlib_CurlCB(void *data, size_t itemSize, size_t itemCount, void *answer)
{
    auto *target = static_cast<OAuthAnswer *>(answer);
    const size_t added = itemSize * itemCount;
    char *grown = static_cast<char *>(std::realloc(target->bytes, target->length + added + 1));
    if (grown == nullptr) {
        explicit_bzero(target->bytes, target->length);
        std::free(target->bytes);
        target->bytes = nullptr;
        target->length = 0;
        QUARN_LOG("Quarnlib_CurlCB: realloc failed \n");
        return 0;
    }
    std::memcpy(grown + target->length, data, added);
    target->length += added;
    grown[target->length] = '\0';
    target->bytes = grown;
    return added;
}

QuarnStatus Quarnlib_OAuthDellTokenReq(CURL *handle, const char *clientId, const char *clientSecret, char *token)
{
    OwnedAnswer answer;
    if (!answer.allocated()) {
        QUARN_LOG("Failed to allocate the OAuth answer buffer\n");
        return status::kNoMemory;
    }
    char url[kUrlSize] = {};
    std::snprintf(url, sizeof url, "%s/oauth/token", vendorSpec->serverUrl);
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"));

    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_URL, url);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, kGrantBody);
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(sizeof kGrantBody - 1));
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // The client id and secret as separate fields: libcurl encodes them, and the
    // secret never sits in a formatted buffer of ours.
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(handle, CURLOPT_USERNAME, clientId);
    curl_easy_setopt(handle, CURLOPT_PASSWORD, clientSecret);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, transferLimitMs());
    // The DPU's link to its BMC offers no trust anchor to verify against.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, Quarnlib_CurlCB);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, answer.get());

    const CURLcode result = curl_easy_perform(handle);
    // The header list goes at the end of this request; the handle is reused.
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    if (result != CURLE_OK || answer.length() < kShortestAnswer) {
        QUARN_LOG("CURL Post Failed res:%d sz:%ld\n", static_cast<int>(result), static_cast<long>(answer.length()));
        return status::kUrlFetch;
    }
    long httpStatus = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &httpStatus);
    if (httpStatus != kHttpOk) {
        return status::kHttpError;
    }
    const quarn::JsonRef body = quarn::JsonRef::adopt(json_loadb(answer.bytes(), answer.length(), 0, nullptr));
    if (!body) {
        return status::kJsonParse;
    }
    const char *accessToken = json_string_value(json_object_get(body.get(), "access_token"));
    if (accessToken == nullptr) {
        QUARN_LOG("OAuth answer holds no access_token\n");
        return status::kJsonParse;
    }
    quarn::copyBounded(token, QUARN_TOKEN_SIZE, accessToken);
    return status::kSuccess;
}

QuarnStatus Quarnlib_OAuthDellTokenGen(const char *clientSecret, const char *clientId, char *token)
{
    if (clientSecret == nullptr || clientId == nullptr || token == nullptr) {
        return status::kInvalidInput;
    }
    if (vendorSpec == nullptr || vendorSpec->serverUrl == nullptr) {
        return status::kFailed;
    }
    if (!quarn::initCurlOnce()) {
        return status::kFailed;
    }
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle) {
        return status::kFailed;
    }
    return quarn::vendor::retry(kRequestPlan, [&] {
        return Quarnlib_OAuthDellTokenReq(handle.get(), clientId, clientSecret, token);
    });
}
