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

// A built path is the parsed one for ids the syntax can write, and keeps any
// other id as one filter value that renders as it came.
TEST(PathSyntax, BuiltPathsAreTheParsedOnesAndKeepIdsWhole)
{
    const auto same = [](const std::vector<PathStep> &built, const std::string &text) {
        const auto parsed = parsePath(text);
        ASSERT_TRUE(parsed) << text;
        ASSERT_EQ(built.size(), parsed->size()) << text;
        for (size_t i = 0; i < built.size(); ++i) {
            EXPECT_EQ(built[i].name, (*parsed)[i].name) << text;
            EXPECT_EQ(built[i].selector, (*parsed)[i].selector) << text;
            EXPECT_EQ(built[i].property, (*parsed)[i].property) << text;
            EXPECT_EQ(built[i].value, (*parsed)[i].value) << text;
        }
        EXPECT_EQ(redfish::pathText(built), text);
    };
    const redfish::PathBuilder reset = redfish::PathBuilder{"Systems"}.member("Card 1").property("Actions").property(
        "#ComputerSystem.Reset");
    same(reset.steps(), "/Systems[Id=Card 1]/Actions/#ComputerSystem.Reset");
    same(redfish::PathBuilder{"Managers"}.member("BMC").property("HostInterfaces").member("").steps(),
         "/Managers[Id=BMC]/HostInterfaces[Id=]");

    for (const std::string id : {"a/b", "x]/y[", "a=b", "[0]"}) {
        const redfish::PathBuilder account = redfish::PathBuilder{"AccountService", "Accounts"}.member(id);
        ASSERT_EQ(account.steps().size(), 2u) << id;
        EXPECT_EQ(account.steps()[1].selector, PathStep::Selector::Filter) << id;
        EXPECT_EQ(account.steps()[1].value, id);
        EXPECT_EQ(account.text(), "/AccountService/Accounts[Id=" + id + "]");
    }
}
