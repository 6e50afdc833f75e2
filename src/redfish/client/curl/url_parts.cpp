// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/origin.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string_view>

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

std::string keyOf(const Origin &origin)
{
    return origin.scheme + "://" + origin.host + ":" + std::to_string(origin.port);
}

// What libcurl's parser makes of a whole URL.
std::optional<Origin> parsedOrigin(const char *url)
{
    UrlPtr parsed(curl_url());
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) {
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

// Longer URLs are parsed whole: libcurl refuses a URL past a length of its own.
constexpr size_t kLongestCachedUrl = 64 * 1024;

// The length of "scheme:" + slashes + authority, the only part of an http(s)
// URL its origin depends on, split where libcurl splits it: the authority
// ends at the first "/", "?" or "#" after the slashes. 0 for any other URL.
size_t originPrefixLength(std::string_view url)
{
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || url.size() > kLongestCachedUrl) {
        return 0;
    }
    const std::string_view scheme = url.substr(0, colon);
    const auto is = [&](std::string_view name) {  // name in lower case letters
        return std::equal(scheme.begin(), scheme.end(), name.begin(), name.end(),
                          [](char c, char letter) { return (c | 0x20) == letter; });
    };
    if (!is("https") && !is("http")) {
        return 0;
    }
    size_t at = colon + 1;
    while (at < url.size() && url[at] == '/') {
        ++at;
    }
    if (at == url.size()) {
        return 0;
    }
    while (at < url.size() && url[at] != '/' && url[at] != '?' && url[at] != '#') {
        ++at;
    }
    return at;
}

// libcurl refuses a URL with a control byte, DEL or a space anywhere in it;
// a rest of printable ASCII leaves the origin to the prefix alone.
bool printableAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c > ' ' && c < 0x7f; });
}

// An origin as it was parsed for one prefix, with its key.
struct KnownOrigin {
    std::string prefix;
    std::optional<Origin> origin;
    std::string key;
};

// The few origins a thread last parsed: requests go to a handful of origins,
// and a URL is asked about several times on its way out.
struct KnownOrigins {
    std::array<KnownOrigin, 4> entries;
    size_t recent = 0;  // never the next replaced: sameOrigin holds it while it looks up another
    size_t next = 0;
};

const KnownOrigin *knownOrigin(const std::string &url)
{
    const std::string_view text(url.c_str());  // libcurl reads up to the first NUL
    const size_t length = originPrefixLength(text);
    if (length == 0 || !printableAscii(text.substr(length))) {
        return nullptr;
    }
    const std::string_view prefix = text.substr(0, length);
    thread_local KnownOrigins known;
    for (size_t i = 0; i < known.entries.size(); ++i) {
        if (known.entries[i].prefix == prefix) {
            known.recent = i;
            return &known.entries[i];
        }
    }
    if (known.next == known.recent) {
        known.next = (known.next + 1) % known.entries.size();
    }
    known.recent = known.next;
    known.next = (known.next + 1) % known.entries.size();
    KnownOrigin &entry = known.entries[known.recent];
    entry.prefix = prefix;
    entry.origin = parsedOrigin(entry.prefix.c_str());
    entry.key = entry.origin ? keyOf(*entry.origin) : std::string();
    return &entry;
}

}  // namespace

std::optional<Origin> originOf(const std::string &url)
{
    const KnownOrigin *known = knownOrigin(url);
    return known != nullptr ? known->origin : parsedOrigin(url.c_str());
}

std::string originKey(const std::string &url)
{
    if (const KnownOrigin *known = knownOrigin(url)) {
        return known->origin ? known->key : url;
    }
    const std::optional<Origin> origin = parsedOrigin(url.c_str());
    return origin ? keyOf(*origin) : url;
}

bool sameOrigin(const std::string &a, const std::string &b)
{
    const KnownOrigin *first = knownOrigin(a);
    const KnownOrigin *second = knownOrigin(b);
    if (first != nullptr && second != nullptr) {
        return first->origin && second->origin && *first->origin == *second->origin;
    }
    const auto one = originOf(a);
    const auto other = originOf(b);
    return one && other && *one == *other;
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
