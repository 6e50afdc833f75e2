// SPDX-License-Identifier: Apache-2.0
// URIs an answer names (members, links, next pages, Location, TaskMonitor)
// are asked only at the BMC's own origin: the other host receives nothing.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace redfish_engine_test {
namespace {

// kSessions is where the session login posts, and kResetUri is both the path the accepted cases
// post to and the path whose answer they fake.
constexpr const char *kSessions = "/redfish/v1/SessionService/Sessions";
constexpr const char *kResetUri = "/redfish/v1/Systems/dpu0/Actions/ComputerSystem.Reset";

// Each case fakes one answer of the main BMC and then checks that the other simulator records no
// request.
class ForeignUris : public TwoOriginsTest {
protected:
    // A fault answering `method path` with `answer` (status, headers, body),
    // where "OTHER" stands for the other host's URL.
    void answer(const char *method, const char *path, std::string answer)
    {
        // Every "OTHER" is replaced with the other host's URL, e.g. "OTHER/redfish/v1/Systems/1"
        // becomes that URL followed by "/redfish/v1/Systems/1".
        for (size_t at = answer.find("OTHER"); at != std::string::npos; at = answer.find("OTHER", at)) {
            answer.replace(at, 5, other->url());
        }
        // `answer` is spliced in as the remaining members of one JSON object, so it must be
        // members such as "status": 200, "body": {...}, without braces of its own.
        simulator->addFault(std::string(R"({"method": ")") + method + R"(", "path": ")" + path + "\", " + answer +
                            "}");
    }

    // The buffers start zeroed, so if the library writes no id, `sessionId` comes back "".
    static QuarnStatus openSession(std::string &sessionId)
    {
        // Whatever id the call wrote is copied out even when it fails, which lets a test check
        // that no id came from the answer.
        char id[64] = {};
        char token[2048] = {};
        const std::string body = std::string(R"({"UserName": ")") + kUser + R"(", "Password": ")" + kPassword + "\"}";
        const QuarnStatus status = Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", body.c_str(), id, token);
        sessionId = id;
        return status;
    }
};

// The library call that meets the answer.
enum class Via { Inventory, Read, Session, Accepted, Action };

// One row per place an answer can name a URI; `via` picks which library call meets the answer and
// which checks follow it.
struct ForeignCase {
    const char *name;
    Via via;
    const char *call;                    // the path the library call takes, where it takes one
    const char *method, *path, *answer;  // what the BMC answers ("OTHER": the other host's URL)
    const char *named;                   // the foreign URI, below the other host's URL
    QuarnStatus expected;
    const char *logged;  // a further line the call logs, or nullptr
};

TEST_F(ForeignUris, NothingIsSentToAHostAnAnswerNames)
{
    // `systems` leaves the Members array open, so `member` can add further entries and `nextPage`
    // can close it and add a next link.
    const std::string systems = R"("status": 200, "body": {"@odata.id": "/redfish/v1/Systems", )"
                                R"("Members": [{"@odata.id": "/redfish/v1/Systems/1"})";
    const std::string systemOne = R"("status": 200, "body": {"@odata.id": "/redfish/v1/Systems/1", "Id": "1", )";
    const std::string member = systems + R"(, {"@odata.id": "OTHER/redfish/v1/Systems/dpu0"}, )"
                                         R"({"@odata.id": "/redfish/v1/Systems/dpu1"}]})";
    const std::string link = systemOne + R"("SecureBoot": {"@odata.id": "OTHER/redfish/v1/Systems/1/SecureBoot"}})";
    const std::string networkPath = systemOne + R"("SecureBoot": {"@odata.id": "//)" +
                                    other->url().substr(std::strlen("https://")) +
                                    R"(/redfish/v1/Systems/1/SecureBoot"}})";
    const std::string action = systemOne + R"("Actions": {"#ComputerSystem.Reset": )"
                                           R"({"target": "OTHER/redfish/v1/Systems/1/Actions/ComputerSystem.Reset"}}})";
    const std::string nextPage = systems + R"(], "Members@odata.nextLink": "OTHER/redfish/v1/Systems?$skip=1"})";
    const char *reset = "/Systems[Id=1]/Actions/#ComputerSystem.Reset";
    const char *secureBoot = "/Systems[Id=1]/SecureBoot";
    const char *systemOnePath = "/redfish/v1/Systems/1";
    // `expected` is the status code the library call must return: 1 for the reads, inventory and
    // sessions, 19 for the action, and 0 for the accepted posts.
    const std::vector<ForeignCase> cases = {
        {"SystemsMember", Via::Inventory, nullptr, "GET", "/redfish/v1/Systems", member.c_str(),
         "/redfish/v1/Systems/dpu0", 1, "left out of the DPU inventory: not readable"},
        {"LinkTheResolverFollows", Via::Read, secureBoot, "GET", systemOnePath, link.c_str(),
         "/redfish/v1/Systems/1/SecureBoot", 1, nullptr},
        {"LinkAsNetworkPath", Via::Read, secureBoot, "GET", systemOnePath, networkPath.c_str(),
         "/redfish/v1/Systems/1/SecureBoot", 1, nullptr},
        {"NextPage", Via::Read, "/Systems", "GET", "/redfish/v1/Systems", nextPage.c_str(),
         "/redfish/v1/Systems?$skip=1", 1, nullptr},
        {"ActionTarget", Via::Action, reset, "GET", systemOnePath, action.c_str(),
         "/redfish/v1/Systems/1/Actions/ComputerSystem.Reset", 19, nullptr},
        // The session is one the BMC did not identify: nothing deletes it elsewhere.
        {"SessionLocation", Via::Session, nullptr, "POST", kSessions,
         R"("status": 201, "headers": {"Location": "OTHER/redfish/v1/SessionService/Sessions/1"})",
         "/redfish/v1/SessionService/Sessions/1", 1, "POST: Failed to get Token Payload"},
        {"SessionLocationWithToken", Via::Session, nullptr, "POST", kSessions,
         R"("status": 201, "headers": {"Location": "OTHER/redfish/v1/SessionService/Sessions/1", )"
         R"("X-Auth-Token": "t0k3n"})",
         "/redfish/v1/SessionService/Sessions/1", 1, "POST: Failed to get Session ID: Zero len"},
        // The BMC accepted the request: it stands as answered.
        {"AcceptedLocation", Via::Accepted, kResetUri, "POST", kResetUri,
         R"("status": 202, "body": {"Id": "JID_1"}, "headers": {"Location": "OTHER/redfish/v1/TaskService/Tasks/1"})",
         "/redfish/v1/TaskService/Tasks/1", 0, nullptr},
        {"AcceptedTaskMonitor", Via::Accepted, kResetUri, "POST", kResetUri,
         R"("status": 202, "body": {"Id": "JID_1", "TaskMonitor": "OTHER/redfish/v1/TaskService/Tasks/1"})",
         "/redfish/v1/TaskService/Tasks/1", 0, nullptr},
    };
    // The OEM path and name are set once, before the loop, and hold for every case.
    testing_support::ScopedVendorSpec::set(spec->oemPath, "Oem/Contoso");
    testing_support::ScopedVendorSpec::set(spec->oemName, "Contoso");
    const char *resetBody = R"({"ResetType": "On"})";
    for (const ForeignCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and the log are cleared per case, so each case sees only its own answer and its
        // own log lines.
        simulator->clearFaults();
        answer(c.method, c.path, c.answer);
        log.clear();
        // The absolute foreign URI that failure records, exchange reasons and log lines must name.
        const std::string named = other->url() + c.named;
        // Inventory: the list keeps only dpu1, and the one failure record names the foreign member
        // with the reason it was left out.
        if (c.via == Via::Inventory) {
            DpuInfoList list{};
            EXPECT_EQ(Quarnlib_GetDPUsInfo(&list), c.expected);
            EXPECT_EQ(list.count, 1);
            EXPECT_STREQ(list.dpus[0].id, "dpu1");
            DpuInfoFailure failure{};
            EXPECT_EQ(Quarnlib_DPUsInfoFailuresGet(&failure, 1), 1u);
            EXPECT_EQ(std::string(failure.member), named);
            EXPECT_NE(std::string(failure.reason).find(named + " is not at the BMC's origin"), std::string::npos)
                << failure.reason;
        } else if (c.via == Via::Session) {
            std::string sessionId;
            EXPECT_EQ(openSession(sessionId), c.expected);
            EXPECT_EQ(sessionId, "");  // not taken from the foreign Location
        } else if (c.via == Via::Accepted) {
            char taskId[64] = {};
            EXPECT_EQ(Quarnlib_RedfishPostAsyncTaskIdGet(c.call, resetBody, taskId), c.expected);
            EXPECT_STREQ(taskId, "JID_1");
            EXPECT_EQ(lastExchange().httpStatus, 202u);
        } else {
            if (c.via == Via::Action) {
                char taskId[64] = {};
                EXPECT_EQ(Quarnlib_RedfishPost(c.call, resetBody, taskId), c.expected);
            } else {
                QuarnStatus status = 0;
                EXPECT_EQ(passthru(c.call, &status), "");
                EXPECT_EQ(status, c.expected);
            }
            EXPECT_EQ(lastExchange().result, QUARN_EXCHANGE_REDIRECT_REFUSED);
            EXPECT_NE(std::string(lastExchange().reason).find(named), std::string::npos) << lastExchange().reason;
        }
        // Every case, whichever call it goes through, logs the same refusal line.
        EXPECT_TRUE(log.contains("refused: " + named + " is not at the BMC's origin")) << log.joined();
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged)) << log.joined();
        }
        // The property under test: nothing at all reached the other host.
        EXPECT_TRUE(other->requests().empty()) << other->requestsJson();
    }
}

}  // namespace
}  // namespace redfish_engine_test
