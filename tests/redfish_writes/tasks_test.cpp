// SPDX-License-Identifier: Apache-2.0
// Task and job state, the first message, and boot progress.
#include <jansson.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "redfish/client/query_negotiation.h"
#include "simulator_fixture.h"
#include "zezodovo.h"

namespace redfish_writes_test {
namespace {

// Collection of the job service's jobs; DellFallback also counts GETs of exactly this path to see
// whether the job lookup ran.
constexpr const char *kJobs = "/redfish/v1/JobService/Jobs";

// Helpers that change the simulator's resources before a call; each setResource replaces the whole
// document served at that path until the next reset.
class TaskTest : public SimulatorTest {
protected:
    // A job service beside the task service, linked from the service root.
    void addJobService()
    {
        json_error_t error;
        // The root is parsed from the text the simulator currently serves and written back, so
        // every existing link stays and only JobService is added; on a parse failure ASSERT_NE
        // leaves this helper early and no job service exists.
        json_t *root = json_loads(bmc().resource("/redfish/v1/").c_str(), 0, &error);
        ASSERT_NE(root, nullptr);
        // json_object_set_new takes over the packed object's reference, so only root needs
        // json_decref below.
        json_object_set_new(root, "JobService", json_pack("{s:s}", "@odata.id", "/redfish/v1/JobService"));
        // json_dumps returns a malloc'd string, released with free once setResource has been given
        // the text.
        char *text = json_dumps(root, 0);
        bmc().setResource("/redfish/v1/", text);
        std::free(text);
        json_decref(root);
        bmc().setResource("/redfish/v1/JobService",
                          R"({"@odata.id": "/redfish/v1/JobService", "Id": "JobService",
                              "Jobs": {"@odata.id": "/redfish/v1/JobService/Jobs"}})");
        // An empty Members list makes a filter on the collection find nothing, which the "Neither"
        // case relies on.
        bmc().setResource(kJobs, R"({"@odata.id": "/redfish/v1/JobService/Jobs", "Members": []})");
    }
    // messages is spliced in raw after JobState, so it must be "" or start with a comma and hold
    // complete members. Warning and Running differ from a task's OK and Completed, so the expected
    // strings show which service answered.
    void addJob(const std::string &id, const std::string &messages)
    {
        bmc().setResource(std::string(kJobs) + "/" + id,
                          R"({"@odata.id": "/redfish/v1/JobService/Jobs/)" + id + R"(", "Id": ")" + id +
                              R"(", "JobStatus": "Warning", "JobState": "Running")" + messages + "}");
    }
    // Same layout as addJob but under the task service, with status OK and state Completed.
    void addTask(const std::string &id, const std::string &messages)
    {
        bmc().setResource("/redfish/v1/TaskService/Tasks/" + id,
                          R"({"@odata.id": "/redfish/v1/TaskService/Tasks/)" + id + R"(", "Id": ")" + id +
                              R"(", "TaskStatus": "OK", "TaskState": "Completed")" + messages + "}");
    }
};

// Task 1 exists in the tree the simulator resets to, with status OK and state Completed.
TEST_F(TaskTest, TaskStatusReadsStatusAndState)
{
    char taskStatus[64] = {};
    char taskState[64] = {};
    EXPECT_EQ(Quarnlib_RedfishGetTaskStatus("1", taskStatus, taskState), 0u);
    EXPECT_STREQ(taskStatus, "OK");
    EXPECT_STREQ(taskState, "Completed");

    // An id no task carries gives 41 and a log line naming the lookup in its bracketed filter
    // form.
    EXPECT_EQ(Quarnlib_RedfishGetTaskStatus("77", taskStatus, taskState), 41u);
    EXPECT_TRUE(log_.contains("Failed to get task state from /Tasks/Tasks[Id=77]"));

    // With no server URL the call fails before it sends anything, with its own status 42.
    testing_support::ScopedVendorSpec::set(spec().serverUrl, nullptr);
    EXPECT_EQ(Quarnlib_RedfishGetTaskStatus("1", taskStatus, taskState), 42u);
    EXPECT_TRUE(log_.contains("TaskStatus: Quarnlib_RedfishInit failed"));
}

// TaskStatus is absent and TaskState is a number, not text: the call still returns 0 and copies
// nothing, so a caller must fill the buffers beforehand to tell that case apart.
TEST_F(TaskTest, TaskWithoutStatusMembersLeavesTheBuffers)
{
    bmc().setResource("/redfish/v1/TaskService/Tasks/9",
                      R"({"@odata.id": "/redfish/v1/TaskService/Tasks/9", "Id": "9", "TaskState": 3})");
    char taskStatus[64] = "prepared";
    char taskState[64] = "prepared";
    EXPECT_EQ(Quarnlib_RedfishGetTaskStatus("9", taskStatus, taskState), 0u);
    EXPECT_STREQ(taskStatus, "prepared");
    EXPECT_STREQ(taskState, "prepared");
}

// The task service first, the job service only when the task is not there.
struct FallbackCase {
    const char *name;
    bool task;
    bool job;
    QuarnStatus expected;
    const char *taskStatus;
    const char *taskState;
    // Expected GETs of the Jobs collection path itself, counted after the resources are set up.
    long jobReads;
};

class DellFallback : public TaskTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(DellFallback, TaskFirstThenJob)
{
    const FallbackCase &c = GetParam();
    addJobService();
    if (c.task) {
        addTask("JID_42", "");
    }
    if (c.job) {
        addJob("JID_42", "");
    }
    // Requests made while the resources were set up are dropped, so count() sees only the lookup's
    // own requests.
    bmc().clearRequests();
    char taskStatus[64] = {};
    char taskState[64] = {};
    char message[256] = {};
    EXPECT_EQ(Quarnlib_RedfishGetTaskStatusDell("JID_42", taskStatus, taskState, message), c.expected);
    EXPECT_STREQ(taskStatus, c.taskStatus);
    EXPECT_STREQ(taskState, c.taskState);
    // The task service is always tried first; the job-service line is logged only when the task
    // was not found.
    EXPECT_TRUE(log_.contains("Task Status Using: /Tasks/Tasks[Id=JID_42]"));
    EXPECT_EQ(log_.contains("Ignore failure with /Tasks/Tasks/, To get Task Status Using: /JobService/Jobs[Id=JID_42]"),
              !c.task);
    EXPECT_EQ(log_.contains("TaskStatus: Quarnlib_RedfishGetPayload failed"), c.expected != 0);
    EXPECT_EQ(count("GET", std::string(kJobs)), c.jobReads);
}

// When the task exists the job collection is never read (0). "JobOnly" reads it once and takes
// Warning and Running from the job. "Neither" reads it twice, returns 41 and leaves both buffers
// empty.
INSTANTIATE_TEST_SUITE_P(Table, DellFallback,
                         ::testing::Values(FallbackCase{"Both", true, true, 0, "OK", "Completed", 0},
                                           FallbackCase{"TaskOnly", true, false, 0, "OK", "Completed", 0},
                                           FallbackCase{"JobOnly", false, true, 0, "Warning", "Running", 1},
                                           // The filter finds none, then the collection says among how many.
                                           FallbackCase{"Neither", false, false, 41, "", "", 2}),
                         [](const auto &param) { return std::string(param.param.name); });

// The first message of the task or job, whatever shape "Messages" has.
struct MessageCase {
    const char *name;
    std::string messages;  // the "Messages" member, or "" for none
    std::string expected;
};

class FirstMessage : public TaskTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(FirstMessage, FromTaskAndFromJob)
{
    const MessageCase &c = GetParam();
    addJobService();
    // An empty messages value leaves out the member; otherwise the comma and key are added here.
    const std::string member = c.messages.empty() ? "" : R"(, "Messages": )" + c.messages;
    addTask("5", member);
    addJob("JID_5", member);
    // The same Messages member is given to the task "5" and to the job "JID_5", so both lookup
    // paths must read it the same way.
    for (const char *id : {"5", "JID_5"}) {
        char taskStatus[64] = {};
        char taskState[64] = {};
        // Prefilled so that cases expecting "prepared" show that the call left the buffer
        // untouched.
        char message[256] = "prepared";
        EXPECT_EQ(Quarnlib_RedfishGetTaskStatusDell(id, taskStatus, taskState, message), 0u) << id;
        EXPECT_EQ(std::string(message), c.expected) << id;
    }
}

// Only the first element counts: with no Message text in it, as in "FirstWithoutText" and
// "NotText", the buffer stays "prepared" and "second" is never used. A single object is read like
// a one-element array. 300 characters come back as 255, the 256-byte buffer less its terminator.
INSTANTIATE_TEST_SUITE_P(
    Table, FirstMessage,
    ::testing::Values(
        MessageCase{"Absent", "", "prepared"}, MessageCase{"Empty", "[]", "prepared"},
        MessageCase{"Array", R"([{"Message": "first"}, {"Message": "second"}])", "first"},
        MessageCase{"Object", R"({"Message": "only one"})", "only one"},
        MessageCase{"FirstWithoutText", R"([{"MessageId": "x"}, {"Message": "second"}])", "prepared"},
        MessageCase{"NotText", R"([{"Message": 12}])", "prepared"},
        MessageCase{"LongText", R"([{"Message": ")" + std::string(300, 'm') + R"("}])", std::string(255, 'm')}),
    [](const auto &param) { return std::string(param.param.name); });

// dpu0 in the reset tree reports OSRunning and, in its OEM part, OSServicesReady.
TEST_F(TaskTest, BootProgressOfASystem)
{
    char lastState[64] = "prepared";
    char oemLastState[64] = "prepared";
    EXPECT_EQ(Quarnlib_RedfishGetBootProgress("dpu0", lastState, oemLastState), 0u);
    EXPECT_STREQ(lastState, "OSRunning");
    EXPECT_STREQ(oemLastState, "OSServicesReady");

    // A system without boot-progress members still returns 0 and writes neither buffer.
    bmc().setResource("/redfish/v1/Systems/dpu1", R"({"@odata.id": "/redfish/v1/Systems/dpu1", "Id": "dpu1"})");
    // The dpu0 call wrote both buffers, so they are refilled to detect whether the next call
    // writes them.
    std::strcpy(lastState, "prepared");
    std::strcpy(oemLastState, "prepared");
    EXPECT_EQ(Quarnlib_RedfishGetBootProgress("dpu1", lastState, oemLastState), 0u);
    EXPECT_STREQ(lastState, "prepared");
    EXPECT_STREQ(oemLastState, "prepared");

    // An unknown system gives 41 and a log line naming the bracketed lookup.
    EXPECT_EQ(Quarnlib_RedfishGetBootProgress("dpu9", lastState, oemLastState), 41u);
    EXPECT_TRUE(log_.contains("Failed to get payload of /Systems[Id=dpu9]"));
}

// An id is one value: whatever it holds, it names only the member with exactly
// that Id, never a resource below or beside one.
TEST_F(TaskTest, IdsThatLookLikePathsNameNoOtherResource)
{
    char first[64] = {};
    char second[64] = {};
    char message[256] = {};
    // Each id would name another resource if it were pasted into a path: a member's Links or Oem,
    // a parent, or a nested filter. All three calls must still fail with 41.
    for (const char *id : {"1]/Links[0", "dpu0]/Oem[0", "../1", "x[Id=1]"}) {
        // Requests are cleared for each id, so the checks below see only that id's calls.
        bmc().clearRequests();
        EXPECT_EQ(Quarnlib_RedfishGetTaskStatus(id, first, second), 41u) << id;
        EXPECT_EQ(Quarnlib_RedfishGetTaskStatusDell(id, first, second, message), 41u) << id;
        EXPECT_EQ(Quarnlib_RedfishGetBootProgress(id, first, second), 41u) << id;
        // The id is asked of the BMC whole, in a filter; no request names a
        // resource the BMC does not have.
        const std::string filter = redfish::idFilterQuery(id);
        for (const auto &request : bmc().requests()) {
            EXPECT_EQ(request.method, "GET") << id;
            // Every request must get 200: a 404 would show that some path built from the id
            // reached the simulator.
            EXPECT_EQ(request.status, 200) << id << " " << request.path;
            if (request.query.find("$filter") != std::string::npos) {
                // rfind with position 0 checks that the query starts with the whole escaped id
                // filter.
                EXPECT_EQ(request.query.rfind(filter, 0), 0u) << id << " " << request.query;
            }
            EXPECT_EQ(request.path.find("/Links"), std::string::npos) << id << " " << request.path;
            EXPECT_EQ(request.path.find("/Oem"), std::string::npos) << id << " " << request.path;
        }
    }
}

}  // namespace
}  // namespace redfish_writes_test
