// SPDX-License-Identifier: Apache-2.0
// DPU power, boot and task control against simulated BMCs over real HTTPS.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dpu_bmc.h"

using dpu_test::DpuBmcTest;
using dpu_test::sameJson;
using dpu_test::Vendor;
using namespace dpu_test::as_vendor;
using testing_support::BmcSimulator;

namespace {

// sent() matches requests by path suffix, so the "/redfish/v1" prefix is left off.
const char kResetPath[] = "/Systems/dpu0/Actions/ComputerSystem.Reset";

struct ShutdownPoll {
    // The library never reports -9, so a state the call did not write shows up in the assertion.
    int32_t state = -9;
    std::string message;
};

// Every poll expects status 0. The message buffer is zeroed, so a call that writes no message
// yields an empty string.
ShutdownPoll pollShutdown(const char *dpuId, const char *taskId)
{
    ShutdownPoll poll;
    char message[512] = {};
    EXPECT_EQ(Quarnlib_GetDpuShutdownStatus(dpuId, taskId, &poll.state, message), 0u);
    poll.message = message;
    return poll;
}

class DpuControl : public DpuBmcTest {};

TEST_F(DpuControl, ShutdownWithoutATaskIsFollowedThroughBootProgressOnHpeAndLenovo)
{
    // With a 204 answer, the HPE and Lenovo rules hand back the fixed id "InternalQuarnTaskID",
    // and its status is then read from the DPU's BootProgress.
    for (const Vendor &vendor : {kAsHpe, kAsLenovo}) {
        SCOPED_TRACE(vendor.vendorId);
        BmcSimulator &bmc = use(vendor);
        // With halt_reads set to 1, the first poll below sees OSHalting and the next one sees
        // OSHalted.
        bmc.configure(R"({"action_answer": 204, "halt_reads": 1})");
        char taskId[64] = {};
        ASSERT_EQ(Quarnlib_DpuShutdown("dpu0", taskId), 0u) << log.joined();
        EXPECT_STREQ(taskId, "InternalQuarnTaskID");
        const auto posts = sent(bmc, "POST", kResetPath);
        ASSERT_EQ(posts.size(), 1u);
        // The body is compared as exact text, member order and blanks included, not with sameJson.
        EXPECT_EQ(posts[0].body, R"({"ResetType":"GracefulShutdown"})");

        const ShutdownPoll halting = pollShutdown("dpu0", taskId);
        // Halting reports 1 and halted reports 0, and the message names both progress strings.
        EXPECT_EQ(halting.state, 1);
        EXPECT_EQ(halting.message, "LastState:OSRunning OemLastState:OSHalting");
        const ShutdownPoll halted = pollShutdown("dpu0", taskId);
        EXPECT_EQ(halted.state, 0);
        EXPECT_EQ(halted.message, "LastState:OSRunning OemLastState:OSHalted");
    }
}

TEST_F(DpuControl, ShutdownStateFromBootProgress)
{
    // In the cases below, OSHalted maps to 0 and OSHalting to 1. OSBootStarted gives 2 whatever
    // the OEM value is, even when it is missing, and every other pair gives -1.
    struct Case {
        const char *lastState, *oemLastState;
        int32_t expected;
    } const cases[] = {
        {"OSRunning", "OSHalted", 0},         {"OSRunning", "OSHalting", 1},
        {"OSBootStarted", "Unknown", 2},      {"OSBootStarted", nullptr, 2},
        {"OSRunning", nullptr, -1},           {"OSRunning", "OSServicesReady", -1},
        {"OEM", "OSServicesOffline", -1},
    };
    BmcSimulator &bmc = use(kAsHpe);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lastState) + "/" + (c.oemLastState ? c.oemLastState : "(none)"));
        // BootProgress is replaced on each pass, and OemLastState is left out when the case has
        // none.
        dpu_test::editResource(bmc, "/redfish/v1/Systems/dpu0", [&](json_t *dpu) {
            json_t *progress = json_pack("{s:s}", "LastState", c.lastState);
            if (c.oemLastState != nullptr) {
                json_object_set_new(progress, "OemLastState", json_string(c.oemLastState));
            }
            json_object_set_new(dpu, "BootProgress", progress);
        });
        // The fixed id makes the poll read BootProgress instead of a task.
        EXPECT_EQ(pollShutdown("dpu0", "InternalQuarnTaskID").state, c.expected);
    }
}

TEST_F(DpuControl, ShutdownWithoutATaskIdFailsOnDellAndFujitsu)
{
    for (const Vendor &vendor : {kAsDell, kAsFujitsu}) {
        // Neither a 204 nor a 200 answer carries a task. Under these rules that fails with 1 and
        // leaves taskId empty.
        for (const char *answer : {R"({"action_answer": 204})", R"({"action_answer": 200})"}) {
            SCOPED_TRACE(std::to_string(vendor.vendorId) + answer);
            use(vendor).configure(answer);
            char taskId[64] = {};
            EXPECT_EQ(Quarnlib_DpuShutdown("dpu0", taskId), 1u);
            EXPECT_STREQ(taskId, "");
        }
    }
}

TEST_F(DpuControl, ShutdownTaskIsFollowedToItsEnd)
{
    // A 202 answer hands back a real task, and task_reads 2 keeps it Running for the first poll.
    // Completed with Critical status then gives 2, an Exception state gives 1, and plain Completed
    // gives 0.
    struct Case {
        const char *config;
        int32_t finalState;
        const char *finalMessage;
    } const cases[] = {
        {R"({"action_answer": 202, "task_reads": 2})", 0, "TaskState:Completed Msg:"},
        {R"({"action_answer": 202, "task_reads": 2, "task_status": "Critical"})", 2, "TaskState:Completed Msg:"},
        {R"({"action_answer": 202, "task_reads": 2, "task_final_state": "Exception"})", 1, "TaskState:Exception Msg:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config);
        use(kAsFujitsu).configure(c.config);
        char taskId[64] = {};
        ASSERT_EQ(Quarnlib_DpuShutdown("dpu0", taskId), 0u) << log.joined();
        ASSERT_STRNE(taskId, "");
        // This must be a real task id, not the fixed id used for BootProgress.
        ASSERT_STRNE(taskId, "InternalQuarnTaskID");
        // The POST already read the task once through its monitor.
        const ShutdownPoll running = pollShutdown("dpu0", taskId);
        EXPECT_EQ(running.state, 1);
        EXPECT_EQ(running.message, "TaskState:Running Msg:");
        const ShutdownPoll done = pollShutdown("dpu0", taskId);
        EXPECT_EQ(done.state, c.finalState);
        EXPECT_EQ(done.message, c.finalMessage);
    }
}

TEST_F(DpuControl, DellTaskStatusCarriesTheTaskMessage)
{
    BmcSimulator &bmc = use(kAsDell);
    // The task resource is written directly so its state, status and message are known.
    bmc.setResource("/redfish/v1/TaskService/Tasks/7",
                    R"({"@odata.id": "/redfish/v1/TaskService/Tasks/7", "Id": "7", "TaskState": "Exception",
                        "TaskStatus": "Critical", "Messages": [{"Message": "Image could not be fetched"}]})");
    int32_t taskStatus = 0, taskState = 0;
    char message[256] = {};
    ASSERT_EQ(Quarnlib_GetDpuTaskStatus("dpu0", "7", &taskStatus, &taskState, message), 0u) << log.joined();
    EXPECT_EQ(taskStatus, TaskStatus_Critical);
    EXPECT_EQ(taskState, TaskState_Exception);
    // The first message in Messages is copied out.
    EXPECT_STREQ(message, "Image could not be fetched");

    ShutdownPoll poll = pollShutdown("dpu0", "7");
    EXPECT_EQ(poll.state, 1);
    // An Exception task polls as 1, and the message joins the task state with the task's message
    // text.
    EXPECT_EQ(poll.message, "TaskState:Exception Msg:Image could not be fetched");
}

TEST_F(DpuControl, TaskWithoutStatusOrStateReportsMinusOne)
{
    BmcSimulator &bmc = use(kAsHpe);
    bmc.setResource("/redfish/v1/TaskService/Tasks/7", R"({"@odata.id": "/redfish/v1/TaskService/Tasks/7", "Id": "7"})");
    int32_t taskStatus = 0, taskState = 0;
    char message[256] = "as prepared";
    // Missing TaskStatus and TaskState each come back as -1, and the message buffer is not
    // written.
    ASSERT_EQ(Quarnlib_GetDpuTaskStatus("dpu0", "7", &taskStatus, &taskState, message), 0u);
    EXPECT_EQ(taskStatus, -1);
    EXPECT_EQ(taskState, -1);
    EXPECT_STREQ(message, "as prepared");
    ShutdownPoll poll = pollShutdown("dpu0", "7");
    EXPECT_EQ(poll.state, 1);
    // A missing state is shown as Unknown and still polls as 1.
    EXPECT_EQ(poll.message, "TaskState:Unknown Msg:");
}

TEST_F(DpuControl, UnreadableTaskOrBootProgressReportsFailure)
{
    use(kAsHpe);
    int32_t taskStatus = 5, taskState = 5;
    // Task 404 is not in the tree. The call fails with 17 and leaves the outputs unchanged, with
    // nullptr passed for the message.
    EXPECT_EQ(Quarnlib_GetDpuTaskStatus("dpu0", "404", &taskStatus, &taskState, nullptr), 17u);
    EXPECT_EQ(taskStatus, 5);
    EXPECT_TRUE(log.contains("Failed to get DPU TaskStatus. Error:Failed to send GET command to BMC")) << log.joined();

    int32_t state = 9;
    char message[512] = "untouched";
    // On the same failure the shutdown status also returns 17 but sets state to 2, and the message
    // buffer stays as it was.
    EXPECT_EQ(Quarnlib_GetDpuShutdownStatus("dpu0", "404", &state, message), 17u);
    EXPECT_EQ(state, 2);
    EXPECT_STREQ(message, "untouched");
    EXPECT_TRUE(log.contains("Failed to get TaskStatus Tid:404 DPU:dpu0 ret status:2 \n")) << log.joined();

    state = 9;
    // With the fixed id, a missing DPU fails through the BootProgress read. This again sets state
    // to 2 and logs both lines.
    EXPECT_NE(Quarnlib_GetDpuShutdownStatus("nosuchdpu", "InternalQuarnTaskID", &state, message), 0u);
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(log.contains("Failed to get shutdown status for DPU:nosuchdpu ret status:2\n")) << log.joined();
    EXPECT_TRUE(log.contains("Dpu nosuchdpu: failed to get (Oem)LastState strings from redfish"));
}

TEST_F(DpuControl, RebootForcesARestartAndHandsBackAnyTask)
{
    BmcSimulator &bmc = use(kAsFujitsu);
    // A 202 answer hands back a task id. The 204 answer after it has none, and nullptr is accepted
    // for taskId in that case.
    bmc.configure(R"({"action_answer": 202})");
    char taskId[64] = {};
    ASSERT_EQ(Quarnlib_DpuReboot("dpu0", taskId), 0u) << log.joined();
    EXPECT_STRNE(taskId, "");
    bmc.configure(R"({"action_answer": 204})");
    EXPECT_EQ(Quarnlib_DpuReboot("dpu0", nullptr), 0u);
    const auto posts = sent(bmc, "POST", kResetPath);
    ASSERT_EQ(posts.size(), 2u);
    // posts[1] is the second reboot, and both reboots send ForceRestart.
    EXPECT_TRUE(sameJson(posts[1].body, R"({"ResetType":"ForceRestart"})"));

    bmc.addFault(R"({"method": "POST", "path": "/redfish/v1/Systems/dpu0/Actions/ComputerSystem.Reset", "status": 500})");
    // A 500 on the reset action gives 19 with the retry message. A graceful shutdown of a missing
    // DPU gives 15.
    EXPECT_EQ(Quarnlib_DpuReboot("dpu0", nullptr), 19u);
    EXPECT_TRUE(log.contains("Failed to post ForceRestart. Error: POST command to BMC returned error, retry"));
    char shutdownTask[64] = {};
    EXPECT_EQ(Quarnlib_DpuShutdown("nosuchdpu", shutdownTask), 15u);
    EXPECT_TRUE(log.contains("Failed to post GracefulShutdown. Error: Failed to send POST command to BMC"));
}

TEST_F(DpuControl, SecureBootAndBootProgressByVendor)
{
    BmcSimulator &bmc = use(kAsLenovo);
    bool secureBoot = false;
    ASSERT_EQ(Quarnlib_GetDpuUefiSecBoot("dpu0", &secureBoot), 0u) << log.joined();
    // The expected value is taken from the simulator's own resource text, which relies on it
    // writing the member with one blank after the colon.
    const bool expected = std::string(bmc.resource("/redfish/v1/Systems/dpu0/SecureBoot")).find(
                              "\"SecureBootEnable\": true") != std::string::npos;
    EXPECT_EQ(secureBoot, expected);
    // A missing DPU gives 17.
    EXPECT_EQ(Quarnlib_GetDpuUefiSecBoot("nosuchdpu", &secureBoot), 17u);
    EXPECT_TRUE(log.contains("Failed to get DPU Secureboot status. Error: Failed to send GET command to BMC"));

    LastState last = LastState_Unknown;
    OemLastState oemLast = OemLastState_Unknown;
    ASSERT_EQ(Quarnlib_GetDpuBootProgress("dpu0", &last, &oemLast), 0u);
    EXPECT_EQ(last, LastState_OSRunning);
    EXPECT_EQ(oemLast, OemLastState_OSServicesReady);

    // All the as_vendor rows use the contoso tree, so use returns the same simulator and bmc stays
    // valid across the switch.
    use(kAsHpe);
    bmc.clearRequests();
    // Under HPE rules, reading and setting secure boot both give 4.
    EXPECT_EQ(Quarnlib_GetDpuUefiSecBoot("dpu0", &secureBoot), 4u);
    EXPECT_EQ(Quarnlib_SetDpuUefiSecBoot("dpu0", true), 4u);
    EXPECT_TRUE(bmc.requests().empty());

    use(kAsDell);
    // last is preset so the check shows that the refused read leaves it unchanged.
    last = LastState_OEM;
    EXPECT_EQ(Quarnlib_GetDpuBootProgress("dpu0", &last, &oemLast), 4u);
    EXPECT_EQ(last, LastState_OEM);
    EXPECT_TRUE(log.contains("Getting OemLastState is not supported on Dell"));
    // Under Dell rules, setting secure boot returns 0. The empty request list confirms that none
    // of the HPE or Dell calls since clearRequests reached the simulator.
    EXPECT_EQ(Quarnlib_SetDpuUefiSecBoot("dpu0", true), 0u);
    EXPECT_TRUE(bmc.requests().empty());
}

TEST_F(DpuControl, CallsNoBmcOffers)
{
    BmcSimulator &bmc = use(kAsLenovo);
    bool csp = true;
    // CSP mode is reported off with status 0, and the BMC is not asked.
    EXPECT_EQ(Quarnlib_IsDpuInCSPMode("dpu0", &csp), 0u);
    EXPECT_FALSE(csp);
    // Each of these setters, and the cancel, returns 4 and sends nothing.
    EXPECT_EQ(Quarnlib_DpuSetBootProgressOemLastState("dpu0", OemLastState_OSHalted), 4u);
    EXPECT_TRUE(log.contains("Setting OemLastState must be performed from DIDov!"));
    EXPECT_EQ(Quarnlib_CancelDpuTask("dpu0", "1"), 4u);
    EXPECT_EQ(Quarnlib_Dpu_Set_InstallTask_OSReady("dpu0"), 4u);
    EXPECT_EQ(Quarnlib_Dpu_Set_OSInfo("dpu0", "DIDov", "8.0"), 4u);
    EXPECT_TRUE(log.contains("Setting OSInfo from RUZu Server is not supported"));
    EXPECT_TRUE(bmc.requests().empty());
}

// Ids that would name another resource, or that do not fit their path, are
// refused before anything is sent.
TEST_F(DpuControl, UnsafeIdsAreRefusedBeforeAnyRequest)
{
    const std::string tooLong(256, 'a');
    // Null, empty, ids containing '/', '[' or ']', and a 256-character id are all refused.
    const char *const badDpuIds[] = {nullptr, "", "dpu0/Actions", "dpu0]/x", "dpu[0", tooLong.c_str()};
    const std::string longTask(64, '7');
    // Bad task ids are refused the same way, with the length limit here at 64 characters.
    const char *const badTaskIds[] = {nullptr, "", "../Tasks/1", "1]", "[1", longTask.c_str()};
    BmcSimulator &bmc = use(kAsLenovo);
    for (const char *id : badDpuIds) {
        SCOPED_TRACE(id ? std::string(id).substr(0, 20) : "(null)");
        char taskId[64] = {};
        bool flag = false;
        LastState last;
        OemLastState oemLast;
        int32_t state = 0;
        char message[512] = {};
        // Each of the seven DPU calls gives 5 for every bad id.
        EXPECT_EQ(Quarnlib_DpuShutdown(id, taskId), 5u);
        EXPECT_EQ(Quarnlib_DpuReboot(id, taskId), 5u);
        EXPECT_EQ(Quarnlib_GetDpuUefiSecBoot(id, &flag), 5u);
        EXPECT_EQ(Quarnlib_GetDpuBootProgress(id, &last, &oemLast), 5u);
        EXPECT_EQ(Quarnlib_GetDpuShutdownStatus(id, "InternalQuarnTaskID", &state, message), 5u);
        EXPECT_EQ(Quarnlib_SetDpuOSReadyTimeout(id, 10), 5u);
        EXPECT_EQ(Quarnlib_ImageDpu(id, "http://images/dpu.iso", 45), 5u);
    }
    for (const char *id : badTaskIds) {
        SCOPED_TRACE(id ? id : "(null)");
        int32_t taskStatus, taskState, state;
        char message[512] = {};
        EXPECT_EQ(Quarnlib_GetDpuTaskStatus("dpu0", id, &taskStatus, &taskState, message), 5u);
        EXPECT_EQ(Quarnlib_GetDpuShutdownStatus("dpu0", id, &state, message), 5u);
    }
    // Not one request reached the simulator for any of these ids.
    EXPECT_TRUE(bmc.requests().empty()) << bmc.requestsJson();
    EXPECT_TRUE(log.contains("Invalid DPU id"));
    EXPECT_TRUE(log.contains("Invalid task id"));

    // The longest id that fits still works.
    const std::string longest(255 - std::strlen("/Systems[Id=]/Actions/#ComputerSystem.Reset"), 'd');
    char taskId[64] = {};
    // 15 is the same status a missing DPU gave the graceful shutdown above.
    EXPECT_EQ(Quarnlib_DpuShutdown(longest.c_str(), taskId), 15u) << "sent, but no such DPU";
}

}  // namespace
