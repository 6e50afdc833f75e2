// SPDX-License-Identifier: Apache-2.0
// Sessions, password limits, accounts, host interfaces and deletion by id.
#include <jansson.h>

#include <cstring>
#include <string>
#include <vector>

#include "simulator_fixture.h"
#include "zezodovo.h"

namespace redfish_writes_test {
namespace {

constexpr const char *kSessionsUri = "/redfish/v1/SessionService/Sessions";

std::string sessionBody()
{
    return std::string(R"({"UserName": ")") + kUser + R"(", "Password": ")" + kPassword + "\"}";
}

// The session answer as a BMC that carries the token in its OEM part gives it.
struct TokenCase {
    const char *name;
    std::string answer;  // the 201's body; "" for no body
    const char *oemPath;
    QuarnStatus expected;
    std::string sessionId;
    std::string token;
    const char *message;
};

class SessionToken : public SimulatorTest, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(SessionToken, FromTheOemPartOfTheAnswer)
{
    const TokenCase &c = GetParam();
    const std::string body = c.answer.empty() ? R"("status": 204)" : R"("status": 201, "body": )" + c.answer;
    bmc().addFault(std::string(R"({"method": "POST", "path": ")") + kSessionsUri + "\", " + body + "}");
    testing_support::ScopedVendorSpec::set(spec().oemPath, c.oemPath);
    bmc().setResource(std::string(kSessionsUri) + "/7", R"({"@odata.id": "/redfish/v1/SessionService/Sessions/7",
        "Id": "7", "UserName": "operator"})");  // the session each answer names, as if it were made
    char sessionId[64] = {};
    char token[2048];
    std::memset(token, 'x', sizeof token);
    token[sizeof token - 1] = '\0';
    EXPECT_EQ(Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", sessionBody().c_str(), sessionId, token),
              c.expected);
    EXPECT_EQ(std::string(sessionId), c.sessionId);
    if (c.expected == 0 || c.expected == 19) {
        EXPECT_EQ(std::string(token), c.token);  // zeroed first, then filled
    }
    if (c.message != nullptr) {
        EXPECT_TRUE(log_.contains(c.message)) << log_.joined();
    }
    // A session it cannot use is closed by its id; one without an id cannot be.
    std::vector<std::string> deleted;
    for (const auto &request : bmc().requests()) {
        if (request.method == "DELETE") {
            deleted.push_back(request.path);
        }
    }
    const bool unusable = c.expected != 0 && !c.sessionId.empty();
    EXPECT_EQ(deleted, unusable ? std::vector<std::string>{std::string(kSessionsUri) + "/" + c.sessionId}
                                : std::vector<std::string>{});
}

std::string sessionAnswer(const std::string &oem)
{
    return R"({"@odata.id": "/redfish/v1/SessionService/Sessions/7", "Id": "7", "Oem": )" + oem + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Table, SessionToken,
    ::testing::Values(
        TokenCase{"Present", sessionAnswer(R"({"Lenovo": {"TokenID": "a1b2c3"}})"), "Oem/Lenovo", 0, "7", "a1b2c3",
                  nullptr},
        TokenCase{"InAnArray", sessionAnswer(R"({"Lenovo": {"TokenID": ["t-1", "t-2"]}})"), "Oem/Lenovo", 0, "7",
                  "t-1", nullptr},
        TokenCase{"CutTo2047", sessionAnswer(R"({"Lenovo": {"TokenID": ")" + std::string(3000, 'k') + R"("}})"),
                  "Oem/Lenovo", 0, "7", std::string(2047, 'k'), nullptr},
        TokenCase{"Missing", sessionAnswer(R"({"Lenovo": {"Other": 1}})"), "Oem/Lenovo", 19, "7", "",
                  "POST: Failed to get Token ID : Zero len"},
        TokenCase{"NotText", sessionAnswer(R"({"Lenovo": {"TokenID": 5}})"), "Oem/Lenovo", 19, "7", "",
                  "POST: Failed to get Token ID : Zero len"},
        TokenCase{"NoOemPart", sessionAnswer(R"({"Contoso": {}})"), "Oem/Lenovo", 1, "7", "",
                  "POST: Failed to get Token OEM Payload"},
        TokenCase{"NoOemPath", sessionAnswer(R"({"Lenovo": {"TokenID": "a1b2c3"}})"), nullptr, 1, "7", "",
                  "POST: Failed to get Token OEM Payload"},
        TokenCase{"NoSessionId", R"({"Oem": {"Lenovo": {"TokenID": "a1b2c3"}}})", "Oem/Lenovo", 1, "", "",
                  "POST: Failed to get Session ID: Zero len"},
        TokenCase{"NoBody", "", "Oem/Lenovo", 1, "", "", "POST: Failed to get Token Payload"}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(SimulatorTest, RefusedSessionPassesThePostStatus)
{
    bmc().configure(R"({"session_limit": 0})");
    testing_support::ScopedVendorSpec::set(spec().oemPath, "Oem/Lenovo");
    char sessionId[64] = {};
    char token[2048] = {};
    EXPECT_EQ(Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", sessionBody().c_str(), sessionId, token), 19u);
    EXPECT_TRUE(log_.contains("Failed to post token extract. Error: "));
}

// This BMC keeps its token in the header only: the header gives it. A session
// that still yields no token is closed again, found by its Location when its
// body names no Id.
TEST_F(SimulatorTest, SessionTokenFromTheHeaderAndNoSessionLeftOpen)
{
    testing_support::ScopedVendorSpec::set(spec().oemPath, "Oem/Lenovo");
    const auto openSessions = [&] {
        json_t *sessions = json_loads(bmc().resource(kSessionsUri).c_str(), 0, nullptr);
        const size_t open = json_array_size(json_object_get(sessions, "Members"));
        json_decref(sessions);
        return open;
    };
    ASSERT_EQ(openSessions(), 0u);
    char sessionId[64] = {};
    char token[2048] = {};
    ASSERT_EQ(Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", sessionBody().c_str(), sessionId, token), 0u)
        << log_.joined();
    ASSERT_STRNE(sessionId, "");
    ASSERT_STRNE(token, "");
    EXPECT_EQ(openSessions(), 1u);
    {
        // The token opens the BMC on its own.
        testing_support::ScopedVendorSpec::set(spec().userName, nullptr);
        testing_support::ScopedVendorSpec::set(spec().password, nullptr);
        testing_support::ScopedVendorSpec::set(spec().token, token);
        spec().tokenType = 2;
        EXPECT_TRUE(Quarnlib_Validate_Redfish_Credentials());
        testing_support::ScopedVendorSpec::set(spec().token, nullptr);
        testing_support::ScopedVendorSpec::set(spec().userName, kUser);
        testing_support::ScopedVendorSpec::set(spec().password, kPassword);
        spec().tokenType = 0;
    }

    // The same session answered without Id and without any token.
    const std::string open = std::string(kSessionsUri) + "/" + sessionId;
    bmc().addFault(std::string(R"({"method": "POST", "path": ")") + kSessionsUri +
                   R"(", "status": 201, "body": {"Name": "User Session"}, "headers": {"Location": ")" + open +
                   R"("}, "times": 1})");
    char secondId[64] = {};
    EXPECT_EQ(Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", sessionBody().c_str(), secondId, token), 1u);
    EXPECT_STREQ(secondId, sessionId);
    EXPECT_TRUE(log_.contains("POST: Failed to get Token OEM Payload")) << log_.joined();
    EXPECT_EQ(count("DELETE", open), 1);
    EXPECT_EQ(openSessions(), 0u);
}

TEST_F(SimulatorTest, PasswordLimits)
{
    uint32_t minimum = 99;
    uint32_t maximum = 99;
    EXPECT_EQ(Quarnlib_RedfishGetPasswordLen(&minimum, &maximum), 0u);
    EXPECT_EQ(minimum, 8u);
    EXPECT_EQ(maximum, 32u);

    bmc().setResource("/redfish/v1/AccountService",
                      R"({"@odata.id": "/redfish/v1/AccountService", "MinPasswordLength": 12})");
    EXPECT_EQ(Quarnlib_RedfishGetPasswordLen(&minimum, &maximum), 0u);
    EXPECT_EQ(minimum, 12u);
    EXPECT_EQ(maximum, 0u);

    bmc().addFault(R"({"method": "GET", "path": "/redfish/v1/AccountService", "status": 500})");
    EXPECT_EQ(Quarnlib_RedfishGetPasswordLen(&minimum, &maximum), 1u);
}

// Accounts in index order: the first exact match wins.
class AccountSearch : public SimulatorTest {
protected:
    void SetUp() override
    {
        SimulatorTest::SetUp();
        const char *const accounts[][2] = {{"3", nullptr}, {"4", "Operator"}, {"5", "operator"}, {"6", "operator"}};
        std::string members;
        for (const auto &account : accounts) {
            const std::string uri = std::string("/redfish/v1/AccountService/Accounts/") + account[0];
            std::string body = R"({"@odata.id": ")" + uri + R"(", "Id": ")" + account[0] + "\"";
            if (account[1] != nullptr) {
                body += std::string(R"(, "UserName": ")") + account[1] + "\"";
            }
            bmc().setResource(uri, body + "}");
            members += (members.empty() ? "" : ", ") + std::string(R"({"@odata.id": ")") + uri + "\"}";
        }
        bmc().setResource("/redfish/v1/AccountService/Accounts",
                          R"({"@odata.id": "/redfish/v1/AccountService/Accounts", "Members": [)" + members + "]}");
    }
};

TEST_F(AccountSearch, FirstExactMatchWins)
{
    const struct {
        const char *userName;
        QuarnStatus expected;
        const char *accountId;
    } cases[] = {
        {"operator", 0, "5"},  // "Operator" (4) differs in case; 5 comes before 6
        {"Operator", 0, "4"},
        {"OPERATOR", 48, "prepared"},
        {"nobody", 48, "prepared"},
        {"", 48, "prepared"},  // the member without a UserName is no match
    };
    for (const auto &c : cases) {
        char accountId[64] = "prepared";
        EXPECT_EQ(Quarnlib_RedfishBmcGetAccountId(c.userName, accountId), c.expected) << c.userName;
        EXPECT_STREQ(accountId, c.accountId) << c.userName;
    }
}

TEST_F(SimulatorTest, AccountSearchWithoutAccounts)
{
    bmc().setResource("/redfish/v1/AccountService/Accounts",
                      R"({"@odata.id": "/redfish/v1/AccountService/Accounts", "Members": []})");
    char accountId[64] = {};
    EXPECT_EQ(Quarnlib_RedfishBmcGetAccountId("admin", accountId), 48u);
    bmc().addFault(R"({"method": "GET", "path": "/redfish/v1/AccountService/Accounts", "status": 500})");
    EXPECT_EQ(Quarnlib_RedfishBmcGetAccountId("admin", accountId), 17u);
    EXPECT_TRUE(log_.contains("GET /AccountService/Accounts failed"));
}

TEST_F(SimulatorTest, FirstHostInterfaceOfTheFirstManager)
{
    char managerId[64] = {};
    char hostInterfaceId[64] = {};
    EXPECT_EQ(Quarnlib_RedfishGetHostInterfaceID(managerId, hostInterfaceId), 0u);
    EXPECT_STREQ(managerId, "BMC");
    EXPECT_STREQ(hostInterfaceId, "1");

    bmc().addFault(R"({"method": "GET", "path": "/redfish/v1/Managers/BMC/HostInterfaces", "status": 404})");
    EXPECT_EQ(Quarnlib_RedfishGetHostInterfaceID(managerId, hostInterfaceId), 17u);
    EXPECT_TRUE(log_.contains("GET /Managers[Id=BMC]/HostInterfaces failed"));

    bmc().addFault(R"({"method": "GET", "path": "/redfish/v1/Managers", "status": 500})");
    EXPECT_EQ(Quarnlib_RedfishGetHostInterfaceID(managerId, hostInterfaceId), 17u);
    EXPECT_TRUE(log_.contains("GET /Managers failed"));
}

// The manager's id comes from the BMC: whatever it holds, it names only that
// manager, never another resource.
TEST_F(SimulatorTest, ManagerIdIsOneValueNeverAPath)
{
    bmc().setResource("/redfish/v1/Managers/BMC",
                      R"({"@odata.id": "/redfish/v1/Managers/BMC", "Id": "x]/Systems[0",
                          "HostInterfaces": {"@odata.id": "/redfish/v1/Managers/BMC/HostInterfaces"}})");
    char managerId[64] = {};
    char hostInterfaceId[64] = {};
    EXPECT_EQ(Quarnlib_RedfishGetHostInterfaceID(managerId, hostInterfaceId), 0u);
    EXPECT_STREQ(managerId, "x]/Systems[0");
    EXPECT_STREQ(hostInterfaceId, "1");
    EXPECT_EQ(count("GET", "/redfish/v1/Systems"), 0);
}

TEST_F(SimulatorTest, DeleteFromCollection)
{
    // Empty: nothing matches and no DELETE is sent.
    EXPECT_EQ(Quarnlib_RedfishBmcDeleteFromCollection("/SessionService/Sessions", "1"), 49u);
    EXPECT_TRUE(log_.contains("Object 1 in /SessionService/Sessions not found."));
    EXPECT_EQ(count("DELETE"), 0);

    EXPECT_EQ(Quarnlib_RedfishBmcDeleteFromCollection("/AccountService/Accounts", "99"), 49u);
    EXPECT_EQ(count("DELETE"), 0);

    EXPECT_EQ(Quarnlib_RedfishBmcDeleteFromCollection("/AccountService/Accounts", "2"), 0u);
    EXPECT_EQ(count("DELETE", "/redfish/v1/AccountService/Accounts/2"), 1);
    EXPECT_EQ(bmc().resource("/redfish/v1/AccountService/Accounts/2"), "");

    EXPECT_EQ(Quarnlib_RedfishBmcDeleteFromCollection("/NoSuchService/Members", "1"), 17u);
    EXPECT_TRUE(log_.contains("GET /NoSuchService/Members failed."));
}

}  // namespace
}  // namespace redfish_writes_test
