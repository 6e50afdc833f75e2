#include "redfish/client/transport.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

#include "core/clock.h"
#include "redfish/client/service.h"

namespace redfish {
namespace {

constexpr const char *kUserAgent = "zezodovo/0.1";

// Connections, TLS sessions and DNS answers are shared by every service of the
// process: each library operation makes a new service and would otherwise pay
// for a new TLS handshake.
class SharedState {
public:
    static SharedState &instance()
    {
        static SharedState *state = new SharedState();  // lives as long as the process
        return *state;
    }
    CURLSH *share() const { return share_; }

private:
    SharedState()
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share_ = curl_share_init();
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedState::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedState::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
    static void lock(CURL *, curl_lock_data data, curl_lock_access, void *user)
    {
        static_cast<SharedState *>(user)->mutexFor(data).lock();
    }
    static void unlock(CURL *, curl_lock_data data, void *user)
    {
        static_cast<SharedState *>(user)->mutexFor(data).unlock();
    }
    std::mutex &mutexFor(curl_lock_data data)
    {
        const size_t index = static_cast<size_t>(data);
        return locks_[index < locks_.size() ? index : 0];
    }

    CURLSH *share_ = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST + 1> locks_;
};

struct CurlDeleter {
    void operator()(CURL *handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
    void operator()(char *text) const { curl_free(text); }
};

struct Response {
    std::string body;
    std::string location;
    bool overflow = false;
};

size_t collectBody(char *data, size_t size, size_t count, void *user)
{
    auto *response = static_cast<Response *>(user);
    const size_t bytes = size * count;
    if (response->body.size() + bytes > kMaxBodyBytes) {
        response->overflow = true;
        return 0;
    }
    response->body.append(data, bytes);
    return bytes;
}

size_t collectHeader(char *data, size_t size, size_t count, void *user)
{
    auto *response = static_cast<Response *>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    if (line.rfind("HTTP/", 0) == 0) {
        response->location.clear();  // a new response (after a redirect) starts
        return bytes;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) {
        return bytes;
    }
    std::string name = line.substr(0, colon);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "location") {
        std::string value = line.substr(colon + 1);
        const size_t first = value.find_first_not_of(" \t");
        const size_t last = value.find_last_not_of(" \t\r\n");
        response->location = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    }
    return bytes;
}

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
        return 0;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string actual;
    for (unsigned int i = 0; i < length; ++i) {
        actual += kHex[digest[i] >> 4];
        actual += kHex[digest[i] & 0xF];
    }
    return actual == *expected ? 1 : 0;
}

CURLcode installPin(CURL *, void *sslContext, void *fingerprint)
{
    auto *context = static_cast<SSL_CTX *>(sslContext);
    SSL_CTX_set_app_data(context, fingerprint);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, verifyPinnedCertificate);
    return CURLE_OK;
}

std::string absoluteUrl(const Service &service, const std::string &uri)
{
    if (uri.rfind("https://", 0) == 0 || uri.rfind("http://", 0) == 0) {
        return uri;
    }
    if (!uri.empty() && uri.front() == '/') {
        return service.baseUrl() + uri;
    }
    return service.baseUrl() + "/" + uri;
}

// Credentials go only to the service's own origin, never to a host a response names.
bool sameOrigin(const Service &service, const std::string &url)
{
    const std::string &base = service.baseUrl();
    return url.compare(0, base.size(), base) == 0 && (url.size() == base.size() || url[base.size()] == '/');
}

std::string resolveLocation(const std::string &requestUrl, const std::string &location)
{
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, requestUrl.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    char *resolved = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) {
        return {};
    }
    std::unique_ptr<char, CurlStringDeleter> owner(resolved);
    return resolved;
}

long boundedSeconds(std::chrono::seconds nominal)
{
    // A request needs some real time even when tests run the clock fast.
    const auto scaled = std::chrono::duration_cast<std::chrono::milliseconds>(quarn::clock::scaled(nominal));
    return std::max<long>(static_cast<long>(scaled.count()), 2000);
}

bool isJsonContentType(const std::string &contentType)
{
    if (contentType.empty()) {
        return true;
    }
    std::string lower = contentType;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("application/json", 0) == 0;
}

Outcome outcomeOf(Service &service, long httpStatus, const std::string &contentType, const std::string &body)
{
    Outcome outcome;
    outcome.status = static_cast<uint16_t>(httpStatus);
    if (!body.empty()) {
        if (isJsonContentType(contentType)) {
            // Only an object or an array at top level counts.
            JsonRef json = JsonRef::adopt(json_loadb(body.data(), body.size(), 0, nullptr));
            outcome.payload = makeJsonPayload(std::move(json), &service);
        } else {
            outcome.payload = makeRawPayload(body, contentType, &service);
        }
    }
    const bool answered2xx = httpStatus >= 200 && httpStatus <= 299;
    // A 2xx without a body (204) succeeds with no payload; a body that
    // cannot be read does not.
    outcome.success = answered2xx && (outcome.payload || body.empty());
    if (!outcome.payload && !body.empty() && httpStatus == 200) {
        outcome.status = kStatusUnreadableBody;
    }
    return outcome;
}

Outcome performOnce(Service &service, const char *method, const std::string &url, const std::string *jsonBody,
                    std::string &location)
{
    Outcome failed;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        return failed;
    }
    CURL *handle = curl.get();
    Response response;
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
    if (sameOrigin(service, url)) {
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

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_SHARE, SharedState::instance().share());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, boundedSeconds(kConnectTimeLimit));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, boundedSeconds(kExchangeTimeLimit));
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &response);
    // BMCs present self-signed certificates on their host-facing links; a
    // pinned fingerprint is the check when the caller has one.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    std::string fingerprint = service.certificateFingerprint();
    if (!fingerprint.empty()) {
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, installPin);
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_DATA, &fingerprint);
        curl_easy_setopt(handle, CURLOPT_SSL_SESSIONID_CACHE, 0L);
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    }

    const std::string methodName(method);
    if (methodName == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method);
    }
    if (jsonBody != nullptr) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, jsonBody->c_str());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(jsonBody->size()));
        if (methodName != "POST") {
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method);
        }
    }

    if (curl_easy_perform(handle) != CURLE_OK || response.overflow) {
        return failed;
    }
    long httpStatus = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &httpStatus);
    if (httpStatus < 100 || httpStatus > 599) {
        return failed;
    }
    char *contentType = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &contentType);
    char *effectiveUrl = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effectiveUrl);
    if (!response.location.empty()) {
        location = resolveLocation(effectiveUrl != nullptr ? effectiveUrl : url, response.location);
    }
    return outcomeOf(service, httpStatus, contentType != nullptr ? contentType : "", response.body);
}

// Where a 202 names its task monitor in the body instead of in Location.
std::string taskMonitorOf(const Outcome &outcome)
{
    if (!outcome.payload) {
        return {};
    }
    const char *monitor = json_string_value(json_object_get(outcome.payload->json, "TaskMonitor"));
    return monitor != nullptr ? monitor : "";
}

}  // namespace

Outcome exchange(Service &service, const char *method, const std::string &uri, const std::string *jsonBody)
{
    const std::string url = absoluteUrl(service, uri);
    std::string location;
    Outcome outcome = performOnce(service, method, url, jsonBody, location);
    // A 202 points at a task monitor: its state is what the caller wants. A
    // 201 already carries the new resource (and, for sessions, data a later
    // GET would not repeat), so it is followed only when it came without one.
    const bool followAccepted = outcome.status == 202;
    const bool followCreated = outcome.status == 201 && !outcome.payload;
    if (followAccepted || followCreated) {
        if (location.empty() && followAccepted) {
            const std::string monitor = taskMonitorOf(outcome);
            if (!monitor.empty()) {
                location = absoluteUrl(service, monitor);
            }
        }
        if (!location.empty()) {
            std::string ignored;
            return performOnce(service, "GET", location, nullptr, ignored);
        }
    }
    return outcome;
}

}  // namespace redfish
