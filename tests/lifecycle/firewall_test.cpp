// SPDX-License-Identifier: Apache-2.0
// The library as a client of the firewall's httpClient ruleset, through the kovcli stand-in.
#include "lifecycle_fixture.h"
#include "zezodovo.h"

namespace lifecycle_test {
namespace {

using FirewallTest = LifecycleTest;

TEST_F(FirewallTest, AddAndRemoveChangeTheRulesetsClientCount)
{
    setFirewallClients("2");
    ASSERT_EQ(Quarnlib_AddFirewallHttpClient(), 0u);
    EXPECT_EQ(firewallClients(), "3");
    ASSERT_EQ(Quarnlib_RemoveFirewallHttpClient(), 0u);
    EXPECT_EQ(firewallClients(), "2");
}

TEST_F(FirewallTest, AFirewallThatIsNotLoadedNeedsNoClient)
{
    setenv("KOVCLI_FIREWALL_LOADED", "false", 1);
    // Without a state file the ruleset command itself would fail.
    unsetenv("KOVCLI_STATE_FILE");
    EXPECT_EQ(Quarnlib_AddFirewallHttpClient(), 0u);
    EXPECT_EQ(Quarnlib_RemoveFirewallHttpClient(), 0u);
}

TEST_F(FirewallTest, AFailingRulesetCommandIsThirtyNineOrForty)
{
    unsetenv("KOVCLI_STATE_FILE");
    EXPECT_EQ(Quarnlib_AddFirewallHttpClient(), 39u);
    EXPECT_EQ(Quarnlib_RemoveFirewallHttpClient(), 40u);
    EXPECT_TRUE(log.lines().empty()) << "callers log: " << log.joined();
}

}  // namespace
}  // namespace lifecycle_test
