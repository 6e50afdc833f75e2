// SPDX-License-Identifier: Apache-2.0
// PATCH, POST and DELETE against the simulator: what each stage reports,
// which answers count as success, the task id, the detached copy, a slow BMC.
#include <jansson.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "redfish/client/client.h"
#include "simulator_fixture.h"
#include "zezodovo.h"

namespace redfish_writes_test {
namespace {

// Paths in the bracketed form are resolved by the library before a write; the matching Uri
// constants are what the simulator receives, and faults and counts are keyed on them.
constexpr const char *kSystem = "/Systems[Id=dpu0]";
constexpr const char *kSystemUri = "/redfish/v1/Systems/dpu0";
constexpr const char *kReset = "/Systems[Id=dpu0]/Actions/#ComputerSystem.Reset";
// The action's URI has no '#', unlike its bracketed path.
constexpr const char *kResetUri = "/redfish/v1/Systems/dpu0/Actions/ComputerSystem.Reset";
constexpr const char *kResetBody = R"({"ResetType": "GracefulRestart"})";
constexpr const char *kTask = "/Tasks/Tasks[Id=1]";
constexpr const char *kTaskUri = "/redfish/v1/TaskService/Tasks/1";

enum class Call { Patch, PatchAsync, Post, PostAsync, Delete, DeleteAsync };

// One row per call: the HTTP method and URI let a fault or a count target exactly that call's
// write request.
struct CallInfo {
    const char *name;
    const char *httpMethod;
    const char *path;  // a resource the call can write to
    const char *uri;   // where that write goes
    const char *body;
};

// Patch and Delete have no body, because invoke gives Quarnlib_RedfishPatch a fixed property and
// Delete takes none. The final return is reached only for a value outside the enum.
CallInfo info(Call call)
{
    switch (call) {
    case Call::Patch:
        return {"Patch", "PATCH", kSystem, kSystemUri, nullptr};
    case Call::PatchAsync:
        return {"PatchAsync", "PATCH", kSystem, kSystemUri, R"({"AssetTag": "rack-7"})"};
    case Call::Post:
        return {"Post", "POST", kReset, kResetUri, kResetBody};
    case Call::PostAsync:
        return {"PostAsync", "POST", kReset, kResetUri, kResetBody};
    case Call::Delete:
        return {"Delete", "DELETE", kTask, kTaskUri, nullptr};
    case Call::DeleteAsync:
        return {"DeleteAsync", "DELETE", kTask, kTaskUri, nullptr};
    }
    return {};
}

// taskId: a 64-byte buffer or nullptr (for PostAsync: ask for no copy).
QuarnStatus invoke(Call call, const char *path, const char *body, char *taskId = nullptr)
{
    switch (call) {
    case Call::Patch:
        return Quarnlib_RedfishPatch(path, "AssetTag", "rack-7");
    case Call::PatchAsync:
        return Quarnlib_RedfishPatchAsync(path, body, taskId);
    case Call::Post:
        return Quarnlib_RedfishPost(path, body, taskId);
    case Call::PostAsync:
        return Quarnlib_RedfishPostAsync(path, body, nullptr);
    case Call::Delete:
        return Quarnlib_RedfishDelete(path);
    case Call::DeleteAsync:
        return Quarnlib_RedfishDeleteAsync(path, taskId);
    }
    return 255;
}

// rest must be one or more complete JSON members without a trailing comma. For example
// faultOn("PATCH", kSystemUri, "\"status\": 500") gives {"method": "PATCH", "path":
// "/redfish/v1/Systems/dpu0", "status": 500}. method and uri are inserted without escaping.
std::string faultOn(const char *method, const char *uri, const std::string &rest)
{
    return std::string(R"({"method": ")") + method + R"(", "path": ")" + uri + "\", " + rest + "}";
}

// The order must match kStages in stageCaseName, which indexes it by the enum's integer value.
enum class Stage { Service, Target, Body, Start, Answer, TaskId };

struct StageCase {
    Call call;
    Stage stage;
    QuarnStatus expected;
    const char *message;
    // Whether the write itself reached the simulator's URI; the test expects exactly one such
    // request then, and none otherwise.
    bool writeSent;
};

class WriteStages : public SimulatorTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(WriteStages, EachStageReportsItsOwnStatus)
{
    const StageCase &c = GetParam();
    const CallInfo call = info(c.call);
    std::string path = call.path;
    std::string body = call.body != nullptr ? call.body : "";
    char taskId[64] = {};
    // Only the TaskId stage passes a buffer, so only there does the call have to find an id in the
    // answer.
    char *taskIdBuffer = nullptr;
    switch (c.stage) {
    case Stage::Service:
        testing_support::ScopedVendorSpec::set(spec().serverUrl, nullptr);
        break;
    case Stage::Target:
        path = "/Systems[Id=no-such-system]";
        break;
    case Stage::Body:
        // Patch and Delete never pass the body, so the table has no Body row for them.
        body = "{not json";
        break;
    case Stage::Start:
        path = "/Vendor";  // a value, not a resource: nothing to send a write to
        break;
    case Stage::Answer:
        // The lookups before the write succeed; only the write request gets 500, so the failure
        // comes from reading the answer.
        bmc().addFault(faultOn(call.httpMethod, call.uri, R"("status": 500)"));
        break;
    case Stage::TaskId:
        // A 200 whose body has no Id: the write succeeds and only the id extraction can fail.
        bmc().addFault(faultOn(call.httpMethod, call.uri, R"("status": 200, "body": {"Name": "no id here"})"));
        taskIdBuffer = taskId;
        break;
    }
    EXPECT_EQ(invoke(c.call, path.c_str(), body.c_str(), taskIdBuffer), c.expected);
    EXPECT_TRUE(log_.contains(c.message)) << log_.joined();
    if (c.stage != Stage::Service) {
        // One request at most: a failing write is not sent again.
        EXPECT_EQ(count(call.httpMethod, call.uri), c.writeSent ? 1 : 0);
    }
}

// For example {Call::Post, Stage::Body} is named "Post_Body".
std::string stageCaseName(const ::testing::TestParamInfo<StageCase> &param)
{
    static const char *const kStages[] = {"Service", "Target", "Body", "Start", "Answer", "TaskId"};
    return std::string(info(param.param.call).name) + "_" + kStages[static_cast<int>(param.param.stage)];
}

// The callback failure lines echo the target in its bracketed form and end with a space and a
// newline.
const char *const kPatchAnswer = "PATCH: Async CB return failure. Target:/Systems[Id=dpu0] \n";
const char *const kPostAnswer =
    "POST: Async CB return failure. Target:/Systems[Id=dpu0]/Actions/#ComputerSystem.Reset \n";
const char *const kDeleteAnswer = "DELETE: Async CB return failure. Target:/Tasks/Tasks[Id=1] \n";

// Each family has two statuses: Patch 16 and 20, Post 15 and 19, Delete 18 and 22. The waiting
// forms keep the first status through Start and use the second once the write was answered. The
// immediate forms already report the second at Start, and the immediate Post does so from Body on.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteStages,
    ::testing::Values(
        StageCase{Call::Patch, Stage::Service, 16, "PATCH: Quarnlib_RedfishInit failed", false},
        StageCase{Call::Patch, Stage::Target, 16, "PATCH: Quarnlib_RedfishGetPayload failed", false},
        StageCase{Call::Patch, Stage::Start, 20, "PATCH: Failed to get Payload Property", false},
        StageCase{Call::Patch, Stage::Answer, 20, "PATCH: Failed to get Payload Property", true},
        StageCase{Call::PatchAsync, Stage::Service, 16, "PATCH: Quarnlib_RedfishInit failed", false},
        StageCase{Call::PatchAsync, Stage::Target, 16, "PATCH: Quarnlib_RedfishGetPayload failed", false},
        StageCase{Call::PatchAsync, Stage::Body, 16, "PATCH: Failed to create jsonPayload", false},
        StageCase{Call::PatchAsync, Stage::Start, 16, "PATCH: Failed to invoke patchPayloadAsync ret: false", false},
        StageCase{Call::PatchAsync, Stage::Answer, 20, kPatchAnswer, true},
        StageCase{Call::PatchAsync, Stage::TaskId, 20, "PATCH: Failed to get Task ID", true},
        StageCase{Call::Post, Stage::Service, 15, "POST: Quarnlib_RedfishInit failed", false},
        StageCase{Call::Post, Stage::Target, 15, "POST: Quarnlib_RedfishGetPayload failed", false},
        StageCase{Call::Post, Stage::Body, 19, "POST: postContentToPayload returned: NULL", false},
        StageCase{Call::Post, Stage::Start, 19, "POST: postContentToPayload returned: NULL", false},
        StageCase{Call::Post, Stage::Answer, 19, "POST: postContentToPayload returned: NULL", true},
        StageCase{Call::PostAsync, Stage::Service, 15, "POST: Quarnlib_RedfishInit failed", false},
        StageCase{Call::PostAsync, Stage::Target, 15, "POST: Quarnlib_RedfishGetPayload failed", false},
        StageCase{Call::PostAsync, Stage::Body, 15, "POST: Failed to create jsonPayload", false},
        StageCase{Call::PostAsync, Stage::Start, 15, "POST: Failed to invoke postPayloadAsync ret: false", false},
        StageCase{Call::PostAsync, Stage::Answer, 19, kPostAnswer, true},
        StageCase{Call::Delete, Stage::Service, 18, "DELETE: Quarnlib_RedfishInit failed", false},
        StageCase{Call::Delete, Stage::Target, 18, "DELETE: Quarnlib_RedfishGetPayload failed", false},
        StageCase{Call::Delete, Stage::Start, 22, "DELETE: Failed to delete payload", false},
        StageCase{Call::Delete, Stage::Answer, 22, "DELETE: Failed to delete payload", true},
        StageCase{Call::DeleteAsync, Stage::Service, 18, "DELETE: Quarnlib_RedfishInit failed", false},
        StageCase{Call::DeleteAsync, Stage::Target, 18, "DELETE: Quarnlib_RedfishGetPayload failed", false},
        StageCase{Call::DeleteAsync, Stage::Start, 18, "DELETE: Failed to invoke deletePayloadAsync ret: false", false},
        StageCase{Call::DeleteAsync, Stage::Answer, 22, kDeleteAnswer, true},
        StageCase{Call::DeleteAsync, Stage::TaskId, 22, "DELETE: Failed to get Task ID", true}),
    stageCaseName);

// Each failed answer is also logged by its callback, with the HTTP status in parentheses.
TEST_F(SimulatorTest, FailedAnswersAreLoggedByTheCallbacks)
{
    bmc().addFault(faultOn("PATCH", kSystemUri, R"("status": 409)"));
    bmc().addFault(faultOn("POST", kResetUri, R"("status": 400)"));
    EXPECT_EQ(Quarnlib_RedfishPatchAsync(kSystem, R"({"AssetTag": "x"})", nullptr), 20u);
    EXPECT_EQ(Quarnlib_RedfishPostAsync(kReset, kResetBody, nullptr), 19u);
    EXPECT_TRUE(log_.contains("Quarnlib_RedfishPatchPayloadCB status: Failed! (409)\n")) << log_.joined();
    EXPECT_TRUE(log_.contains("Quarnlib_RedfishPostPayloadCB status: Failed! (400)\n")) << log_.joined();
}

// Which answers a write counts as done. A 2xx without a body is success; an
// error answer, with or without an error body, or no answer at all is not.
struct AnswerCase {
    const char *name;
    Call call;
    // With nullptr no fault is added, and the simulator answers the write as it normally would.
    const char *fault;  // the answer the BMC gives to the write; nullptr: its own
    QuarnStatus expected;
    // Set where a 204 carries no body, so there is no id to copy and the prefilled buffer must
    // survive.
    bool bodyless = false;  // then the task-id buffer stays as it was
};

class WriteAnswers : public SimulatorTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(WriteAnswers, OnlyA2xxCountsAsDone)
{
    const AnswerCase &c = GetParam();
    const CallInfo call = info(c.call);
    if (c.fault != nullptr) {
        bmc().addFault(faultOn(call.httpMethod, call.uri, c.fault));
    }
    char taskId[64] = "untouched";
    EXPECT_EQ(invoke(c.call, call.path, call.body, taskId), c.expected) << log_.joined();
    if (c.bodyless) {
        EXPECT_STREQ(taskId, "untouched");
    }
    // The immediate Post counts a bodyless 204 as done, yet still logs that no content came back.
    if (c.call == Call::Post && c.expected == 0 && c.bodyless) {
        EXPECT_TRUE(log_.contains("POST: postContentToPayload returned: NULL"));  // done, but says so
    }
}

// "PostBodyWithoutId" succeeds because plain Post does not require an id, whereas
// TaskIdFromAnswer's missing-Id case fails with 19. A dropped connection fails every call with its
// later status.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteAnswers,
    ::testing::Values(AnswerCase{"PatchBody", Call::Patch, nullptr, 0},
                      AnswerCase{"PatchNoBody", Call::Patch, R"("status": 204)", 0},
                      AnswerCase{"PatchErrorBody", Call::Patch, R"("status": 400)", 20},
                      AnswerCase{"PatchErrorNoBody", Call::Patch, R"("status": 503, "body": "")", 20},
                      AnswerCase{"PatchNoAnswer", Call::Patch, R"("drop": true)", 20},
                      AnswerCase{"PatchAsyncNoBody", Call::PatchAsync, R"("status": 204)", 0, true},
                      AnswerCase{"PatchAsyncNoAnswer", Call::PatchAsync, R"("drop": true)", 20},
                      AnswerCase{"PostNoBody", Call::Post, R"("status": 204)", 0, true},
                      AnswerCase{"PostBodyWithoutId", Call::Post, R"("status": 200, "body": {"Name": "ok"})", 0},
                      AnswerCase{"PostErrorBody", Call::Post, R"("status": 409)", 19},
                      AnswerCase{"PostNoAnswer", Call::Post, R"("drop": true)", 19},
                      AnswerCase{"PostAsyncNoBody", Call::PostAsync, R"("status": 204)", 0},
                      AnswerCase{"PostAsyncNoAnswer", Call::PostAsync, R"("drop": true)", 19},
                      AnswerCase{"DeleteAsyncNoBody", Call::DeleteAsync, R"("status": 204)", 0, true}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(SimulatorTest, WaitingPostWithoutBodyLeavesThePlaceAlone)
{
    bmc().addFault(faultOn("POST", kResetUri, R"("status": 204)"));
    // A non-null pointer that is only compared, never dereferenced: a 204 has no body to copy, so
    // the call must not overwrite it.
    redfishPayload *sentinel = reinterpret_cast<redfishPayload *>(0x1);
    redfishPayload *place = sentinel;
    EXPECT_EQ(Quarnlib_RedfishPostAsync(kReset, kResetBody, &place), 0u);
    EXPECT_EQ(place, sentinel);
}

// A BMC may answer a PATCH with 200 and still not write a property. Only a
// refusal of a property the PATCH set makes it a failure, whatever the
// registry prefix and wherever the message stands.
struct RefusalCase {
    const char *name;
    const char *body;    // PATCHed by PatchAsync; Patch sets AssetTag alone
    // A dictated answer replaces only the PATCH on the system URI; with nullptr the simulator
    // judges the body itself.
    const char *answer;  // the BMC's 200 body; nullptr: the simulator's own answer
    const char *refusal; // the BMC's message when refused, nullptr when the PATCH stands
};

class PatchRefusals : public SimulatorTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PatchRefusals, RefusedPropertyFailsThePatch)
{
    const RefusalCase &c = GetParam();
    if (c.answer != nullptr) {
        bmc().addFault(faultOn("PATCH", kSystemUri, std::string(R"("status": 200, "body": )") + c.answer));
    }
    struct Entry {
        const char *name;
        std::function<QuarnStatus()> patch;
        std::string failureLine;  // followed by what the BMC said
    };
    // PatchAsync sends c.body and always runs. Patch sends AssetTag alone, so it runs only with a
    // dictated answer; the simulator's own answer would refuse none of its properties.
    std::vector<Entry> entries = {
        {"PatchAsync", [&] { return Quarnlib_RedfishPatchAsync(kSystem, c.body, nullptr); },
         std::string(kPatchAnswer) + "HTTP 200: "}};
    if (c.answer != nullptr) {
        entries.push_back({"Patch", [] { return Quarnlib_RedfishPatch(kSystem, "AssetTag", "rack-7"); },
                           "PATCH: Failed to get Payload Property HTTP 200: "});
    }
    for (const Entry &entry : entries) {
        SCOPED_TRACE(entry.name);
        // Cleared for each entry, so the log check sees only the lines of this entry's call.
        log_.clear();
        EXPECT_EQ(entry.patch(), c.refusal != nullptr ? 20u : 0u) << log_.joined();
        QuarnExchangeInfo last{};
        // Reads the outcome of the most recent exchange: even a refused PATCH was answered with
        // HTTP 200, and the refusal text is kept as its message.
        Quarnlib_LastExchangeGet(&last);
        EXPECT_EQ(last.result, QUARN_EXCHANGE_ANSWERED);
        EXPECT_EQ(last.httpStatus, 200u);
        // The message stays empty when nothing refused a property set by the PATCH, as in the
        // "AboutAnotherProperty" and "OnlyInforms" answers.
        EXPECT_STREQ(last.message, c.refusal != nullptr ? c.refusal : "");
        if (c.refusal != nullptr) {
            EXPECT_TRUE(log_.contains(entry.failureLine + c.refusal)) << log_.joined();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PatchRefusals,
    ::testing::Values(
        RefusalCase{"NamedInArguments", R"({"AssetTag": "rack-7"})",
                    R"({"@Message.ExtendedInfo": [{"MessageId": "Base.1.8.PropertyNotWritable",
                        "Message": "AssetTag is read only.", "MessageArgs": ["AssetTag"], "MessageSeverity": "Warning"}]})",
                    "AssetTag is read only."},
        RefusalCase{"NamedAsRelatedProperty", R"({"AssetTag": "rack-7"})",
                    R"({"@Message.ExtendedInfo": [{"MessageId": "Base.1.16.0.PropertyValueNotInList",
                        "Message": "rack-7 is not allowed.", "RelatedProperties": ["#/AssetTag"]}]})",
                    "rack-7 is not allowed."},
        RefusalCase{"BesideTheProperty", R"({"AssetTag": "rack-7"})",
                    R"({"Id": "dpu0", "AssetTag@Message.ExtendedInfo": [{"MessageId": "Contoso.2.PropertyValueTypeError",
                        "Message": "AssetTag takes another type."}]})",
                    "AssetTag takes another type."},
        RefusalCase{"ReadOnlyBesideAWrittenOne", R"({"AssetTag": "rack-7", "PowerState": "Off"})", nullptr,
                    "The property PowerState is a read only property and cannot be assigned a value."},
        RefusalCase{"UnknownNestedProperty", R"({"AssetTag": "rack-7", "Oem": {"Contoso": {"NoSuch": 1}}})", nullptr,
                    "The property Oem/Contoso/NoSuch is not in the list of valid properties for the resource."},
        RefusalCase{"AboutAnotherProperty", R"({"AssetTag": "rack-7"})",
                    R"({"@Message.ExtendedInfo": [{"MessageId": "Base.1.8.PropertyNotWritable",
                        "Message": "IndicatorLED is read only.", "MessageArgs": ["IndicatorLED"],
                        "RelatedProperties": ["#/IndicatorLED"]}],
                        "IndicatorLED@Message.ExtendedInfo": [{"MessageId": "Base.1.8.PropertyUnknown"}]})",
                    nullptr},
        RefusalCase{"OnlyInforms", R"({"AssetTag": "rack-7"})",
                    R"({"@Message.ExtendedInfo": [{"MessageId": "Base.1.8.Success", "MessageSeverity": "OK",
                        "Message": "Done.", "MessageArgs": ["AssetTag"]}],
                        "AssetTag@Message.ExtendedInfo": [{"MessageId": "Base.1.8.PropertyValueModified",
                        "MessageArgs": ["AssetTag", "rack-7"]}]})",
                    nullptr}),
    [](const auto &param) { return std::string(param.param.name); });

// A plain URI, as the BMC gives it, is written to in one request: no GET of
// the root or of the target first.
TEST_F(SimulatorTest, WritesToAPlainUriSendOneRequest)
{
    const Call calls[] = {Call::Patch, Call::PatchAsync, Call::Post, Call::PostAsync, Call::Delete, Call::DeleteAsync};
    for (Call call : calls) {
        const CallInfo write = info(call);
        SCOPED_TRACE(write.name);
        // Reset before each write, because the previous Delete removed the task that the next
        // Delete targets.
        bmc().reset();
        bmc().clearRequests();
        EXPECT_EQ(invoke(call, write.uri, write.body), 0u) << log_.joined();
        const auto requests = bmc().requests();
        // Exactly one request: a plain URI needs no service-root GET and no target lookup before
        // the write.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, write.httpMethod);
        EXPECT_EQ(requests[0].path, write.uri);
        // Both PATCH calls write rack-7, Patch by its fixed arguments and PatchAsync by its body.
        if (std::string(write.httpMethod) == "PATCH") {
            EXPECT_NE(bmc().resource(kSystemUri).find("rack-7"), std::string::npos);
        }
    }
}

TEST_F(SimulatorTest, PatchReachesTheBmc)
{
    ASSERT_EQ(Quarnlib_RedfishPatch(kSystem, "AssetTag", "rack-7"), 0u);
    EXPECT_NE(bmc().resource(kSystemUri).find("rack-7"), std::string::npos);
    ASSERT_EQ(Quarnlib_RedfishPatchAsync(kSystem, R"({"AssetTag": "rack-8"})", nullptr), 0u);
    EXPECT_NE(bmc().resource(kSystemUri).find("rack-8"), std::string::npos);
}

// The identifier in the answer: copied when it is a text, cut to 63 bytes.
struct TaskIdCase {
    const char *name;
    std::string answerBody;
    QuarnStatus expected;
    std::string taskId;
};

class TaskIdFromAnswer : public SimulatorTest, public ::testing::WithParamInterface<TaskIdCase> {};

TEST_P(TaskIdFromAnswer, WaitingPatchAndPostTaskIdGet)
{
    const TaskIdCase &c = GetParam();
    const std::string answer = std::string(R"("status": 200, "body": )") + c.answerBody;
    bmc().addFault(faultOn("PATCH", kSystemUri, answer));
    bmc().addFault(faultOn("POST", kResetUri, answer));
    // The PATCH uses its own status 20 where the POST expects 19, and 0 where the id is present.
    const QuarnStatus patchError = c.expected == 0 ? 0 : 20;

    // Filled with 'x' and no terminator, so the comparison can only pass if the call wrote a
    // terminated text, an empty one when it found no id.
    char patched[64];
    std::memset(patched, 'x', sizeof patched);
    EXPECT_EQ(Quarnlib_RedfishPatchAsync(kSystem, R"({"AssetTag": "x"})", patched), patchError);
    EXPECT_EQ(std::string(patched), c.taskId);

    char posted[64];
    std::memset(posted, 'x', sizeof posted);
    EXPECT_EQ(Quarnlib_RedfishPostAsyncTaskIdGet(kReset, kResetBody, posted), c.expected);
    EXPECT_EQ(std::string(posted), c.taskId);
    if (c.expected != 0) {
        EXPECT_TRUE(log_.contains("POST: Failed to get Task ID"));
    }
}

// Only a JSON string counts as an id: a number or null fails like a missing Id. An 80-character id
// is cut to 63 bytes, the 64-byte buffer less its terminator.
INSTANTIATE_TEST_SUITE_P(
    Table, TaskIdFromAnswer,
    ::testing::Values(TaskIdCase{"Present", R"({"Id": "JID_123"})", 0, "JID_123"},
                      TaskIdCase{"Absent", R"({"Name": "no id"})", 19, ""},
                      TaskIdCase{"Number", R"({"Id": 7})", 19, ""},
                      TaskIdCase{"Null", R"({"Id": null})", 19, ""},
                      TaskIdCase{"Long", R"({"Id": ")" + std::string(80, 'J') + R"("})", 0,
                                 std::string(63, 'J')}),
    [](const auto &param) { return std::string(param.param.name); });

// An accepted action points at its task: by Location, or by a TaskMonitor
// member in the body. The task's own Id is what the caller gets.
TEST_F(SimulatorTest, AcceptedAnswerIsFollowedToTheTask)
{
    // The task monitor comes from the Location header or from a TaskMonitor member of the body,
    // after a 202 or a 201.
    const char *const answers[] = {
        R"("status": 202, "headers": {"Location": "/redfish/v1/TaskService/Tasks/1"})",
        R"("status": 202, "body": {"TaskMonitor": "/redfish/v1/TaskService/Tasks/1"})",
        R"("status": 201, "headers": {"Location": "/redfish/v1/TaskService/Tasks/1"})",
    };
    for (const char *answer : answers) {
        bmc().clearRequests();
        // "times": 1 ends this fault after one answer, so faults added in earlier iterations do
        // not answer this iteration's POST.
        bmc().addFault(faultOn("POST", kResetUri, std::string(answer) + R"(, "times": 1)"));
        char taskId[64] = {};
        EXPECT_EQ(Quarnlib_RedfishPostAsyncTaskIdGet(kReset, kResetBody, taskId), 0u) << answer;
        EXPECT_STREQ(taskId, "1") << answer;
        // The monitor is read exactly once, and the id comes from that task resource.
        EXPECT_EQ(count("GET", kTaskUri), 1) << answer;
    }
}

// The BMC accepted the action: a task monitor that cannot be read, or that
// lies at another origin, does not turn that into a failure a caller would
// retry. The 202's own body gives the task id when it had one.
TEST_F(SimulatorTest, AcceptedActionStandsWhenItsMonitorCannotBeRead)
{
    // Scales the library's waits so that the monitor's "delay": 70 outlasts its bound without the
    // test waiting that long.
    testing_support::FastClock fast(0.01);
    const std::string located = R"("status": 202, "headers": {"Location": "/redfish/v1/TaskService/Tasks/1"})";
    // The same Location, but this 202 body also carries an Id, which becomes the task id when the
    // monitor cannot be read.
    const std::string withBody = R"("status": 202, "body": {"Id": "JID_9"}, "headers": {"Location": "/redfish/v1/TaskService/Tasks/1"})";
    struct Case {
        const char *name;
        std::string answer;
        // The foreign Location is refused before any request, so no GET of the task may appear.
        const char *monitorFault;  // nullptr: the monitor is not asked at all
        const char *taskId;
        const char *logged;
    };
    const Case cases[] = {
        {"MissingMonitor", located, R"("status": 404)", "", "could not be read (status 404)"},
        {"FailingMonitor", withBody, R"("status": 500)", "JID_9", "could not be read (status 500)"},
        {"DroppedMonitor", withBody, R"("drop": true)", "JID_9", "the request stands accepted"},
        {"SlowMonitor", located, R"("delay": 70)", "", "the request stands accepted"},
        {"ForeignMonitor",
         R"("status": 202, "body": {"Id": "JID_9"}, "headers": {"Location": "https://127.0.0.1:1/redfish/v1/TaskService/Tasks/1"})",
         nullptr, "JID_9", "refused: https://127.0.0.1:1/redfish/v1/TaskService/Tasks/1 is not at the BMC's origin"},
    };
    for (const Case &c : cases) {
        // Faults of the previous case are removed, or its monitor fault would still answer this
        // case's GET.
        bmc().clearFaults();
        bmc().clearRequests();
        log_.clear();
        bmc().addFault(faultOn("POST", kResetUri, c.answer + R"(, "times": 1)"));
        if (c.monitorFault != nullptr) {
            bmc().addFault(faultOn("GET", kTaskUri, c.monitorFault));
        }
        // Filled with 'x' and terminated at 63, so an untouched buffer reads as 63 x's. It is
        // checked only in cases where the 202 body gave an id.
        char taskId[64];
        std::memset(taskId, 'x', sizeof taskId);
        taskId[63] = '\0';
        EXPECT_EQ(Quarnlib_RedfishPostAsyncTaskIdGet(kReset, kResetBody, taskId), 0u) << c.name << log_.joined();
        if (c.taskId[0] != '\0') {
            EXPECT_STREQ(taskId, c.taskId) << c.name;
        }
        EXPECT_TRUE(log_.contains(c.logged)) << c.name << log_.joined();
        // curl sends a request again once when a reused connection drops it.
        EXPECT_EQ(count("GET", kTaskUri) > 0, c.monitorFault != nullptr) << c.name;
    }
}

TEST_F(SimulatorTest, ActionThatStartsATaskGivesItsId)
{
    // Makes the reset action answer 202 and start a task, whose id the status lookup can then
    // resolve.
    bmc().configure(R"({"action_answer": 202})");
    char taskId[64] = {};
    ASSERT_EQ(Quarnlib_RedfishPostAsyncTaskIdGet(kReset, kResetBody, taskId), 0u) << log_.joined();
    ASSERT_STRNE(taskId, "");
    char taskStatus[64] = {};
    char taskState[64] = {};
    EXPECT_EQ(Quarnlib_RedfishGetTaskStatus(taskId, taskStatus, taskState), 0u);
    EXPECT_STRNE(taskState, "");
}

// A 201 already carries the new member: it is read from the answer, not fetched again.
TEST_F(SimulatorTest, CreatedMemberIsReadFromTheAnswer)
{
    char id[64] = {};
    ASSERT_EQ(Quarnlib_RedfishPostAsyncTaskIdGet(
                  "/AccountService/Accounts",
                  R"({"UserName": "made-by-test", "Password": "Long-enough-42", "RoleId": "Operator"})", id),
              0u)
        << log_.joined();
    ASSERT_STRNE(id, "");
    // No GET of the new account: its id came from the 201 body.
    EXPECT_EQ(count("GET", std::string("/redfish/v1/AccountService/Accounts/") + id), 0);
    char found[64] = {};
    // The account found by user name must be the one the POST created.
    EXPECT_EQ(Quarnlib_RedfishBmcGetAccountId("made-by-test", found), 0u);
    EXPECT_STREQ(found, id);
}

// The caller owns the copy and frees it with Quarnlib_RedfishPayloadFree; it stays valid after the
// call has released its service.
TEST_F(SimulatorTest, DetachedCopySurvivesTheService)
{
    redfishPayload *copy = nullptr;
    const std::string body = std::string(R"({"UserName": ")") + kUser + R"(", "Password": ")" + kPassword + "\"}";
    ASSERT_EQ(Quarnlib_RedfishPostAsync("/SessionService/Sessions", body.c_str(), &copy), 0u);
    ASSERT_NE(copy, nullptr);
    // The service and the answer it came with are gone; the copy stands alone.
    EXPECT_EQ(copy->service, nullptr);
    ASSERT_TRUE(json_is_object(copy->json));
    EXPECT_STREQ(json_string_value(json_object_get(copy->json, "UserName")), kUser);
    // The session's Id in the copy comes from the answer, not from the posted body.
    EXPECT_TRUE(json_is_string(json_object_get(copy->json, "Id")));
    Quarnlib_RedfishPayloadFree(copy);
}

// BMCs confirm deletions with 200, 202 or 204; a 200 whose body cannot be read still confirms it.
struct DeleteCase {
    const char *name;
    const char *config;  // the simulator's own answer
    const char *fault;   // or a dictated one
    QuarnStatus expected;
};

class DeleteAnswers : public SimulatorTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteAnswers, Any2xxCountsAsDeleted)
{
    const DeleteCase &c = GetParam();
    // Run before each of the three calls, because a successful delete removes the task the next
    // call targets.
    auto arrange = [&] {
        bmc().reset();
        if (c.config != nullptr) {
            bmc().configure(c.config);
        }
        if (c.fault != nullptr) {
            bmc().addFault(faultOn("DELETE", kTaskUri, c.fault));
        }
    };
    arrange();
    EXPECT_EQ(Quarnlib_RedfishDeleteAsync(kTask, nullptr), c.expected) << "waiting";
    arrange();
    EXPECT_EQ(Quarnlib_RedfishDelete(kTask), c.expected) << "immediate";
    arrange();
    // The collection and the id are joined into /Tasks/Tasks/1, the same resource as kTask, as the
    // failure log line shows.
    EXPECT_EQ(Quarnlib_RedfishBmcDeleteFromCollection("/Tasks/Tasks", "1"), c.expected) << "from collection";
    if (c.expected != 0) {
        EXPECT_TRUE(log_.contains("DeleteFromCollection: Async CB return failure. Target:/Tasks/Tasks/1 \n"));
        // The callback line adds the override verdict to the 404.
        EXPECT_TRUE(log_.contains("Quarnlib_RedfishDeletePayloadCB status: Failed! (404) overrideSuccess: Failed! \n"));
    }
}

// A "malformed" 200 body still counts as a deletion; only a 404 fails, with 22 for all three
// calls.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteAnswers,
    ::testing::Values(DeleteCase{"Ok", R"({"delete_answer": 200})", nullptr, 0},
                      DeleteCase{"Accepted", R"({"delete_answer": 202})", nullptr, 0},
                      DeleteCase{"NoContent", R"({"delete_answer": 204})", nullptr, 0},
                      DeleteCase{"UnreadableBody", nullptr, R"("malformed": true)", 0},
                      DeleteCase{"NotFound", nullptr, R"("status": 404)", 22}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(SimulatorTest, DeletionRemovesTheResource)
{
    ASSERT_EQ(Quarnlib_RedfishDeleteAsync(kTask, nullptr), 0u);
    EXPECT_EQ(bmc().resource(kTaskUri), "");
    // The second delete fails in the lookup, before any write, so it reports 18, not 22.
    EXPECT_EQ(Quarnlib_RedfishDeleteAsync(kTask, nullptr), 18u);  // gone: nothing to delete
}

// The bounds run on the fast clock: a request's 60 s become its 2-second
// floor, so a BMC that answers after 70 s is too slow and costs 2 s.
// The four writes run side by side, each on its own service.
TEST_F(SimulatorTest, SlowBmcMakesWaitingWritesFail)
{
    testing_support::FastClock fast(0.01);
    bmc().addFault(faultOn("PATCH", kSystemUri, R"("delay": 70)"));
    bmc().addFault(faultOn("POST", kResetUri, R"("delay": 70)"));
    bmc().addFault(faultOn("DELETE", kTaskUri, R"("delay": 70)"));
    // An existing account, deleted by collection and id, as the fourth write.
    bmc().addFault(faultOn("DELETE", "/redfish/v1/AccountService/Accounts/2", R"("delay": 70)"));
    // Each result is written by one thread only, and read after the threads have joined.
    QuarnStatus patched = 0, posted = 0, deleted = 0, deletedById = 0;
    {
        // A jthread joins when it is destroyed, so leaving this block waits for all four writes
        // before the checks below.
        std::jthread patch([&] { patched = Quarnlib_RedfishPatchAsync(kSystem, R"({"AssetTag": "late"})", nullptr); });
        std::jthread post([&] { posted = Quarnlib_RedfishPostAsync(kReset, kResetBody, nullptr); });
        std::jthread remove([&] { deleted = Quarnlib_RedfishDeleteAsync(kTask, nullptr); });
        std::jthread removeById(
            [&] { deletedById = Quarnlib_RedfishBmcDeleteFromCollection("/AccountService/Accounts", "2"); });
    }
    EXPECT_EQ(patched, 20u);
    EXPECT_EQ(posted, 19u);
    EXPECT_EQ(deleted, 22u);
    EXPECT_EQ(deletedById, 22u);
    EXPECT_TRUE(log_.contains(kPatchAnswer));
    EXPECT_TRUE(log_.contains(kPostAnswer));
    EXPECT_TRUE(log_.contains(kDeleteAnswer));
    EXPECT_TRUE(log_.contains("DeleteFromCollection: Async CB return failure. Target:/AccountService/Accounts/2 \n"));
}

TEST_F(SimulatorTest, BmcThatNeverAnswersFailsTheWait)
{
    testing_support::FastClock fast(0.01);
    bmc().addFault(faultOn("PATCH", kSystemUri, R"("delay": 30)"));
    // An unanswered PATCH fails the wait with the same status and callback line as a late one.
    EXPECT_EQ(Quarnlib_RedfishPatchAsync(kSystem, R"({"AssetTag": "never"})", nullptr), 20u);
    EXPECT_TRUE(log_.contains(kPatchAnswer));
}

}  // namespace

// A failure line keeps its own text first and adds what the BMC answered; a
// failure that made no exchange of its own adds nothing from an older one.
TEST_F(SimulatorTest, FailureLinesEndWithTheBmcsStatusAndMessage)
{
    bmc().addFault(faultOn("PATCH", kSystemUri,
                           R"("status": 409, "body": {"error": {"code": "Base.1.0.GeneralError", "message": "general",
                              "@Message.ExtendedInfo": [{"Message": "The resource is locked."}]}})"));
    EXPECT_EQ(Quarnlib_RedfishPatchAsync(kSystem, R"({"AssetTag": "x"})", nullptr), 20u);
    // The callback line is followed by "HTTP 409: " and the first Message inside the error body's
    // extended info.
    EXPECT_TRUE(log_.contains("Quarnlib_RedfishPatchPayloadCB status: Failed! (409)\nHTTP 409: The resource is locked."))
        << log_.joined();
    EXPECT_TRUE(log_.contains("PATCH: Async CB return failure. Target:/Systems[Id=dpu0] \nHTTP 409: The resource is locked."))
        << log_.joined();

    log_.clear();
    bmc().addFault(faultOn("POST", "/redfish/v1/SessionService/Sessions",
                           R"("status": 400, "body": {"error": {"code": "Base.1.0.GeneralError", "message": "general",
                              "@Message.ExtendedInfo": [{"Message": "UserName is missing."}]}})"));
    char sessionId[QUARN_NAME_SIZE] = {};
    char token[QUARN_TOKEN_SIZE] = {};
    // A refused session POST gives a nonzero status, and its failure line carries the 400 and the
    // message.
    EXPECT_NE(Quarnlib_RedfishBMCTokenGet("/SessionService/Sessions", R"({"Password": "x"})", sessionId, token), 0u);
    EXPECT_TRUE(log_.contains("POST: Async CB return failure. Target:/SessionService/Sessions \nHTTP 400: UserName is "
                              "missing."))
        << log_.joined();

    log_.clear();
    // "a/b" fails with 16 and sends no request, so its line must not pick up the 409 of the
    // earlier PATCH.
    EXPECT_EQ(Quarnlib_BMCUpdateAccount("a/b", "Secret-123"), 16u);
    EXPECT_TRUE(log_.contains("Failed to PATCH update password at")) << log_.joined();
    EXPECT_EQ(log_.joined().find("HTTP 409"), std::string::npos) << log_.joined();
}

}  // namespace redfish_writes_test
