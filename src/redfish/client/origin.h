// SPDX-License-Identifier: Apache-2.0
// Scheme, host and port of a URL: what decides where credentials may go.
#pragma once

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

}  // namespace redfish
