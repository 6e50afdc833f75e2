// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "redfish/client/path.h"

using redfish::parsePath;
using redfish::PathStep;

TEST(PathSyntax, ParsesNamesIndexesAndFilters)
{
    auto steps = parsePath("/Systems[Id=Card 1]/Actions/#ComputerSystem.Reset");
    ASSERT_TRUE(steps);
    ASSERT_EQ(steps->size(), 3u);
    EXPECT_EQ((*steps)[0].name, "Systems");
    EXPECT_EQ((*steps)[0].selector, PathStep::Selector::Filter);
    EXPECT_EQ((*steps)[0].property, "Id");
    EXPECT_EQ((*steps)[0].value, "Card 1");
    EXPECT_EQ((*steps)[2].name, "#ComputerSystem.Reset");

    steps = parsePath("/Systems[12]/BootProgress/LastState");
    ASSERT_TRUE(steps);
    EXPECT_EQ((*steps)[0].selector, PathStep::Selector::Index);
    EXPECT_EQ((*steps)[0].index, 12u);

    steps = parsePath("Links/Oem//Status.Health/");
    ASSERT_TRUE(steps);
    EXPECT_EQ(steps->size(), 3u);

    steps = parsePath("/");
    ASSERT_TRUE(steps);
    EXPECT_TRUE(steps->empty());
}

TEST(PathSyntax, RefusesWhatItDoesNotKnow)
{
    for (const char *bad : {"/Systems[", "/Systems]", "/Systems[0", "/Systems[[0]]", "/Systems[-1]",
                            "/Systems[Id<=3]", "/Systems[Id!=3]", "/Systems[=3]", "/Systems[0]x",
                            "/Systems[Id=a=b]", "/Systems[99999999999]", "/Systems[]"}) {
        EXPECT_FALSE(parsePath(bad)) << bad;
    }
}
