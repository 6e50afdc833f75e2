// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/origin.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

namespace redfish {
namespace {

struct UrlDeleter {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
    void operator()(char *text) const { curl_free(text); }
};
using UrlPtr = std::unique_ptr<CURLU, UrlDeleter>;
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

std::optional<std::string> part(CURLU *url, CURLUPart which, unsigned flags)
{
    char *text = nullptr;
    if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) {
        return std::nullopt;
    }
    CurlString owner(text);
    return std::string(text);
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// A scheme is a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasScheme(const std::string &uri)
{
    const size_t colon = uri.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(uri[0]))) {
        return false;
    }
    return std::all_of(uri.begin(), uri.begin() + static_cast<long>(colon),
                       [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; });
}

}  // namespace

std::optional<Origin> originOf(const std::string &url)
{
    UrlPtr parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto scheme = part(parsed.get(), CURLUPART_SCHEME, 0);
    auto host = part(parsed.get(), CURLUPART_HOST, 0);
    auto port = part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) {
        return std::nullopt;
    }
    Origin origin{lower(*scheme), lower(*host), std::strtol(port->c_str(), nullptr, 10)};
    if (origin.scheme != "https" && origin.scheme != "http") {
        return std::nullopt;
    }
    return origin;
}

std::string originKey(const std::string &url)
{
    const std::optional<Origin> origin = originOf(url);
    return origin ? origin->scheme + "://" + origin->host + ":" + std::to_string(origin->port) : url;
}

bool sameOrigin(const std::string &a, const std::string &b)
{
    const auto first = originOf(a);
    const auto second = originOf(b);
    return first && second && *first == *second;
}

std::string urlBelow(const std::string &baseUrl, const std::string &uri)
{
    if (hasScheme(uri)) {
        return uri;
    }
    if (uri.rfind("//", 0) == 0) {
        return baseUrl.substr(0, baseUrl.find(':') + 1) + uri;
    }
    if (!uri.empty() && uri.front() == '/') {
        return baseUrl + uri;
    }
    return baseUrl + "/" + uri;
}

std::string resolveLocation(const std::string &requestUrl, const std::string &location)
{
    UrlPtr url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, requestUrl.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
        return {};
    }
    return part(url.get(), CURLUPART_URL, 0).value_or("");
}

std::optional<time_t> httpDate(const std::string &text)
{
    const time_t moment = curl_getdate(text.c_str(), nullptr);
    return moment == -1 ? std::nullopt : std::optional<time_t>(moment);
}

}  // namespace redfish
