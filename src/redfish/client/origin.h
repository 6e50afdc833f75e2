// SPDX-License-Identifier: Apache-2.0
// URLs as the client reads them: scheme, host and port decide where
// credentials may go. Parsed by libcurl (curl/url_parts.cpp), whose parser
// the transport trusts too, so both agree on what a URL names.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace redfish {

struct Origin {
    std::string scheme;  // lower case
    std::string host;    // lower case
    long port = 0;       // the scheme's default when the URL names none
    bool operator==(const Origin &) const = default;
};

// nullopt for a URL that is not absolute http(s).
std::optional<Origin> originOf(const std::string &url);

// "scheme://host:port" of a URL, to key what is kept per origin; the URL
// itself when it is not absolute http(s).
std::string originKey(const std::string &url);

// Both URLs parse and name the same scheme, host and port.
bool sameOrigin(const std::string &a, const std::string &b);

// Resolves a Location value (absolute or relative) against the URL it answered.
std::string resolveLocation(const std::string &requestUrl, const std::string &location);

// The URL a URI names below a base URL: an absolute URL (any scheme, any
// case) as it is, a network-path reference ("//host/...") with the base's
// scheme, any other reference as a path below the base.
std::string urlBelow(const std::string &baseUrl, const std::string &uri);

// The moment an HTTP date names (a Retry-After); nullopt for anything else.
std::optional<time_t> httpDate(const std::string &text);

}  // namespace redfish
