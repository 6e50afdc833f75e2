// SPDX-License-Identifier: Apache-2.0
// What is wrong with a BMC base URL the user gave, before anything is sent.
#include <algorithm>
#include <cctype>

#include "commands.h"

namespace quarnctl {

std::string bmcUrlProblem(const std::string &url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) {
        return "has no scheme; give https://" + url;
    }
    std::string scheme = url.substr(0, schemeEnd);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "https" && scheme != "http") {
        return "has the scheme '" + scheme + "'; give https://host[:port]";
    }
    const std::string rest = url.substr(schemeEnd + 3);
    const size_t hostEnd = rest.find_first_of("/?#");
    const std::string host = rest.substr(0, hostEnd);
    if (host.empty()) {
        return "has no host; give https://host[:port]";
    }
    if (host.find_first_of(" \t\r\n") != std::string::npos) {
        return "has white space in its host";
    }
    // The library reads every resource below the base URL: a path there
    // would be put in front of each one. A trailing slash is harmless.
    const std::string after = hostEnd == std::string::npos ? "" : rest.substr(hostEnd);
    if (after.find_first_not_of('/') != std::string::npos) {
        return "has a path after the host ('" + after + "'); give " + scheme + "://" + host + " alone";
    }
    return {};
}

}  // namespace quarnctl
