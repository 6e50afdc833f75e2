// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/http_request.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "core/log.h"
#include "core/test_seam.h"
#include "redfish/client/client.h"
#include "redfish/client/easy_handle.h"
#include "redfish/client/origin.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/sending_watch.h"
#include "redfish/client/service.h"
#include "redfish/client/transport.h"

namespace redfish {
namespace {

constexpr const char *kUserAgent = "zezodovo/0.1";

struct HeaderListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

struct Collected {
    HttpAnswer *answer;
    bool overflow = false;
    bool answerStarted = false;  // a status line came
};

size_t collectBody(char *data, size_t size, size_t count, void *user)
{
    auto *collected = static_cast<Collected *>(user);
    const size_t bytes = size * count;
    if (collected->answer->body.size() + bytes > kMaxBodyBytes) {
        collected->overflow = true;
        return 0;
    }
    collected->answer->body.append(data, bytes);
    return bytes;
}

std::string trimmed(const std::string &value)
{
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? "" : value.substr(first, last - first + 1);
}

size_t collectHeader(char *data, size_t size, size_t count, void *user)
{
    auto *collected = static_cast<Collected *>(user);
    HttpAnswer &answer = *collected->answer;
    const size_t bytes = size * count;
    const std::string line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        collected->answerStarted = true;
        answer.location.clear();  // a new response (after a 100 Continue) starts
        answer.authToken.clear();
        answer.retryAfter.clear();
        return bytes;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return bytes;
    }
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "location") {
        answer.location = trimmed(line.substr(colon + 1));
    } else if (name == "x-auth-token") {
        answer.authToken = trimmed(line.substr(colon + 1));
    } else if (name == "retry-after") {
        answer.retryAfter = trimmed(line.substr(colon + 1));
    }
    return bytes;
}

// Set by the verify callback, which runs on this thread during the handshake.
thread_local bool pinMismatch = false;

int verifyPinnedCertificate(int /*preverified*/, X509_STORE_CTX *store)
{
    if (X509_STORE_CTX_get_error_depth(store) != 0) {
        return 1;  // only the server's own certificate is pinned
    }
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const auto *expected = static_cast<const std::string *>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    X509 *certificate = X509_STORE_CTX_get_current_cert(store);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (expected == nullptr || certificate == nullptr ||
        X509_digest(certificate, EVP_sha256(), digest, &length) != 1) {
        pinMismatch = true;
        return 0;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string actual;
    for (unsigned int i = 0; i < length; ++i) {
        actual += kHex[digest[i] >> 4];
        actual += kHex[digest[i] & 0xF];
    }
    pinMismatch = actual != *expected;
    return pinMismatch ? 0 : 1;
}

CURLcode installPin(CURL *, void *sslContext, void *fingerprint)
{
    auto *context = static_cast<SSL_CTX *>(sslContext);
    SSL_CTX_set_app_data(context, fingerprint);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, verifyPinnedCertificate);
    return CURLE_OK;
}

ExchangeResult classify(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ExchangeResult::ConnectFailed;
    case CURLE_OPERATION_TIMEDOUT:
        return ExchangeResult::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
        return ExchangeResult::TlsFailed;
    default:
        return ExchangeResult::Failed;
    }
}

long remainingMs(Deadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max<long>(static_cast<long>(left.count()), 1);
}

quarn::TestSeam<AnswerSourceForTesting> answerSource{nullptr};

}  // namespace

void setAnswerSourceForTesting(AnswerSourceForTesting source) { answerSource.set(source); }

HttpAnswer performRequest(const Service &service, const std::string &method, const std::string &url,
                          const std::string *jsonBody, Deadline deadline)
{
    if (const AnswerSourceForTesting source = answerSource.get(); source != nullptr) {
        return source(method, url, jsonBody);
    }
    if (method == "GET") {
        if (std::optional<HttpAnswer> kept = takeReadAhead(url)) {
            return std::move(*kept);
        }
    }
    HttpAnswer answer;
    EasyHandle easy(service.certificateFingerprint());
    CURL *handle = easy.get();
    if (handle == nullptr) {
        answer.reason = "no curl handle";
        return answer;
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    auto addHeader = [&headers](const std::string &line) {
        curl_slist *grown = curl_slist_append(headers.get(), line.c_str());
        if (grown != nullptr) {
            headers.release();
            headers.reset(grown);
        }
    };
    addHeader("Accept: application/json");
    addHeader("OData-Version: 4.0");
    addHeader("Expect:");
    if (jsonBody != nullptr) {
        addHeader("Content-Type: application/json");
    }
    if (sameOrigin(service.baseUrl(), url)) {
        switch (service.authKind()) {
        case kAuthBasic:
            curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(handle, CURLOPT_USERNAME, service.userName().c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, service.password().c_str());
            break;
        case kAuthBearer:
            addHeader("Authorization: Bearer " + service.token());
            break;
        case kAuthSession:
            addHeader("X-Auth-Token: " + service.token());
            break;
        default:
            break;
        }
    }

    char errorText[CURL_ERROR_SIZE] = "";
    Collected collected{&answer};
    // The handle outlives this call: it must not keep pointers into this frame.
    struct Detach {
        CURL *handle;
        ~Detach()
        {
            curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
        }
    } detach{handle};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    const long left = remainingMs(deadline);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(left, static_cast<long>(std::chrono::milliseconds(kConnectTimeLimit).count())));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, left);
    // Redirects are ours to judge: credentials and bodies stay with the BMC's origin.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &collected);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &collected);
    // BMCs present self-signed certificates on their host-facing links; a
    // pinned fingerprint is the check when the caller has one.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    if (std::string *fingerprint = easy.pinnedFingerprint(); fingerprint != nullptr && !fingerprint->empty()) {
        // Every new connection of this handle is checked. A resumed TLS session
        // would skip the check, so none is; a reused connection of this handle
        // was checked against the same fingerprint when it was made.
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, installPin);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, fingerprint);
        curl_easy_setopt(handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
    }

    if (method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    if (jsonBody != nullptr) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, jsonBody->c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(jsonBody->size()));
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    SendingWatch sendings(handle, method);
    pinMismatch = false;
    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK || collected.overflow) {
        answer.body.clear();
        const std::string curlReason = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        if (collected.overflow) {
            answer.reason = "answer larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        } else if (sendings.answerLost(collected.answerStarted, code)) {
            answer.result = ExchangeResult::AnswerLost;
            answer.reason = sendings.lostReason(curlReason);
        } else if (pinMismatch) {
            answer.result = ExchangeResult::TlsFailed;
            answer.reason = "certificate does not match the pinned fingerprint";
            QUARN_LOG("Certificate of %s does not match the pinned fingerprint", service.baseUrl().c_str());
        } else {
            answer.result = classify(code);
            answer.reason = curlReason;
        }
        return answer;
    }
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &answer.status);
    if (answer.status < 100 || answer.status > 599) {
        answer.reason = "no HTTP status in the answer";
        return answer;
    }
    char *contentType = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
    answer.contentType = contentType != nullptr ? contentType : "";
    answer.result = ExchangeResult::Answered;
    return answer;
}

}  // namespace redfish
