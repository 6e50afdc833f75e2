// SPDX-License-Identifier: Apache-2.0
// How soon a wait ends after the BMC's state changes, on its event stream and
// by reading at an interval, and what the event stream delivers when it
// drops: printed as rows and a Markdown table for the README.
//   event_waits https://127.0.0.1:PORT
#include <curl/curl.h>
#include <jansson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "markdown_out.h"
#include "simulator_control.h"
#include "zezodovo.h"

namespace {

using Clock = std::chrono::steady_clock;

// The task every wait watches. Its path and the id "77" passed to the wait must match taskBody's
// Id.
constexpr const char *kTask = "/redfish/v1/TaskService/Tasks/77";

// Builds the whole task resource with the given TaskState. The URI and Id are the same each time;
// only the state differs.
std::string taskBody(const char *state)
{
    return std::string(R"({"@odata.id": ")") + kTask + R"(", "@odata.type": "#Task.v1_7_0.Task", "Id": "77", )" +
           R"("Name": "bench", "TaskState": ")" + state + R"(", "TaskStatus": "OK"})";
}

// Milliseconds from the task's change to the wait's return, and the requests the wait made.
struct WaitFigure {
    // Measured from just after the simulator took the Completed state to the wait's return.
    double ms;
    // Requests logged during the wait, leaving out paths under /_sim.
    size_t requests;
};

// Sets the task Running and clears the log. A second thread then sets it Completed after
// changeAfterMs and sends a task event, while this thread blocks in the wait with a timeout of 60.
WaitFigure timeOneWait(bench::SimulatorControl &simulator, int changeAfterMs)
{
    simulator.setResource(kTask, taskBody("Running"));
    simulator.clearLog();
    Clock::time_point changed;
    std::thread change([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(changeAfterMs));
        simulator.setResource(kTask, taskBody("Completed"));
        // Stamped after the state is set but before the event is sent, so the figure includes the
        // event's delivery or the time until the next interval read.
        changed = Clock::now();
        simulator.emitEvent(std::string(R"({"MessageId": "TaskEvent.1.0.TaskCompletedOK", "OriginOfCondition": ")") +
                            kTask + "\"}");
    });
    int32_t status = -1, state = -1;
    const QuarnStatus result = Quarnlib_DpuWaitTask("dpu0", "77", 60, &status, &state, nullptr);
    const auto returned = Clock::now();
    // Joined before changed is read, since the changing thread writes it.
    change.join();
    // A failed wait, or one that ends in any state other than Completed, stops the whole run with
    // status 1.
    if (result != 0 || state != TaskState_Completed) {
        std::fprintf(stderr, "wait failed: %u\n", result);
        std::exit(1);
    }
    size_t requests = 0;
    for (const auto &entry : simulator.log()) {
        // rfind at position 0 tests for the prefix, so every control request to the simulator is
        // left out of the count.
        requests += entry.path.rfind("/_sim", 0) == 0 ? 0 : 1;
    }
    return {std::chrono::duration<double, std::milli>(returned - changed).count(), requests};
}

// Sets the stream profile, then times five waits whose changes come 700 to 3100 ms after the
// start, 600 ms apart. Delays and request counts are sorted separately, so with five values index
// 2 is each list's own median.
void waitRow(bench::SimulatorControl &simulator, const char *profile, const char *label)
{
    simulator.configure(std::string(R"({"sse_profile": ")") + profile + "\"}");
    std::vector<double> delays;
    std::vector<size_t> requests;
    for (int changeAfter : {700, 1300, 1900, 2500, 3100}) {
        const WaitFigure figure = timeOneWait(simulator, changeAfter);
        delays.push_back(figure.ms);
        requests.push_back(figure.requests);
    }
    std::sort(delays.begin(), delays.end());
    std::sort(requests.begin(), requests.end());
    std::printf("%-44s change to return: median %6.0f ms, max %6.0f ms | requests per wait %zu\n", label,
                delays[delays.size() / 2], delays.back(), requests[requests.size() / 2]);
    bench::markdown("| %s | %.0f ms | %.0f ms | %zu |", label, delays[delays.size() / 2], delays.back(),
                    requests[requests.size() / 2]);
}

// Shared by the callback and the emitter thread. ids and duplicates are touched only by collect;
// received is the field the emitter reads, hence atomic.
struct Delivery {
    std::set<long> ids;
    size_t duplicates = 0;
    size_t wanted = 0;
    std::atomic<size_t> received{0};
};

// Counts the distinct EventIds of records whose Message contains "Bench", so other events are
// ignored. It returns 1 once the wanted number of ids has arrived, otherwise 0.
int collect(const char *eventJson, void *context)
{
    auto *delivery = static_cast<Delivery *>(context);
    // A null payload still refreshes received and the return value.
    if (eventJson != nullptr) {
        json_t *event = json_loads(eventJson, 0, nullptr);
        json_t *records = json_object_get(event, "Events");
        size_t index = 0;
        json_t *record = nullptr;
        json_array_foreach(records, index, record)
        {
            const char *id = json_string_value(json_object_get(record, "EventId"));
            const char *message = json_string_value(json_object_get(record, "Message"));
            if (id == nullptr || message == nullptr || std::strstr(message, "Bench") == nullptr) {
                continue;
            }
            // Ids are parsed as base-10 numbers, so a repeat adds to duplicates instead of to the
            // set.
            if (!delivery->ids.insert(std::strtol(id, nullptr, 10)).second) {
                ++delivery->duplicates;
            }
        }
        json_decref(event);
    }
    // The emitter waits for this count to reach each burst's first event number before sending the
    // burst.
    delivery->received = delivery->ids.size();
    return delivery->ids.size() >= delivery->wanted ? 1 : 0;
}

void deliveryRow(bench::SimulatorControl &simulator, const char *profile, const char *label)
{
    // 101 bursts of 100 make 10100 wanted events.
    constexpr int kBursts = 101;  // 100 drops, one before each burst but the first
    constexpr int kPerBurst = 100;
    // The BMC's advice to wait 5 s before reconnecting would make 100 drops take minutes.
    simulator.configure(std::string(R"({"sse_retry_ms": 0, "sse_profile": ")") + profile + "\"}");
    Delivery delivery;
    delivery.wanted = kBursts * kPerBurst;
    // A watch that ended early takes no more bursts: waiting 20 s for each would stall the run.
    std::atomic<bool> watching{true};
    // Once all came so far, a drop cuts the next burst's first event: the
    // stream must resume after the last whole one.
    std::thread emitter([&] {
        for (int burst = 0; burst < kBursts; ++burst) {
            // Each burst waits up to 20 s for every earlier event to arrive and for exactly one
            // stream to be open.
            const auto until = Clock::now() + std::chrono::seconds(20);
            while ((delivery.received < static_cast<size_t>(burst * kPerBurst) || simulator.openStreams() != 1) &&
                   Clock::now() < until && watching) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (!watching) {
                return;
            }
            if (burst > 0) {  // a stream cut before its first id cannot ask for what it missed
                simulator.streamFault("drop");
            }
            simulator.emitEvent(R"({"MessageId": "ResourceEvent.1.0.ResourceChanged", "Message": "Bench",
                                    "MessageArgs": ["Bench"], "OriginOfCondition": "/redfish/v1/Systems/dpu0",
                                    "count": )" + std::to_string(kPerBurst) + "}");
        }
    });
    const auto start = Clock::now();
    // Blocks, with a timeout of 120, until collect returns 1 or the watch ends. Clearing watching
    // then releases the emitter from any wait it is in.
    const QuarnStatus result = Quarnlib_RedfishWatchEvents(collect, &delivery, 120);
    watching = false;
    emitter.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Uses the smaller of wanted and the ids received, so receiving more ids than wanted shows 0
    // lost instead of wrapping the unsigned value.
    const size_t lost = delivery.wanted - std::min(delivery.wanted, delivery.ids.size());
    std::printf("%-44s %zu events, %d drops: lost %zu, duplicated %zu, %.1f s (status %u), streams left open %zu\n",
                label, delivery.wanted, kBursts - 1, lost, delivery.duplicates, seconds, result, simulator.openStreams());
    bench::markdown("| %s | %zu | %d | %zu | %zu |", label, delivery.wanted, kBursts - 1, lost, delivery.duplicates);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: event_waits https://127.0.0.1:PORT\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows as they are measured
    curl_global_init(CURL_GLOBAL_ALL);
    static VendorSpec spec{};
    spec.vendorId = 0;
    spec.serverUrl = strdup(argv[1]);
    spec.oemPath = strdup("Oem/Contoso");
    spec.oemName = strdup("Contoso");
    spec.userName = strdup("root");
    spec.password = strdup("calvin");
    vendorSpec = &spec;
    // Controls the same simulator the library's server URL points at.
    bench::SimulatorControl simulator(argv[1]);

    std::printf("== waits: from the task's change to Quarnlib_DpuWaitTask's return (5 waits each)\n");
    bench::markdown("\n| wait for a task (contoso) | change to return, median | max | requests per wait |\n"
                    "|---|---|---|---|");
    waitRow(simulator, "contoso", "on the event stream");
    waitRow(simulator, "none", "without a stream (reads every 2 s)");

    std::printf("== event streams: events delivered through forced disconnects (Quarnlib_RedfishWatchEvents)\n");
    bench::markdown("\n| framing | events | disconnects | lost | duplicated |\n|---|---|---|---|---|");
    deliveryRow(simulator, "contoso", "one line per event");
    deliveryRow(simulator, "opensource", "pretty-printed over several lines");
    return 0;
}
