// SPDX-License-Identifier: Apache-2.0
// The password obtained within the BMC's limits, and session deletion, against
// the BMC simulator over HTTPS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/bmc_simulator.h"
#include "support/log_capture.h"
#include "support/scoped_vendor_spec.h"
#include "zezodovo.h"

namespace {

using testing_support::ScopedVendorSpec;

// These credentials are given to the simulator when the suite starts and written into each test's
// VendorSpec, so the library logs in with exactly what the simulator accepts.
constexpr const char *kUser = "root";
constexpr const char *kPassword = "calvin-42";

// One simulator serves the whole suite. SetUp resets it and builds a fresh VendorSpec for each
// test, so resources and faults set by one test do not reach the next.
class BmcCredentials : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing_support::SimulatorOptions options;
        options.user = kUser;
        options.password = kPassword;
        // The simulator is created once here and deleted in TearDownTestSuite, and all tests of
        // the suite share this one static pointer.
        simulator_ = new testing_support::BmcSimulator(options);
    }
    static void TearDownTestSuite()
    {
        delete simulator_;
        simulator_ = nullptr;
    }
    void SetUp() override
    {
        // The reset comes first so that AccountService limits and faults left by the previous test
        // are gone before the spec is pointed at the simulator.
        simulator_->reset();
        spec_ = std::make_unique<ScopedVendorSpec>();
        ScopedVendorSpec::set((*spec_)->serverUrl, simulator_->url().c_str());
        ScopedVendorSpec::set((*spec_)->userName, kUser);
        ScopedVendorSpec::set((*spec_)->password, kPassword);
    }
    void TearDown() override { spec_.reset(); }

    testing_support::BmcSimulator &bmc() { return *simulator_; }

    // members is spliced in right after the "@odata.id" member, so it must be empty or start with
    // a comma, as every case below does.
    void setLimits(const std::string &members)
    {
        bmc().setResource("/redfish/v1/AccountService",
                          R"({"@odata.id": "/redfish/v1/AccountService")" + members + "}");
    }

    testing_support::LogCapture log_;

private:
    static inline testing_support::BmcSimulator *simulator_ = nullptr;
    std::unique_ptr<ScopedVendorSpec> spec_;
};

}  // namespace

TEST_F(BmcCredentials, PasswordIsAsLongAsTheBmcsMaximumUpToSixtyFour)
{
    // With no limits the password is 64 characters. A maximum of 100 is cut to 64, and when both
    // limits are given the maximum of 16 decides the length.
    const struct {
        const char *members;
        size_t length;
    } cases[] = {
        {"", 64},
        {R"(, "MaxPasswordLength": 20)", 20},
        {R"(, "MaxPasswordLength": 22)", 22},
        {R"(, "MaxPasswordLength": 100)", 64},
        {R"(, "MinPasswordLength": 12, "MaxPasswordLength": 16)", 16},
    };
    for (const auto &c : cases) {
        setLimits(c.members);
        char *password = nullptr;
        ASSERT_EQ(Quarnlib_BMCGetPassword(&password), 0u) << c.members;
        ASSERT_NE(password, nullptr);
        EXPECT_EQ(std::strlen(password), c.length) << c.members;
        std::free(password);
    }
}

TEST_F(BmcCredentials, PasswordFailuresLeaveNothingToUse)
{
    // A 500 on the AccountService read makes the call fail with 1 and hand back no buffer.
    bmc().addFault(R"({"method": "GET", "path": "/redfish/v1/AccountService", "status": 500})");
    char *password = nullptr;
    EXPECT_EQ(Quarnlib_BMCGetPassword(&password), 1u);
    EXPECT_EQ(password, nullptr);
    EXPECT_TRUE(log_.contains("Failed to retrieve required min/max password lengths.")) << log_.joined();

    // A maximum below 4 leaves no room for the four classes.
    bmc().clearFaults();
    setLimits(R"(, "MaxPasswordLength": 3)");
    // The pointer is made non-null beforehand so the check proves the failure path writes nullptr
    // rather than leaving the pointer as it was.
    password = reinterpret_cast<char *>(0x1);
    EXPECT_EQ(Quarnlib_BMCGetPassword(&password), 1u);
    EXPECT_EQ(password, nullptr);
    EXPECT_TRUE(log_.contains("Failed to generate random password.")) << log_.joined();
}

TEST_F(BmcCredentials, SessionIsDeletedById)
{
    // This logs in directly through the simulator, bypassing the library, to get a live session
    // that the library can then delete.
    const std::string body = std::string(R"({"UserName": ")") + kUser + R"(", "Password": ")" + kPassword + "\"}";
    const std::string answer = bmc().control("POST", "/redfish/v1/SessionService/Sessions", body);
    ASSERT_EQ(bmc().lastStatus(), 201) << answer;
    const auto idAt = answer.find("\"Id\"");
    ASSERT_NE(idAt, std::string::npos) << answer;
    // The id is the text between the first quote after the colon that follows "Id" and the next
    // quote.
    const auto open = answer.find('"', answer.find(':', idAt)) + 1;
    const std::string sessionId = answer.substr(open, answer.find('"', open) - open);
    const std::string uri = "/redfish/v1/SessionService/Sessions/" + sessionId;
    ASSERT_NE(bmc().resource(uri), "");

    EXPECT_EQ(Quarnlib_BMCDeleteSession(sessionId.c_str()), 0u);
    EXPECT_EQ(bmc().resource(uri), "");

    // Deleting the same id a second time fails with 49, and that status is logged together with
    // the id.
    EXPECT_EQ(Quarnlib_BMCDeleteSession(sessionId.c_str()), 49u);
    EXPECT_TRUE(log_.contains("Delete session: " + sessionId + " returned: 49\n")) << log_.joined();
}
