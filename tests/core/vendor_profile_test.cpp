// SPDX-License-Identifier: Apache-2.0
// Redfish services name their vendor in free text; the tool and the library
// must land on the same row for it.
#include <gtest/gtest.h>

#include "core/vendor_profile.h"

namespace {

TEST(VendorProfile, RedfishNamesFindTheirRow)
{
    const struct {
        const char *text;
        const quarn::VendorProfile *expected;
    } cases[] = {
        {"Dell Inc.", &quarn::dellProfile()},
        {"HPE", &quarn::hpeProfile()},
        {"Hewlett Packard Enterprise", &quarn::hpeProfile()},
        {"LENOVO", &quarn::lenovoProfile()},
        {"FUJITSU", &quarn::fujitsuProfile()},
        {"Fujitsu Technology Solutions", &quarn::fujitsuProfile()},
        {"Contoso", nullptr},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(quarn::profileByRedfishName(c.text), c.expected) << c.text;
    }
}

}  // namespace
