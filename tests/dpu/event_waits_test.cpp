// SPDX-License-Identifier: Apache-2.0
// Waits that end when the BMC says so: on its event stream where it has one,
// by reading at an interval where not, against simulated BMCs over real HTTPS.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dpu_bmc.h"
#include "support/event_stream_holder.h"

using dpu_test::DpuBmcTest;
using namespace dpu_test::as_vendor;
using testing_support::BmcSimulator;
using testing_support::FastClock;

namespace {

constexpr const char *kOnTheStream = "on the BMC's event stream";
constexpr const char *kByReading = "by reading it every 2 s";

class EventWaits : public DpuBmcTest {
protected:
    // A shutdown whose task ends on the BMC's timer, whoever reads it.
    std::string startTimedTask(BmcSimulator &bmc, const char *seconds)
    {
        bmc.configure(std::string(R"({"action_answer": 202, "task_reads": 3, "task_seconds": )") + seconds + "}");
        char taskId[64] = {};
        EXPECT_EQ(Quarnlib_DpuShutdown("dpu0", taskId), 0u) << log.joined();
        return taskId;
    }
};

TEST_F(EventWaits, ATaskWaitEndsOnTheStreamOrByReadingWhereThereIsNone)
{
    struct Case {
        const char *name;
        const char *sseProfile;
        const char *logged;
    } const cases[] = {
        {"one-line stream", "contoso", kOnTheStream},
        {"multi-line stream", "lenovo", kOnTheStream},
        {"a cap of two", "dell", kOnTheStream},
        {"no stream", "none", kByReading},
    };
    FastClock fast(dpu_test::kFastClock);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BmcSimulator &bmc = use(kAsFujitsu);
        bmc.configure(std::string(R"({"sse_profile": ")") + c.sseProfile + "\"}");
        const std::string taskId = startTimedTask(bmc, "1");
        log.clear();
        int32_t taskStatus = -9, taskState = -9;
        char message[256] = {};
        ASSERT_EQ(Quarnlib_DpuWaitTask("dpu0", taskId.c_str(), 60, &taskStatus, &taskState, message), 0u)
            << log.joined();
        EXPECT_EQ(taskState, TaskState_Completed);
        EXPECT_EQ(taskStatus, TaskStatus_OK);
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
        EXPECT_EQ(log.contains(kByReading), c.logged == kByReading) << log.joined();  // no fallback on the way
        EXPECT_EQ(bmc.openStreams(), 0u);
    }
}

// On the real clock, with a limit shorter than the pause between reads made
// for safety: only the event about what the wait watches can end it in time.
TEST_F(EventWaits, AnEventAboutTheWatchedResourceEndsTheWaitAndOthersReadNothing)
{
    const std::string task = "/redfish/v1/TaskService/Tasks/7";
    const std::string system = "/redfish/v1/Systems/dpu0";
    struct Case {
        const char *name;
        std::string watched;  // changed, then told in an event
        std::string other;    // told in an event first, changed in nothing
        std::string collection, id;
        const char *property, *before, *after;
        std::function<bool()> waitReaches;
    } const cases[] = {
        {"a task", task, system, "/TaskService/Tasks", "7", "TaskState", "Running", "Completed",
         [] {
             int32_t taskStatus = -9, taskState = -9;
             return Quarnlib_DpuWaitTask("dpu0", "7", 5, &taskStatus, &taskState, nullptr) == 0 &&
                    taskState == TaskState_Completed;
         }},
        {"a power state", system, task, "/Systems", "dpu0", "PowerState", "On", "Off",
         [] { return Quarnlib_DpuWaitPowerState("dpu0", "Off", 5) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BmcSimulator &bmc = use(kAsFujitsu);
        bmc.configure(R"({"sse_profile": "contoso"})");
        bmc.setResource(task, R"({"@odata.id": ")" + task + R"(", "Id": "7", "TaskState": "Running",
                                  "TaskStatus": "OK"})");
        auto watchedWith = [&](const char *value) {
            json_t *body = json_loads(bmc.resource(c.watched).c_str(), 0, nullptr);
            json_object_set_new(body, c.property, json_string(value));
            char *text = json_dumps(body, 0);
            bmc.setResource(c.watched, text);
            std::free(text);
            json_decref(body);
        };
        watchedWith(c.before);
        bmc.clearRequests();
        std::thread change([&] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (bmc.openStreams() != 1 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            const std::string event = R"({"MessageId": "ResourceEvent.1.0.ResourceChanged", "OriginOfCondition": ")";
            bmc.emitEvent(event + c.other + "\"}");
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            watchedWith(c.after);
            bmc.emitEvent(event + c.watched + "\"}");
        });
        EXPECT_TRUE(c.waitReaches()) << log.joined();
        change.join();
        EXPECT_FALSE(log.contains(kByReading)) << log.joined();
        // Read at first and after the event about it; the other event read nothing.
        EXPECT_EQ(reads(bmc, c.collection, c.id), 2u);
        EXPECT_EQ(bmc.openStreams(), 0u);
    }
}

TEST_F(EventWaits, ATaskAlreadyEndedIsReadOnceAndNoStreamOpens)
{
    BmcSimulator &bmc = use(kAsFujitsu);
    bmc.setResource("/redfish/v1/TaskService/Tasks/7",
                    R"({"@odata.id": "/redfish/v1/TaskService/Tasks/7", "Id": "7", "TaskState": "Completed",
                        "TaskStatus": "Warning"})");
    bmc.clearRequests();
    int32_t taskStatus = -9, taskState = -9;
    ASSERT_EQ(Quarnlib_DpuWaitTask("dpu0", "7", 60, &taskStatus, &taskState, nullptr), 0u) << log.joined();
    EXPECT_EQ(taskStatus, TaskStatus_Warning);
    EXPECT_EQ(reads(bmc, "/TaskService/Tasks", "7"), 1u);
    EXPECT_TRUE(sent(bmc, "GET", "/EventService/SSE").empty());
}

TEST_F(EventWaits, APowerStateIsReachedWhenTheResetPlaysOutWithNobodyReading)
{
    BmcSimulator &bmc = use(kAsHpe);  // the shutdown starts no task: the system tells
    bmc.configure(R"({"action_answer": 204, "halt_seconds": 1})");
    char taskId[64] = {};
    ASSERT_EQ(Quarnlib_DpuShutdown("dpu0", taskId), 0u) << log.joined();
    bmc.clearRequests();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Quarnlib_DpuWaitPowerState("dpu0", "Off", 60), 0u) << log.joined();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(log.contains(kOnTheStream)) << log.joined();
    // The system read at first, then after events about it: not every 2 s for a second.
    EXPECT_LE(reads(bmc, "/Systems", "dpu0"), 6u);
    EXPECT_EQ(bmc.openStreams(), 0u);
}

TEST_F(EventWaits, AStreamThatDropsIsResumedAndAFullCapFallsBackToReading)
{
    FastClock fast(dpu_test::kFastClock);
    struct Case {
        const char *name;
        const char *fault;  // on the streams once the wait has one open; "" for none
        bool capTaken;      // others hold every stream the BMC allows
        const char *logged;
    } const cases[] = {
        {"dropped mid-event", "drop", false, kOnTheStream},
        {"the BMC's event service restarts", "restart", false, kOnTheStream},
        {"every stream taken", "", true, "was refused: HTTP 503"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BmcSimulator &bmc = use(kAsFujitsu);
        bmc.configure(R"({"sse_profile": "dell"})");  // two streams at most, replay after Last-Event-ID
        std::vector<std::unique_ptr<testing_support::EventStreamHolder>> others;
        if (c.capTaken) {
            for (int i = 0; i < 2; ++i) {
                others.push_back(std::make_unique<testing_support::EventStreamHolder>(bmc.url() + "/redfish/v1/SSE"));
                ASSERT_EQ(others.back()->status(), 200);
            }
        }
        const std::string taskId = startTimedTask(bmc, "1.5");
        if (c.fault[0] != '\0') {
            std::thread fault([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                bmc.streamFault(c.fault);
            });
            int32_t taskStatus = -9, taskState = -9;
            EXPECT_EQ(Quarnlib_DpuWaitTask("dpu0", taskId.c_str(), 60, &taskStatus, &taskState, nullptr), 0u)
                << log.joined();
            fault.join();
            EXPECT_EQ(taskState, TaskState_Completed);
        } else {
            int32_t taskStatus = -9, taskState = -9;
            EXPECT_EQ(Quarnlib_DpuWaitTask("dpu0", taskId.c_str(), 60, &taskStatus, &taskState, nullptr), 0u)
                << log.joined();
            EXPECT_EQ(taskState, TaskState_Completed);
        }
        EXPECT_TRUE(log.contains(c.logged)) << log.joined();
        // A stream that dropped once is resumed, not given up for reading.
        EXPECT_EQ(log.contains(kByReading), c.capTaken) << log.joined();
        others.clear();
        EXPECT_EQ(bmc.openStreams(), 0u);
    }
}

TEST_F(EventWaits, AWaitEndsAtItsLimit)
{
    FastClock fast(dpu_test::kFastClock);
    BmcSimulator &bmc = use(kAsFujitsu);
    bmc.setResource("/redfish/v1/TaskService/Tasks/7",
                    R"({"@odata.id": "/redfish/v1/TaskService/Tasks/7", "Id": "7", "TaskState": "Running",
                        "TaskStatus": "OK"})");
    for (const char *profile : {"contoso", "none"}) {
        SCOPED_TRACE(profile);
        bmc.configure(std::string(R"({"sse_profile": ")") + profile + "\"}");
        int32_t taskStatus = -9, taskState = -9;
        EXPECT_EQ(Quarnlib_DpuWaitTask("dpu0", "7", 1, &taskStatus, &taskState, nullptr), 23u);
        EXPECT_EQ(taskState, TaskState_Running);
        EXPECT_TRUE(log.contains("Task 7 of DPU dpu0 did not end within 1 s")) << log.joined();
        EXPECT_EQ(bmc.openStreams(), 0u);
    }
}

}  // namespace

namespace {

struct Delivered {
    std::set<std::string> ids;
    size_t duplicates = 0;
    size_t wanted = 0;
    std::atomic<size_t> received{0};
};

int collectEventIds(const char *eventJson, void *context)
{
    auto *delivered = static_cast<Delivered *>(context);
    if (eventJson != nullptr) {
        const std::string text = eventJson;
        for (size_t at = text.find("\"EventId\""); at != std::string::npos; at = text.find("\"EventId\"", at + 1)) {
            const size_t open = text.find('"', text.find(':', at) + 1);
            const std::string id = text.substr(open + 1, text.find('"', open + 1) - open - 1);
            if (text.find("Probe") != std::string::npos && !delivered->ids.insert(id).second) {
                ++delivered->duplicates;
            }
        }
    }
    delivered->received = delivered->ids.size();
    return delivered->ids.size() >= delivered->wanted ? 1 : 0;
}

class EventStreams : public DpuBmcTest {};

TEST_F(EventStreams, EveryEventComesOnceThroughDisconnectsInBothFramings)
{
    constexpr int kBursts = 10;
    constexpr int kPerBurst = 50;
    FastClock fast(dpu_test::kFastClock);  // the BMC's advice on reconnecting, kept but shortened
    for (const char *profile : {"contoso", "opensource"}) {
        SCOPED_TRACE(profile);
        BmcSimulator &bmc = use(kAsFujitsu);
        bmc.configure(std::string(R"({"sse_profile": ")") + profile + "\"}");
        Delivered delivered;
        delivered.wanted = kBursts * kPerBurst;
        // Once all came so far, a drop cuts the next burst's first event: the
        // stream resumes after the last whole one, within the BMC's buffer.
        std::thread emitter([&] {
            for (int burst = 0; burst < kBursts; ++burst) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while ((delivered.received < static_cast<size_t>(burst * kPerBurst) || bmc.openStreams() != 1) &&
                       std::chrono::steady_clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
                if (burst > 0) {  // a stream cut before its first id cannot ask for what it missed
                    bmc.streamFault("drop");
                }
                bmc.emitEvent(R"({"MessageId": "ResourceEvent.1.0.ResourceChanged", "Message": "Probe",
                                  "OriginOfCondition": "/redfish/v1/Systems/dpu0", "count": )" +
                              std::to_string(kPerBurst) + "}");
            }
        });
        // 3,000 s on the fast clock: 30 s in fact, ended by the last event.
        EXPECT_EQ(Quarnlib_RedfishWatchEvents(collectEventIds, &delivered, 3000), 0u) << log.joined();
        emitter.join();
        EXPECT_EQ(delivered.ids.size(), delivered.wanted);
        EXPECT_EQ(delivered.duplicates, 0u);
        EXPECT_EQ(bmc.openStreams(), 0u);
    }
}

// A watch's time may run out before a slow BMC opens the stream, or as the
// stream is read: neither is a failure of the stream.
TEST_F(EventStreams, AWatchWhoseTimeRunsOutEndsWell)
{
    BmcSimulator &bmc = use(kAsFujitsu);
    bmc.configure(R"({"sse_profile": "contoso"})");
    Delivered delivered;
    delivered.wanted = 1;
    EXPECT_EQ(Quarnlib_RedfishWatchEvents(collectEventIds, &delivered, 1), 0u) << log.joined();
    bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/EventService/SSE", "delay": 3})");
    EXPECT_EQ(Quarnlib_RedfishWatchEvents(collectEventIds, &delivered, 1), 0u) << log.joined();
    EXPECT_FALSE(log.contains("Events:")) << log.joined();
}

TEST_F(EventStreams, ABmcWithoutAStreamSaysSo)
{
    BmcSimulator &bmc = use(kAsHpe);
    bmc.configure(R"({"sse_profile": "none"})");
    Delivered delivered;
    EXPECT_EQ(Quarnlib_RedfishWatchEvents(collectEventIds, &delivered, 5), 4u);
    EXPECT_TRUE(log.contains("Events: the BMC names no event stream")) << log.joined();
}

// An event service the BMC fails to serve is its failure, not a missing stream.
TEST_F(EventStreams, AnUnreadableEventServiceIsTheBmcsFailure)
{
    BmcSimulator &bmc = use(kAsFujitsu);
    bmc.configure(R"({"sse_profile": "contoso"})");
    bmc.addFault(R"({"method": "GET", "path": "/redfish/v1/EventService", "status": 500})");
    Delivered delivered;
    EXPECT_EQ(Quarnlib_RedfishWatchEvents(collectEventIds, &delivered, 5), 17u);
    EXPECT_TRUE(log.contains("Events: GET /EventService failed HTTP 500")) << log.joined();
    EXPECT_EQ(bmc.openStreams(), 0u);
}

}  // namespace
