// SPDX-License-Identifier: Apache-2.0
// Where credentials may go: a URL's origin as libcurl reads it, whichever URLs
// the thread looked at before (origins are kept per thread by the text
// before the path).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "redfish/client/origin.h"

namespace {

using redfish::Origin;

struct OriginCase {
    const char *url;
    std::optional<Origin> origin;
};

const Origin kBmc{"https", "bmc.test", 443};

TEST(Origins, ReadAsLibcurlReadsTheWholeUrl)
{
    const std::vector<OriginCase> cases = {
        {"https://bmc.test/redfish/v1", kBmc},
        {"HTTPS://BMC.Test/redfish/v1", kBmc},
        {"https://root:calvin@bmc.test/redfish/v1", kBmc},
        {"https://bmc.test:443/redfish/v1", kBmc},
        {"https:///bmc.test/redfish/v1", kBmc},
        {"https://bmc.test?$top=1", kBmc},
        {"https://bmc.test", kBmc},
        // The rest of the URL still counts once its prefix is known.
        {"https://bmc.test/redfish/v1/a b", std::nullopt},
        {"https://bmc.test/redfish/v1/a\tb", std::nullopt},
        {"https://bmc.test/redfish/v1\x7f", std::nullopt},
        {"https://bmc.test@evil.test/redfish/v1", Origin{"https", "evil.test", 443}},
        {"https://evil.test#@bmc.test/redfish/v1", Origin{"https", "evil.test", 443}},
        {"https://bmc.test.evil.test/redfish/v1", Origin{"https", "bmc.test.evil.test", 443}},
        {"http://bmc.test/redfish/v1", Origin{"http", "bmc.test", 80}},
        {"https://bmc.test:8443/redfish/v1", Origin{"https", "bmc.test", 8443}},
        {"https://[::1]:8443/redfish/v1", Origin{"https", "[::1]", 8443}},
        {"https://[0:0::1]:8443/redfish/v1", Origin{"https", "[::1]", 8443}},
        {"https://[::1/redfish/v1", std::nullopt},
        {"https://bmc.test:99999/redfish/v1", std::nullopt},
        {"https://///bmc.test/redfish/v1", std::nullopt},
        {"ftp://bmc.test/redfish/v1", std::nullopt},
        {"/redfish/v1", std::nullopt},
    };
    // Twice, and each against every other: more origins than a thread keeps.
    for (int round = 0; round < 2; ++round) {
        for (const OriginCase &one : cases) {
            SCOPED_TRACE(one.url);
            EXPECT_EQ(redfish::originOf(one.url), one.origin);
            for (const OriginCase &other : cases) {
                SCOPED_TRACE(other.url);
                EXPECT_EQ(redfish::sameOrigin(one.url, other.url),
                          one.origin && other.origin && *one.origin == *other.origin);
            }
        }
    }
    EXPECT_EQ(redfish::originKey("HTTPS://root@BMC.test/redfish/v1"), "https://bmc.test:443");
    EXPECT_EQ(redfish::originKey("https://bmc.test/a b"), "https://bmc.test/a b");
}

}  // namespace
