// SPDX-License-Identifier: Apache-2.0
// Redfish reads through the library against the simulator over real HTTPS.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/bmc_simulator.h"
#include "support/log_capture.h"
#include "support/scoped_vendor_spec.h"
#include "zezodovo.h"

using testing_support::BmcSimulator;
using testing_support::FastClock;
using testing_support::LogCapture;
using testing_support::ScopedVendorSpec;

namespace {

class RedfishReads : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing_support::SimulatorOptions options;
        options.tree = "contoso";
        options.user = "reader";
        options.password = "s3cret pass";
        options.token = "bearer-token-1";
        simulator = new BmcSimulator(options);
    }
    static void TearDownTestSuite()
    {
        delete simulator;
        simulator = nullptr;
    }
    void SetUp() override
    {
        simulator->reset();
        ScopedVendorSpec::set(spec->serverUrl, simulator->url().c_str());
        ScopedVendorSpec::set(spec->userName, "reader");
        ScopedVendorSpec::set(spec->password, "s3cret pass");
    }

    static std::string passthru(const char *path, QuarnStatus &status)
    {
        std::unique_ptr<char[]> buffer(new char[8192]());
        status = Quarnlib_Passthru(path, buffer.get());
        return buffer.get();
    }

    static BmcSimulator *simulator;
    ScopedVendorSpec spec;
    LogCapture log;
};

BmcSimulator *RedfishReads::simulator = nullptr;

}  // namespace

TEST_F(RedfishReads, ChoosesTheAuthenticationFromTheRecord)
{
    struct Case {
        const char *name;
        const char *token;
        int tokenType;
        bool withPassword;
        const char *expectHeader;
        const char *expectValue;
        bool accepted;
    };
    const Case cases[] = {
        {"token wins over password", "bearer-token-1", 0, true, "Authorization", "Bearer bearer-token-1", true},
        // The simulator knows no session with this token: sent, but refused.
        {"session token", "bearer-token-1", 2, true, "X-Auth-Token", "bearer-token-1", false},
        {"user name and password", nullptr, 0, true, "Authorization", "Basic cmVhZGVyOnMzY3JldCBwYXNz", true},
        {"user name alone", nullptr, 0, false, nullptr, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        simulator->clearRequests();
        ScopedVendorSpec::set(spec->token, c.token);
        spec->tokenType = c.tokenType;
        ScopedVendorSpec::set(spec->password, c.withPassword ? "s3cret pass" : nullptr);
        QuarnStatus status = 0;
        passthru("/Systems", status);
        const auto requests = simulator->requests();
        ASSERT_FALSE(requests.empty());
        const auto &last = requests.back();
        EXPECT_EQ(last.path, "/redfish/v1/Systems");
        if (c.expectHeader == nullptr) {
            EXPECT_EQ(last.header("Authorization"), "");
            EXPECT_EQ(last.header("X-Auth-Token"), "");
        } else {
            EXPECT_EQ(last.header(c.expectHeader), c.expectValue);
        }
        EXPECT_EQ(status, c.accepted ? 0u : 1u);
    }
}

TEST_F(RedfishReads, WithoutServerUrlNothingIsSent)
{
    ScopedVendorSpec::set(spec->serverUrl, nullptr);
    QuarnStatus status = 0;
    passthru("/Systems", status);
    EXPECT_EQ(status, 1u);
    EXPECT_TRUE(log.contains("Failed to get redfish payload for command:/Systems"));
    EXPECT_FALSE(Quarnlib_Validate_Redfish_Credentials());
    bool flag = false;
    EXPECT_EQ(Quarnlib_RedfishGetValueBoolean("/Systems[0]/SecureBoot/SecureBootEnable", &flag), 1u);
    char name[64] = "untouched";
    EXPECT_EQ(Quarnlib_RedfishBmcOemNameGet(name), 1u);
    EXPECT_STREQ(name, "untouched");
    EXPECT_TRUE(simulator->requests().empty());
}

TEST_F(RedfishReads, PassthruRefusesMissingArguments)
{
    char buffer[8192];
    EXPECT_EQ(Quarnlib_Passthru("", buffer), 5u);
    EXPECT_EQ(Quarnlib_Passthru(nullptr, buffer), 5u);
    EXPECT_EQ(Quarnlib_Passthru("/Systems", nullptr), 5u);
    EXPECT_TRUE(log.contains("Invalid input Command or resultString is NULL"));
    EXPECT_TRUE(simulator->requests().empty());
}

namespace {

struct PathCase {
    const char *path;
    const char *expectFragment;
};

void expectResolved(const std::vector<PathCase> &cases, QuarnStatus (*passthru)(const char *, std::string &))
{
    for (const PathCase &c : cases) {
        std::string json;
        EXPECT_EQ(passthru(c.path, json), 0u) << c.path;
        EXPECT_NE(json.find(c.expectFragment), std::string::npos) << c.path << "\n" << json;
    }
    for (const char *missing : {"/Systems[3]", "/Systems[Id=nope]", "/Systems[0]/NoSuchThing", "/Systems[Id>1]"}) {
        std::string json;
        EXPECT_EQ(passthru(missing, json), 1u) << missing;
    }
}

QuarnStatus passthruText(const char *path, std::string &json)
{
    std::unique_ptr<char[]> buffer(new char[8192]());
    QuarnStatus status = Quarnlib_Passthru(path, buffer.get());
    json = buffer.get();
    return status;
}

}  // namespace

TEST_F(RedfishReads, ResolvesIndexesFiltersLinksAndLeaves)
{
    expectResolved({
                       {"/Systems[0]", "\"Id\": \"1\""},
                       {"/Systems[Id=dpu0]/BootProgress", "\"LastState\""},
                       {"/Systems[0]/BootProgress/LastState", "{\n  \"LastState\": \"OSRunning\"\n}"},
                       {"/Systems[0]/SecureBoot", "\"SecureBootEnable\""},  // a link, fetched
                       {"/Systems[0]/Status.Health", "\"Status.Health\": \"OK\""},
                       {"/Chassis[0]/Links/ComputerSystems[0]", "\"SerialNumber\": \"CNTSRV0042\""},
                   },
                   passthruText);
}

// The same paths through a BMC tree the project did not write.
TEST_F(RedfishReads, ResolvesPathsInThePublicRackmountMockup)
{
    ZEZODOVO_MOCKUP_OR_SKIP(mockup, "public-rackmount1");
    testing_support::SimulatorOptions options;
    options.tree = mockup;
    BmcSimulator rackmount(options);
    ScopedVendorSpec::set(spec->serverUrl, rackmount.url().c_str());
    expectResolved({
                       {"/Systems[0]", "\"Id\": \"437XR1138R2\""},
                       {"/Systems[Id=437XR1138R2]/BootProgress", "\"LastState\""},
                       {"/Systems[0]/BootProgress/LastState", "{\n  \"LastState\": \"OSRunning\"\n}"},
                       {"/Systems[0]/SecureBoot", "\"SecureBootEnable\""},
                       {"/Systems[0]/Status.Health", "\"Status.Health\": \"OK\""},
                       {"/Chassis[0]/Links/ComputerSystems[0]", "\"437XR1138R2\""},
                   },
                   passthruText);
}

// Every request is answered, yet a step finds nothing: the record and the log
// line name the step and why, with the last answered status, not a transport
// failure's 65535.
TEST_F(RedfishReads, UnresolvedPathsSayWhereAndWhy)
{
    struct Case {
        const char *path;
        const char *reason;
    };
    const Case cases[] = {
        {"/Systems[Id=nope]", R"(no member with Id "nope" among 3 members of /redfish/v1/Systems)"},
        {"/Systems[0]/NoSuch", R"(no property "NoSuch" in /redfish/v1/Systems/1)"},
        {"/Systems[5]", "index 5 is past the 3 members of /redfish/v1/Systems"},
        {"/Systems[0]/PowerState/Value",
         R"(no property "Value" in /redfish/v1/Systems/1#/PowerState: a string, not an object)"},
        {"/Systems[0]/Status.NoSuch", R"(no property "NoSuch" in /redfish/v1/Systems/1#/Status)"},
        {"/Systems[0]/Boot/BootSourceOverrideTarget@Redfish.AllowableValues[9]",
         "index 9 is past the 7 elements of /redfish/v1/Systems/1#/Boot/BootSourceOverrideTarget@Redfish.AllowableValues"},
        {"/Systems[0]/Boot[Id=x]",
         R"(no member with Id "x" in /redfish/v1/Systems/1#/Boot: an object, not a collection or an array)"},
        {"/NoSuchService", R"(no property "NoSuchService" in /redfish/v1/)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        log.clear();
        QuarnStatus status = 0;
        passthru(c.path, status);
        EXPECT_EQ(status, 1u);
        QuarnExchangeInfo info{};
        Quarnlib_LastExchangeGet(&info);
        EXPECT_EQ(info.result, QUARN_EXCHANGE_NOT_RESOLVED);
        EXPECT_EQ(info.httpStatus, 200u);
        EXPECT_STREQ(info.reason, c.reason);
        EXPECT_TRUE(log.contains(std::string("Failed to get redfish payload for command:") + c.path + " " + c.reason))
            << log.joined();
        EXPECT_FALSE(log.contains("65535")) << log.joined();
    }
}

TEST_F(RedfishReads, PassthruCutsLongJsonAt8191Bytes)
{
    std::string big = "{\"Id\": \"big\", \"Filler\": \"" + std::string(20000, 'x') + "\"}";
    simulator->setResource("/redfish/v1/Systems/1/SecureBoot", big);
    std::unique_ptr<char[]> buffer(new char[8192]);
    std::memset(buffer.get(), 'Z', 8192);
    ASSERT_EQ(Quarnlib_Passthru("/Systems[0]/SecureBoot", buffer.get()), 0u);
    EXPECT_EQ(strnlen(buffer.get(), 8192), 8191u);
    EXPECT_EQ(std::string(buffer.get(), 1), "{");
}

TEST_F(RedfishReads, BooleanOnlyFromJsonBooleans)
{
    simulator->setResource("/redfish/v1/Systems/1/SecureBoot",
                           R"({"@odata.id": "/redfish/v1/Systems/1/SecureBoot", "On": true, "Off": false, "Text": "true"})");
    bool flag = false;
    EXPECT_EQ(Quarnlib_RedfishGetValueBoolean("/Systems[0]/SecureBoot/On", &flag), 0u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(Quarnlib_RedfishGetValueBoolean("/Systems[0]/SecureBoot/Off", &flag), 0u);
    EXPECT_FALSE(flag);
    flag = true;
    EXPECT_EQ(Quarnlib_RedfishGetValueBoolean("/Systems[0]/SecureBoot/Text", &flag), 21u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(Quarnlib_RedfishGetValueBoolean("/Systems[0]/SecureBoot/Missing", &flag), 17u);

    char *text = Quarnlib_RedfishGetValueString("/Systems[0]/SecureBoot/Text");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "true");
    std::free(text);
    EXPECT_EQ(Quarnlib_RedfishGetValueString("/Systems[0]/SecureBoot/On"), nullptr);
    EXPECT_EQ(Quarnlib_RedfishGetValueString("/Systems[0]/SecureBoot"), nullptr);
}

TEST_F(RedfishReads, OemNameIsTheFirstOemMember)
{
    char name[64] = {};
    EXPECT_EQ(Quarnlib_RedfishBmcOemNameGet(name), 0u);
    EXPECT_STREQ(name, "Contoso");
    char path[256] = {};
    EXPECT_EQ(Quarnlib_GetRFOemInvPath(path), 0u);
    EXPECT_STREQ(path, "Oem/Contoso");
}

TEST_F(RedfishReads, EmptyOemLeavesTheNameAsPrepared)
{
    simulator->setResource("/redfish/v1/Systems",
                           R"({"@odata.id": "/redfish/v1/Systems", "Members": [{"@odata.id": "/redfish/v1/Systems/S1"}]})");
    simulator->setResource("/redfish/v1/Systems/S1", R"({"@odata.id": "/redfish/v1/Systems/S1", "Id": "S1", "Oem": {}})");
    char name[64] = "prepared";
    EXPECT_EQ(Quarnlib_RedfishBmcOemNameGet(name), 0u);
    EXPECT_STREQ(name, "prepared");
    char path[256] = {};
    EXPECT_EQ(Quarnlib_GetRFOemInvPath(path), 0u);
    EXPECT_STREQ(path, "Oem/");
}

TEST_F(RedfishReads, VendorNameFromTheServiceRoot)
{
    simulator->setResource("/redfish/v1", R"({"@odata.id": "/redfish/v1", "Vendor": "Contoso", "Systems": {"@odata.id": "/redfish/v1/Systems"}})");
    char vendor[64] = {};
    EXPECT_EQ(Quarnlib_RedfishBmcVendorNameGet(vendor), 0u);
    EXPECT_STREQ(vendor, "Contoso");
}

TEST_F(RedfishReads, RefusedCredentialsAreNotValid)
{
    ScopedVendorSpec::set(spec->password, "wrong");
    EXPECT_FALSE(Quarnlib_Validate_Redfish_Credentials());
    EXPECT_TRUE(log.contains("Quarnlib_RedfishGetPayloadCB called : Failed! (401)"));
    EXPECT_TRUE(log.contains("Failed to Authenticate with BMC \n"));
    ScopedVendorSpec::set(spec->password, "s3cret pass");
    EXPECT_TRUE(Quarnlib_Validate_Redfish_Credentials());
}

TEST_F(RedfishReads, BrokenAnswersFailCleanly)
{
    const char *faults[] = {
        R"({"path": "/redfish/v1/Systems", "malformed": true})",
        R"({"path": "/redfish/v1/Systems", "truncate": true})",
        R"({"path": "/redfish/v1/Systems", "drop": true})",
        R"({"path": "/redfish/v1/Systems", "status": 500, "body": {"error": {"code": "Base.1.0.GeneralError"}}})",
        R"({"path": "/redfish/v1/Systems", "status": 204})",
    };
    for (const char *fault : faults) {
        simulator->clearFaults();
        simulator->addFault(fault);
        QuarnStatus status = 0;
        passthru("/Systems", status);
        EXPECT_EQ(status, 1u) << fault;
    }
    simulator->clearFaults();
    simulator->addFault(R"({"path": "/redfish/v1/Systems", "huge": 3000000})");
    QuarnStatus status = 1;
    const std::string json = passthru("/Systems", status);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(json.size(), 8191u);
}

TEST_F(RedfishReads, SilentBmcTimesOutAndLateAnswerIsSafe)
{
    FastClock fast(0.01);  // a request's 60-second bound becomes its 2-second floor
    simulator->addFault(R"({"path": "/redfish/v1/Systems", "delay": 70})");
    const auto started = std::chrono::steady_clock::now();
    QuarnStatus status = 0;
    passthru("/Systems", status);
    EXPECT_EQ(status, 1u);
    EXPECT_TRUE(log.contains("Quarnlib_RedfishGetPayload: Timeout \n"));
    // The call costs the bound of its requests, never the BMC's 70 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_FALSE(log.contains("Async CB return failure"));
}
