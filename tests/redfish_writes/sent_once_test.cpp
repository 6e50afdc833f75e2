// SPDX-License-Identifier: Apache-2.0
// A write reaches the BMC at most once: when a reused keep-alive connection
// ends after the request went out and before any answer, it is not sent
// again on a new one, and the record says the answer was lost. A read is.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "simulator_fixture.h"
#include "zezodovo.h"

namespace redfish_writes_test {
namespace {

constexpr const char *kSessions = "/SessionService/Sessions";
constexpr const char *kSessionsUri = "/redfish/v1/SessionService/Sessions";
constexpr const char *kAccountsUri = "/redfish/v1/AccountService/Accounts";

std::string sessionBody()
{
    return std::string(R"({"UserName": ")") + kUser + R"(", "Password": ")" + kPassword + "\"}";
}

std::string openSession()
{
    char sessionId[64] = {};
    char token[2048] = {};
    if (Quarnlib_RedfishBMCTokenGet(kSessions, sessionBody().c_str(), sessionId, token) != 0) {
        return {};
    }
    return sessionId;
}

struct DropCase {
    const char *name;
    const char *method;
    // Makes what the call needs and names the URI its request goes to.
    std::function<std::string()> prepare;
    std::function<QuarnStatus(const std::string &uri)> call;
    QuarnStatus expected;
};

class DroppedConnection : public SimulatorTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppedConnection, WriteIsSentOnceAndItsAnswerIsLost)
{
    const DropCase &c = GetParam();
    const std::string uri = c.prepare();
    ASSERT_FALSE(uri.empty()) << log_.joined();
    // A read first: the call's request then goes on a connection used before.
    std::free(Quarnlib_RedfishGetPayloadString("/Systems"));
    bmc().clearRequests();
    bmc().addFault(std::string(R"({"method": ")") + c.method + R"(", "path": ")" + uri +
                   R"(", "drop": true, "reused": true})");
    log_.clear();

    EXPECT_EQ(c.call(uri), c.expected) << log_.joined();

    long copies = 0;
    for (const auto &request : bmc().requests()) {
        if (request.method == c.method && request.path == uri) {
            ++copies;
            EXPECT_EQ(request.status, 0) << "the dropping connection answered nothing";
        }
    }
    EXPECT_EQ(copies, 1);
    QuarnExchangeInfo exchange{};
    Quarnlib_LastExchangeGet(&exchange);
    EXPECT_EQ(exchange.result, QUARN_EXCHANGE_ANSWER_LOST) << exchange.reason;
    EXPECT_NE(std::strstr(exchange.reason, "not sent again"), nullptr) << exchange.reason;
    EXPECT_TRUE(log_.contains("not answered: the connection ended after the request was sent")) << log_.joined();
}

std::string systemUri() { return "/redfish/v1/Systems/dpu0"; }
std::string resetUri() { return "/redfish/v1/Systems/dpu0/Actions/ComputerSystem.Reset"; }
std::string taskUri() { return "/redfish/v1/TaskService/Tasks/1"; }
const char *const kReset = "/Systems[Id=dpu0]/Actions/#ComputerSystem.Reset";
const char *const kResetBody = R"({"ResetType": "GracefulRestart"})";

std::string sessionUri()
{
    const std::string id = openSession();
    return id.empty() ? "" : std::string(kSessionsUri) + "/" + id;
}

std::string accountUri()
{
    if (Quarnlib_BMCAddAccount("once", "Long-enough-42") != 0) {
        return {};
    }
    char accountId[64] = {};
    if (Quarnlib_RedfishBmcGetAccountId("once", accountId) != 0) {
        return {};
    }
    return std::string(kAccountsUri) + "/" + accountId;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DroppedConnection,
    ::testing::Values(
        DropCase{"Patch", "PATCH", systemUri,
                 [](const std::string &) { return Quarnlib_RedfishPatch("/Systems[Id=dpu0]", "AssetTag", "x"); }, 20},
        DropCase{"PatchAsync", "PATCH", systemUri,
                 [](const std::string &) {
                     return Quarnlib_RedfishPatchAsync("/Systems[Id=dpu0]", R"({"AssetTag": "x"})", nullptr);
                 },
                 20},
        DropCase{"PostAction", "POST", resetUri,
                 [](const std::string &) { return Quarnlib_RedfishPost(kReset, kResetBody, nullptr); }, 19},
        DropCase{"PostAsyncToPlainUri", "POST", resetUri,
                 [](const std::string &uri) { return Quarnlib_RedfishPostAsync(uri.c_str(), kResetBody, nullptr); },
                 19},
        DropCase{"Delete", "DELETE", taskUri,
                 [](const std::string &) { return Quarnlib_RedfishDelete("/Tasks/Tasks[Id=1]"); }, 22},
        DropCase{"SessionPost", "POST", [] { return std::string(kSessionsUri); },
                 [](const std::string &) {
                     char sessionId[64] = {};
                     char token[2048] = {};
                     return Quarnlib_RedfishBMCTokenGet(kSessions, sessionBody().c_str(), sessionId, token);
                 },
                 19},
        DropCase{"SessionDelete", "DELETE", sessionUri,
                 [](const std::string &uri) {
                     return Quarnlib_BMCDeleteSession(uri.substr(uri.rfind('/') + 1).c_str());
                 },
                 22},
        DropCase{"AccountPost", "POST", [] { return std::string(kAccountsUri); },
                 [](const std::string &) { return Quarnlib_BMCAddAccount("once", "Long-enough-42"); }, 19},
        DropCase{"AccountDelete", "DELETE", accountUri,
                 [](const std::string &) { return Quarnlib_BMCDeleteAccount("once"); }, 22}),
    [](const auto &param) { return std::string(param.param.name); });

// A read may go twice: curl sends it again on a new connection, which answers.
TEST_F(SimulatorTest, DroppedReadIsSentAgainOnANewConnection)
{
    std::free(Quarnlib_RedfishGetPayloadString("/Systems"));
    bmc().clearRequests();
    bmc().addFault(R"({"method": "GET", "path": "/redfish/v1/Systems/dpu0", "drop": true, "reused": true})");
    char *text = Quarnlib_RedfishGetPayloadString("/Systems[1]");  // dpu0, by its own URI
    EXPECT_NE(text, nullptr) << log_.joined();
    std::free(text);
    EXPECT_EQ(count("GET", "/redfish/v1/Systems/dpu0"), 2);
    QuarnExchangeInfo exchange{};
    Quarnlib_LastExchangeGet(&exchange);
    EXPECT_EQ(exchange.result, QUARN_EXCHANGE_ANSWERED);
}

}  // namespace
}  // namespace redfish_writes_test
