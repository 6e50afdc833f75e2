// SPDX-License-Identifier: Apache-2.0
// Round trips: what a caller waits for on a real BMC, where every answer takes
// tens of milliseconds. Each row times a library call against the simulator
// at 0 ms and at 20 ms per answer; the difference over 20 ms is the number of
// requests that went out one after another. The bare client GETs, one after
// another, the resources the library reads from a BMC that offers no query
// options. The service root is read before timing, as a long-running caller
// has it cached; root reads during timing are counted apart.
#include <curl/curl.h>
#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bare_client.h"
#include "markdown_out.h"
#include "simulator_control.h"
#include "zezodovo.h"

namespace {

using Clock = std::chrono::steady_clock;
// Delay per answer for the second timing. roundTrips divides by this value.
constexpr int kLatencyMs = 20;

// A table name and its library call, which returns true only on status 0.
struct Row {
    std::string name;
    std::function<bool()> call;
};

// Also covers /redfish. Root reads are left out of the bare list and counted apart in Timing.
bool isRootRead(const std::string &path)
{
    return path == "/redfish" || path == "/redfish/" || path == "/redfish/v1" || path == "/redfish/v1/";
}

// Sorts the times and takes the middle index: for 9 repeats index 4, for 3 index 1, for 2 the
// larger of the two, for 1 the only time.
double medianMs(const std::function<bool()> &call, int repeats)
{
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        call();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Whole counts without decimals, averages with one.
std::string count(double value)
{
    char text[32];
    // 3.0 prints "3" and 2.5 prints "2.5".
    std::snprintf(text, sizeof text, value == static_cast<long>(value) ? "%.0f" : "%.1f", value);
    return text;
}

struct Timing {
    double at0Ms = 0;
    double at20Ms = 0;
    double requests = 0;      // per call, root reads left out
    double rootReads = 0;     // per call
    // (130 - 10) / 20 gives 6 for a call taking 130 ms at 20 ms per answer and 10 ms at 0.
    // Requests that overlap share their delay, so they count as fewer round trips.
    double roundTrips() const { return (at20Ms - at0Ms) / kLatencyMs; }
};

class RoundTrips {
public:
    RoundTrips(std::string url, std::string plainUrl, std::string profile)
        : url_(std::move(url)), plainUrl_(std::move(plainUrl)), profile_(std::move(profile)), simulator_(url_)
    {
    }

    void measure(const Row &row)
    {
        const std::vector<std::string> plain = plainReads(row);
        // Above 100 plain GETs, each bare round takes over 2 s at 20 ms per answer, so repeats
        // drop to 2 and 1.
        const bool large = plain.size() > 100;
        const int repeatsAt0 = large ? 2 : 9;
        const int repeatsAt20 = large ? 1 : 3;

        // Uses the chosen query profile with no delay for the warm-up call and the 0 ms timing.
        simulator_.configure(R"({"query_profile": ")" + profile_ + R"(", "latency_ms": 0})");
        if (!row.call()) {  // also reads the root, as served with the tree's query options
            std::printf("%-44s library call failed\n", row.name.c_str());
            return;
        }
        bench::BareClient bare(url_);
        auto bareCall = [&] { return bare.run(plain); };
        // An untimed first run opens the bare client's connection, so connecting is not part of
        // its timing.
        bareCall();

        // Each time call leaves the latency at 0, so the bare timing starts from the same state as
        // the library's.
        Timing library = time(row.call, repeatsAt0, repeatsAt20);
        Timing direct = time(bareCall, repeatsAt0, repeatsAt20);
        std::printf("%-44s requests %5.1f (+%.0f root) vs %4.0f | at 20 ms %7.0f vs %7.0f ms | at 0 ms %5.0f vs %5.0f "
                    "ms | round trips %5.1f vs %5.1f\n",
                    row.name.c_str(), library.requests, library.rootReads, direct.requests, library.at20Ms,
                    direct.at20Ms, library.at0Ms, direct.at0Ms, library.roundTrips(), direct.roundTrips());
        // The root column shows only when some root was read during timing.
        const std::string root = library.rootReads > 0 ? " (+" + count(library.rootReads) + " root)" : "";
        bench::markdown("| %s | %s%s vs %s | %.0f vs %.0f ms | %.1f vs %.1f |", row.name.c_str(),
                        count(library.requests).c_str(), root.c_str(), count(direct.requests).c_str(), library.at20Ms,
                        direct.at20Ms, library.roundTrips(), direct.roundTrips());
    }

private:
    // The GETs a call makes on a BMC without query options, read through
    // another name of the same address so that nothing the library keeps per
    // BMC (its root above all) carries over to the timed calls.
    std::vector<std::string> plainReads(const Row &row)
    {
        // Query options are turned off, so the log shows the plain GETs a BMC without them needs.
        simulator_.configure(R"({"query_profile": "none", "latency_ms": 0})");
        VendorSpec &spec = *vendorSpec;
        // Holds the timed URL while the call runs on the other name, then frees the copy and puts
        // the held pointer back.
        char *timedUrl = spec.serverUrl;
        spec.serverUrl = strdup(plainUrl_.c_str());
        simulator_.clearLog();
        row.call();
        std::free(spec.serverUrl);
        spec.serverUrl = timedUrl;

        std::vector<std::string> reads;
        std::set<std::string> seen;
        for (const bench::LoggedRequest &request : simulator_.log()) {
            // Keeps only GETs, without root reads, and each path only at its first appearance, in
            // the order first read.
            if (request.method == "GET" && !isRootRead(request.path) && seen.insert(request.path).second) {
                reads.push_back(request.path);
            }
        }
        return reads;
    }

    // Measures at 0 ms with the current settings, then at 20 ms with the log cleared. Requests are
    // counted only from the 20 ms rounds and divided by their number, and the latency is set back
    // to 0 at the end.
    Timing time(const std::function<bool()> &call, int repeatsAt0, int repeatsAt20)
    {
        Timing timing;
        timing.at0Ms = medianMs(call, repeatsAt0);
        simulator_.configure(R"({"latency_ms": )" + std::to_string(kLatencyMs) + "}");
        simulator_.clearLog();
        timing.at20Ms = medianMs(call, repeatsAt20);
        int requests = 0, rootReads = 0;
        for (const bench::LoggedRequest &request : simulator_.log()) {
            // The conditional picks which counter to increment for each logged request.
            ++(isRootRead(request.path) ? rootReads : requests);
        }
        timing.requests = static_cast<double>(requests) / repeatsAt20;
        timing.rootReads = static_cast<double>(rootReads) / repeatsAt20;
        simulator_.configure(R"({"latency_ms": 0})");
        return timing;
    }

    std::string url_;
    std::string plainUrl_;
    std::string profile_;
    bench::SimulatorControl simulator_;
};

// A task of the BMC's to read: the tree's first, or one put there.
std::string taskToRead(bench::SimulatorControl &simulator)
{
    const std::string tasks = "/redfish/v1/TaskService/Tasks";
    json_t *collection = simulator.resource(tasks);
    json_t *first = json_array_get(json_object_get(collection, "Members"), 0);
    // The first member's @odata.id, or empty when the collection has no members.
    std::string uri = first != nullptr ? json_string_value(json_object_get(first, "@odata.id")) : "";
    json_decref(collection);
    // With no task in the tree, a completed task 1 is added so the row has something to read.
    if (uri.empty()) {
        uri = tasks + "/1";
        simulator.setResource(uri, R"({"@odata.id": ")" + uri + R"(", "@odata.type": "#Task.v1_7_4.Task", "Id": "1",
            "Name": "Task 1", "TaskState": "Completed", "TaskStatus": "OK", "Messages": []})");
    }
    json_t *task = simulator.resource(uri);
    // Returns the task's Id field, not its URI.
    std::string id = json_string_value(json_object_get(task, "Id"));
    json_decref(task);
    return id;
}

// The first DPU the library reports, out of up to 16 records, or empty when it finds none.
std::string firstDpuId()
{
    static DpuInfo records[16];
    unsigned found = 0;
    Quarnlib_GetDPUsInfoArray(records, 16, &found);
    return found > 0 ? records[0].id : "";
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 8) {
        std::fprintf(stderr,
                     "usage: round_trips https://127.0.0.1:PORT TREE VENDOR_ID OEM_PATH OEM_NAME PROFILE ROW...\n"
                     "  PROFILE: the query profile to time with ('own': the tree's)\n"
                     "  ROW: dpus (GetDPUsInfo and GetDPUsInfoArray), task (the DPU task read), find=ID\n");
        return 2;
    }
    const std::string url = argv[1];
    const std::string tree = argv[2];
    curl_global_init(CURL_GLOBAL_ALL);

    static VendorSpec spec{};
    spec.vendorId = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    spec.serverUrl = strdup(url.c_str());
    spec.oemPath = strdup(argv[4]);
    spec.oemName = strdup(argv[5]);
    spec.userName = strdup("root");
    spec.password = strdup("calvin");
    vendorSpec = &spec;

    bench::SimulatorControl simulator(url);
    std::string profile = argv[6];
    // "own" takes the tree's query profile from the simulator's settings.
    if (profile == "own") {
        profile = simulator.setting("query_profile");
    }
    std::string plainUrl = url;
    plainUrl.replace(plainUrl.find("127.0.0.1"), std::strlen("127.0.0.1"), "localhost");
    RoundTrips roundTrips(url, plainUrl, profile);

    // Rows from the seventh argument onward run in order. An unknown row stops with status 2 after
    // the earlier rows have been printed.
    for (int i = 7; i < argc; ++i) {
        const std::string row = argv[i];
        if (row == "dpus") {
            roundTrips.measure({"`Quarnlib_GetDPUsInfo` (" + tree + ")", [] {
                                    static DpuInfoList list;
                                    std::memset(&list, 0, sizeof list);
                                    return Quarnlib_GetDPUsInfo(&list) == 0;
                                }});
            roundTrips.measure({"`Quarnlib_GetDPUsInfoArray` (" + tree + ")", [] {
                                    static DpuInfo records[16];
                                    unsigned found = 0;
                                    return Quarnlib_GetDPUsInfoArray(records, 16, &found) == 0;
                                }});
        } else if (row == "task") {
            // The DPU and task are looked up once, before timing, and captured by value.
            const std::string dpu = firstDpuId();
            const std::string task = taskToRead(simulator);
            roundTrips.measure({"`Quarnlib_GetDpuTaskStatus` (" + tree + ")", [dpu, task] {
                                    int32_t status = -1, state = -1;
                                    char message[256] = {};
                                    return Quarnlib_GetDpuTaskStatus(dpu.c_str(), task.c_str(), &status, &state,
                                                                     message) == 0;
                                }});
        } else if (row.rfind("find=", 0) == 0) {
            // substr(5) drops the "find=" prefix, leaving the id to match.
            const std::string path = "/Systems[Id=" + row.substr(5) + "]";
            roundTrips.measure({"`Quarnlib_Passthru(\"" + path + "\")` (" + tree + ")", [path] {
                                    static char result[8192];
                                    return Quarnlib_Passthru(path.c_str(), result) == 0;
                                }});
        } else {
            std::fprintf(stderr, "unknown row %s\n", row.c_str());
            return 2;
        }
    }
    return 0;
}
