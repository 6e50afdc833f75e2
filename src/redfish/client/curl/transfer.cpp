// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/curl/transfer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "redfish/client/client.h"
#include "redfish/client/origin.h"
#include "redfish/client/service.h"
#include "redfish/client/exchange_policy.h"

namespace redfish {
namespace {

// A header line of its own: CURLOPT_USERAGENT would have libcurl format one
// for every transfer.
constexpr const char *kUserAgentLine = "User-Agent: zezodovo/0.1";

std::string trimmed(std::string_view value)
{
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t\r\n");
    return first == std::string_view::npos ? "" : std::string(value.substr(first, last - first + 1));
}

// The value of a "Name: value" line when its name is `name` (lower case), in any case.
std::optional<std::string> valueOf(std::string_view line, std::string_view name)
{
    if (line.size() <= name.size() || line[name.size()] != ':') {
        return std::nullopt;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) {
            return std::nullopt;
        }
    }
    return trimmed(line.substr(name.size() + 1));
}

// What one connection's handshake checks against, owned by the connection's
// TLS context. Several handshakes may run at once, so a mismatch is told to
// the transfer that made the connection, not to the thread.
struct PinCheck {
    std::string fingerprint;
    bool *mismatch;  // the making transfer's; read only during the handshake
};

void freePinCheck(void *, void *check, CRYPTO_EX_DATA *, int, long, void *)
{
    delete static_cast<PinCheck *>(check);
}

int pinCheckIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, freePinCheck);
    return index;
}

std::string hexOf(const unsigned char *bytes, unsigned int length)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0xF];
    }
    return text;
}

int verifyPinnedCertificate(int /*preverified*/, X509_STORE_CTX *store)
{
    if (X509_STORE_CTX_get_error_depth(store) != 0) {
        return 1;  // only the server's own certificate is pinned
    }
    auto *ssl = static_cast<SSL *>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    const auto *check = static_cast<const PinCheck *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), pinCheckIndex()));
    if (check == nullptr) {
        return 0;
    }
    X509 *certificate = X509_STORE_CTX_get_current_cert(store);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const bool matches = certificate != nullptr && X509_digest(certificate, EVP_sha256(), digest, &length) == 1 &&
                         hexOf(digest, length) == check->fingerprint;
    *check->mismatch = !matches;
    return matches ? 1 : 0;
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

bool refusedOrReset(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}

long remainingMs(Deadline deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return std::max<long>(static_cast<long>(left.count()), 1);
}

}  // namespace

Transfer::Transfer(const Service &service, CURL *handle, const std::string &method, const std::string &url,
                   const std::string *jsonBody, Deadline deadline)
    : handle_(handle), pin_(service.certificateFingerprint()), sendings_(handle, method)
{
    curl_easy_setopt(handle, CURLOPT_PRIVATE, this);
    addHeader("Accept: application/json");
    addHeader("OData-Version: 4.0");
    addHeader(kUserAgentLine);
    if (jsonBody != nullptr) {
        addHeader("Expect:");  // only a body would wait for a 100 Continue
        addHeader("Content-Type: application/json");
    }
    // Set or cleared on every request: a handle that was not reset still holds
    // its last request's, perhaps another service's.
    const bool atServiceOrigin = sameOrigin(service.baseUrl(), url);
    const bool basic = atServiceOrigin && service.authKind() == kAuthBasic;
    curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(handle, CURLOPT_USERNAME, basic ? service.userName().c_str() : nullptr);
    curl_easy_setopt(handle, CURLOPT_PASSWORD, basic ? service.password().c_str() : nullptr);
    if (atServiceOrigin && service.authKind() == kAuthBearer) {
        addHeader("Authorization: Bearer " + service.token());
    } else if (atServiceOrigin && service.authKind() == kAuthSession) {
        addHeader("X-Auth-Token: " + service.token());
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorText_);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers_.get());
    // HTTP/2 where the BMC offers it, so that reads made together share one connection.
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
    curl_easy_setopt(handle, CURLOPT_PIPEWAIT, 1L);
    const long left = remainingMs(deadline);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min(left, static_cast<long>(std::chrono::milliseconds(kConnectTimeLimit).count())));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, left);
    // Redirects are ours to judge: credentials and bodies stay with the BMC's origin.
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Transfer::collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &Transfer::collectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    // BMCs present self-signed certificates on their host-facing links; a
    // pinned fingerprint is the check when the caller has one.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    // Every new connection is checked. A resumed TLS session would skip the
    // check, so none is; a reused connection was checked against the same
    // fingerprint when it was made (connections are pooled by pin).
    curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, pin_.empty() ? nullptr : &Transfer::installPin);
    curl_easy_setopt(handle, CURLOPT_SSL_SESSIONID_CACHE, pin_.empty() ? 1L : 0L);
    // A handle not reset served the same method, with a body or not as this
    // request: these overwrite all its last request set.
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
}

Transfer::~Transfer()
{
    // The handle outlives this object in its lane.
    curl_easy_setopt(handle_, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(handle_, CURLOPT_PRIVATE, nullptr);
    curl_easy_setopt(handle_, CURLOPT_PREREQFUNCTION, nullptr);
    curl_easy_setopt(handle_, CURLOPT_PREREQDATA, nullptr);
}

Transfer *Transfer::of(CURL *handle)
{
    char *self = nullptr;
    curl_easy_getinfo(handle, CURLINFO_PRIVATE, &self);
    return reinterpret_cast<Transfer *>(self);
}

void Transfer::addRequestHeaders(const std::vector<std::string> &lines)
{
    for (const std::string &line : lines) {
        addHeader(line);
    }
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_.get());
}

void Transfer::addHeader(const std::string &line)
{
    curl_slist *grown = curl_slist_append(headers_.get(), line.c_str());
    if (grown != nullptr) {
        headers_.release();
        headers_.reset(grown);
    }
}

size_t Transfer::collectBody(char *data, size_t size, size_t count, void *user)
{
    auto *self = static_cast<Transfer *>(user);
    const size_t bytes = size * count;
    if (self->sink_) {
        return self->sink_(std::string_view(data, bytes)) ? bytes : 0;
    }
    if (self->answer_.body.size() + bytes > kMaxBodyBytes) {
        self->overflow_ = true;
        return 0;
    }
    self->answer_.body.append(data, bytes);
    return bytes;
}

size_t Transfer::collectHeader(char *data, size_t size, size_t count, void *user)
{
    auto *self = static_cast<Transfer *>(user);
    HttpAnswer &answer = self->answer_;
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);  // not a string: most lines are passed over
    if (line == "\r\n" || line == "\n") {
        self->headArrived_ = self->headStatus_ >= 200;  // an interim 1xx head is followed by the answer's
        return bytes;
    }
    if (line.starts_with("HTTP/")) {
        self->answerStarted_ = true;
        self->headArrived_ = false;
        const size_t status = line.find_first_not_of(' ', std::min(line.find(' '), line.size()));
        self->headStatus_ = 0;
        if (status != std::string_view::npos) {
            std::from_chars(line.data() + status, line.data() + line.size(), self->headStatus_);
        }
        answer.location.clear();  // a new response (after a 100 Continue) starts
        answer.authToken.clear();
        answer.retryAfter.clear();
        return bytes;
    }
    if (auto value = valueOf(line, "location")) {
        answer.location = std::move(*value);
    } else if (auto token = valueOf(line, "x-auth-token")) {
        answer.authToken = std::move(*token);
    } else if (auto after = valueOf(line, "retry-after")) {
        answer.retryAfter = std::move(*after);
    }
    return bytes;
}

CURLcode Transfer::installPin(CURL *handle, void *sslContext, void *)
{
    Transfer *self = of(handle);
    if (self == nullptr) {
        return CURLE_SSL_CERTPROBLEM;
    }
    auto *context = static_cast<SSL_CTX *>(sslContext);
    auto *check = new PinCheck{self->pin_, &self->pinMismatch_};
    if (SSL_CTX_set_ex_data(context, pinCheckIndex(), check) != 1) {
        delete check;
        return CURLE_SSL_CERTPROBLEM;
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, verifyPinnedCertificate);
    return CURLE_OK;
}

HttpAnswer Transfer::finish(CURLcode code)
{
    HttpAnswer answer = std::move(answer_);
    if (code != CURLE_OK || overflow_) {
        answer.body.clear();
        const std::string curlReason = errorText_[0] != '\0' ? errorText_ : curl_easy_strerror(code);
        if (overflow_) {
            answer.reason = "answer larger than " + std::to_string(kMaxBodyBytes) + " bytes";
        } else if (sendings_.answerLost(answerStarted_, code)) {
            answer.result = ExchangeResult::AnswerLost;
            answer.reason = sendings_.lostReason(curlReason);
        } else if (pinMismatch_) {
            answer.result = ExchangeResult::TlsFailed;
            answer.reason = "certificate does not match the pinned fingerprint";
            answer.certificateMismatch = true;
        } else {
            answer.result = classify(code);
            answer.reason = curlReason;
        }
        answer.connectionRefusedOrReset = refusedOrReset(code);
        return answer;
    }
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &answer.status);
    if (answer.status < 100 || answer.status > 599) {
        answer.reason = "no HTTP status in the answer";
        return answer;
    }
    char *contentType = nullptr;
    curl_easy_getinfo(handle_, CURLINFO_CONTENT_TYPE, &contentType);
    answer.contentType = contentType != nullptr ? contentType : "";
    answer.result = ExchangeResult::Answered;
    return answer;
}

}  // namespace redfish
