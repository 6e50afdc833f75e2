// SPDX-License-Identifier: Apache-2.0
// The calls against the vendor trees whose shapes they were made for: Dell's
// job service beside its tasks, Lenovo's session token in its OEM part.
#include <string>

#include "simulator_fixture.h"
#include "zezodovo.h"

namespace redfish_writes_test {
namespace {

// Unlike SimulatorTest, each test starts its own simulator from a named tree instead of the shared
// one, because the tree is chosen per test.
class VendorTree : public ::testing::Test {
protected:
    // Must run first in every test. It points the spec at the new simulator's URL and credentials,
    // and calling it again replaces the simulator with one built from another tree.
    void start(const char *tree)
    {
        testing_support::SimulatorOptions options;
        options.tree = tree;
        options.user = kUser;
        options.password = kPassword;
        simulator_ = std::make_unique<testing_support::BmcSimulator>(options);
        testing_support::ScopedVendorSpec::set(spec_->serverUrl, simulator_->url().c_str());
        testing_support::ScopedVendorSpec::set(spec_->userName, kUser);
        testing_support::ScopedVendorSpec::set(spec_->password, kPassword);
    }

    // Members are destroyed in reverse order, so spec_ is restored before the simulator it points
    // at is stopped.
    std::unique_ptr<testing_support::BmcSimulator> simulator_;
    testing_support::ScopedVendorSpec spec_;
    testing_support::LogCapture log_;
};

TEST_F(VendorTree, DellShutdownTaskAndOlderJob)
{
    // This tree's reset action answers with an id that starts with "JID_", which the lookup below
    // resolves and fills with state and message.
    start("dell");
    char taskId[64] = {};
    ASSERT_EQ(Quarnlib_RedfishPostAsyncTaskIdGet("/Systems[Id=DPU.Slot.3-1]/Actions/#ComputerSystem.Reset",
                                                 R"({"ResetType": "GracefulShutdown"})", taskId),
              0u)
        << log_.joined();
    EXPECT_EQ(std::string(taskId).rfind("JID_", 0), 0u) << taskId;

    char taskStatus[64] = {};
    char taskState[64] = {};
    char message[256] = {};
    EXPECT_EQ(Quarnlib_RedfishGetTaskStatusDell(taskId, taskStatus, taskState, message), 0u);
    EXPECT_STRNE(taskState, "");
    EXPECT_STRNE(message, "");

    // Kept by the job service alone.
    taskStatus[0] = taskState[0] = message[0] = '\0';
    // This id exists only in the tree's job service, so the log must show the fallback to the job
    // lookup.
    EXPECT_EQ(Quarnlib_RedfishGetTaskStatusDell("JID_743000000002", taskStatus, taskState, message), 0u)
        << log_.joined();
    EXPECT_TRUE(log_.contains("To get Task Status Using: /JobService/Jobs[Id=JID_743000000002]"));
    EXPECT_STRNE(taskStatus, "");
    EXPECT_STRNE(taskState, "");
}

TEST_F(VendorTree, LenovoSessionTokenOpensTheSession)
{
    start("lenovo");
    // Set before the token call, so that the session answer is read under the given OEM part.
    testing_support::ScopedVendorSpec::set(spec_->oemPath, "Oem/Lenovo");
    const std::string body = std::string(R"({"UserName":")") + kUser + R"(","Password":")" + kPassword + "\"}";
    char sessionId[64] = {};
    // Room for 2047 bytes of token plus the terminator; the last part of the test relies on that
    // size.
    char token[2048] = {};
    ASSERT_EQ(Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", body.c_str(), sessionId, token), 0u)
        << log_.joined();
    EXPECT_STRNE(sessionId, "");
    ASSERT_STRNE(token, "");

    // The token alone now opens the BMC, within that session.
    testing_support::ScopedVendorSpec::set(spec_->userName, nullptr);
    testing_support::ScopedVendorSpec::set(spec_->password, nullptr);
    testing_support::ScopedVendorSpec::set(spec_->token, token);
    spec_->tokenType = 2;
    EXPECT_TRUE(Quarnlib_Validate_Redfish_Credentials());
    // The last request must have carried the token, unchanged, in its X-Auth-Token header.
    EXPECT_EQ(simulator_->requests().back().header("X-Auth-Token"), token);

    // The session is deleted through its collection and id, so the same token no longer validates.
    EXPECT_EQ(Quarnlib_RedfishBmcDeleteFromCollection("/SessionService/Sessions", sessionId), 0u);
    EXPECT_FALSE(Quarnlib_Validate_Redfish_Credentials());  // the session is gone

    // A token longer than the buffer comes back cut to 2047 bytes.
    testing_support::ScopedVendorSpec::set(spec_->token, nullptr);
    testing_support::ScopedVendorSpec::set(spec_->userName, kUser);
    testing_support::ScopedVendorSpec::set(spec_->password, kPassword);
    // The simulator now hands out 3000-byte tokens; the result fills the buffer to 2047 bytes and
    // stays terminated.
    simulator_->configure(R"({"session_token_length": 3000})");
    EXPECT_EQ(Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", body.c_str(), sessionId, token), 0u);
    EXPECT_EQ(std::string(token).size(), 2047u);
}

}  // namespace
}  // namespace redfish_writes_test
