// SPDX-License-Identifier: Apache-2.0
// Side-by-side benchmark on loopback: the library against a bare keep-alive
// libcurl client that makes only the requests the same answer needs (the
// library's requests for a call, without the service-root read), in one
// process, interleaved; then calls from many threads, long-lived or in blocks
// of fresh ones, beside a bare client on a connection per thread and one held
// to the library's 4 connections; and the process's resident memory.
// Requests and connections are counted from the server's access log, whose
// lines start with nginx's connection serial number.
#include <curl/curl.h>
#include <jansson.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bare_client.h"
#include "markdown_out.h"
#include "zezodovo.h"

namespace {

using Clock = std::chrono::steady_clock;

// Set once in main before any thread starts. The bare clients and the throughput loops use it as
// the base URL, and the URIs taken from the log are appended to it.
std::string serverUrl;
// Path of the server's access log. logSize and logSince reopen it on every call, so it is never
// held open between measurements.
std::string accessLog;

// ---- the server's access log -------------------------------------------------

struct LogSlice {
    // One per line read after the offset, so a slice counts every request logged in its window,
    // whether from the library or from a bare client.
    size_t requests = 0;
    // The first field of each line, kept in a set so a serial that served many requests counts
    // once. Its size is the number of distinct connections used.
    std::set<std::string> connections;
    // Second field of each line, in log order with repeats kept. latency and main replay this list
    // as the bare client's requests.
    std::vector<std::string> uris;
};

// nginx writes its log line after the answer: the lines of the calls just
// made must be in before the mark, or a slice would count them too.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }

// Returns the log's current end as a mark for a later logSince. It settles first, so lines of
// calls already made fall before the mark. A log that cannot be opened gives 0, so a slice from
// that mark would start at the beginning.
size_t logSize()
{
    settle();
    // Opening at the end with ios::ate makes tellg the file's size without reading it.
    std::ifstream in(accessLog, std::ios::ate | std::ios::binary);
    return in ? static_cast<size_t>(in.tellg()) : 0;
}

// Splits each line written after the offset on whitespace into a connection serial and a URI.
// Every line is counted, whatever its other fields hold.
LogSlice logSince(size_t offset)
{
    settle();
    LogSlice slice;
    std::ifstream in(accessLog, std::ios::binary);
    // The log is only appended to, so an offset from logSize stays the start of the lines written
    // since.
    in.seekg(static_cast<std::streamoff>(offset));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string connection, uri;
        fields >> connection >> uri;
        ++slice.requests;
        slice.connections.insert(connection);
        slice.uris.push_back(uri);
    }
    return slice;
}

// ---- the library's calls -------------------------------------------------------

bool passthru(const char *path)
{
    // Static so the buffer is not set up per call, and thread_local so threads calling at once do
    // not write into one buffer. The answer itself is thrown away; only a status of 0 counts as
    // success.
    static thread_local char result[8192];
    return Quarnlib_Passthru(path, result) == 0;
}

bool dpusInfo()
{
    // thread_local for the same reason as passthru's buffer. It is zeroed before each call, so no
    // call starts from the previous call's list.
    static thread_local DpuInfoList list;
    std::memset(&list, 0, sizeof list);
    return Quarnlib_GetDPUsInfo(&list) == 0;
}

// One measured library call. name heads the row on stdout, label the Markdown row.
struct Case {
    const char *name;
    const char *label;  // as the README's table names the call
    std::function<bool()> call;
};

// Takes the values by copy and sorts the copy. The index is p times the size, truncated and
// clamped to the last element: with 2000 values, p = 0.5 picks index 1000 and p = 0.9 index 1800.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

// Microseconds on the steady clock, so changes to the wall clock do not skew the timings.
double elapsedUs(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The service root, with or without a trailing slash. It is dropped from every bare request list.
bool isRootRead(const std::string &uri) { return uri == "/redfish/v1" || uri == "/redfish/v1/"; }

void latency(const Case &c, int calls)
{
    // The bare client's requests: what the library asked for, without the
    // root, once it has learnt which query options the server serves.
    if (!c.call()) {
        std::printf("%-32s library call failed\n", c.name);
        return;
    }
    // The first call has warmed the library, so only the second call's lines, after this mark,
    // become the bare client's list.
    const size_t mark = logSize();
    if (!c.call()) {
        std::printf("%-32s library call failed\n", c.name);
        return;
    }
    std::vector<std::string> uris;
    // Only root reads are left out. The remaining URIs keep their order and their repeats, so the
    // bare client makes each GET as often as the library did.
    for (const std::string &uri : logSince(mark).uris) {
        if (!isRootRead(uri)) {
            uris.push_back(uri);
        }
    }
    // One bare client for every timed round. Its handle keeps its connection alive between runs,
    // as the library keeps its own.
    bench::BareClient bare(serverUrl);
    std::vector<double> library, plain;
    // Library and bare rounds alternate in one loop, so drift on the machine affects both series
    // alike. Results are not checked here; a failed round still adds a time.
    for (int i = 0; i < calls; ++i) {
        auto start = Clock::now();
        c.call();
        library.push_back(elapsedUs(start));
        start = Clock::now();
        bare.run(uris);
        plain.push_back(elapsedUs(start));
    }
    // Counted apart from the timed calls, so that no bare request lands in the count.
    constexpr int kCountedCalls = 100;
    // Marked after the timed loop, so only the 100 library calls below land in this slice.
    const size_t before = logSize();
    for (int i = 0; i < kCountedCalls; ++i) {
        c.call();
    }
    // Average requests per call, which may be fractional: 205 logged lines over 100 calls gives
    // 2.1, shown beside the bare list's whole count.
    const double perCall = static_cast<double>(logSince(before).requests) / kCountedCalls;
    // A ratio above 1 means the library took longer than the bare client at that percentile.
    const double m1 = percentile(library, 0.5), m2 = percentile(plain, 0.5);
    const double p1 = percentile(library, 0.9), p2 = percentile(plain, 0.9);
    std::printf("%-36s requests %.1f vs %zu | median %7.0f vs %7.0f us = %.2fx | p90 %7.0f vs %7.0f us = %.2fx\n",
                c.name, perCall, uris.size(), m1, m2, m1 / m2, p1, p2, p1 / p2);
    bench::markdown("| %s | %.1f vs %zu | %.0f vs %.0f µs, %.2f× | %.0f vs %.0f µs, %.2f× |", c.label, perCall,
                    uris.size(), m1, m2, m1 / m2, p1, p2, p1 / p2);
}

// Calls per second over the whole run, and the distinct server connections logged during it.
struct Throughput {
    double callsPerSecond;
    size_t connections;
};

// Starts the workers on loop with a shared stop flag and call counter, sleeps for span, sets stop
// and joins them all. Each worker finishes its current call after stop is set, so the time is
// taken after the joins and includes that tail.
Throughput throughput(int threads, std::chrono::milliseconds span, const std::function<void(std::atomic<bool> &,
                                                                                              std::atomic<long> &)> &loop)
{
    const size_t mark = logSize();
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> workers;
    const auto start = Clock::now();
    for (int i = 0; i < threads; ++i) {
        // Captures loop, stop and calls by reference. They outlive every worker because all
        // workers are joined before the function returns.
        workers.emplace_back([&] { loop(stop, calls); });
    }
    std::this_thread::sleep_for(span);
    stop = true;
    for (auto &worker : workers) {
        worker.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {static_cast<double>(calls.load()) / seconds, logSince(mark).connections.size()};
}

// Blocks of threads that each make a few calls and exit, as a host service's
// short-lived workers do: connections must outlive the threads that opened them.
constexpr int kCallsPerFreshThread = 8;

// Runs blocks of threads, joins each block, and starts another until span has passed. A block
// started just before the deadline still runs to its end, so a run can last longer than span;
// seconds is measured after the last block.
Throughput freshThreads(int threads, std::chrono::milliseconds span, const std::function<void()> &threadCalls)
{
    const size_t mark = logSize();
    long calls = 0;
    const auto start = Clock::now();
    while (Clock::now() - start < span) {
        std::vector<std::thread> block;
        for (int i = 0; i < threads; ++i) {
            block.emplace_back(threadCalls);
        }
        for (auto &thread : block) {
            thread.join();
        }
        // Assumes each thread made kCallsPerFreshThread calls, as the lambdas in main do: one
        // block of 32 threads adds 256.
        calls += static_cast<long>(threads) * kCallsPerFreshThread;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return {static_cast<double>(calls) / seconds, logSince(mark).connections.size()};
}

// The ratio is library over bare, so above 1 means the library completed more calls per second.
void printThroughput(const char *name, const char *label, const Throughput &library, const Throughput &plain)
{
    std::printf("%-30s %8.0f vs %8.0f calls/s = %.2fx | connections %zu vs %zu\n", name, library.callsPerSecond,
                plain.callsPerSecond, library.callsPerSecond / plain.callsPerSecond, library.connections,
                plain.connections);
    bench::markdown("| %s | %.0f vs %.0f, %.2f× | %zu vs %zu |", label, library.callsPerSecond, plain.callsPerSecond,
                    library.callsPerSecond / plain.callsPerSecond, library.connections, plain.connections);
}

// Reads the VmRSS line of /proc/self/status. strtol parses past the six-character prefix, skipping
// the spaces and stopping at the unit. It returns 0 when the file or the line is missing.
long rssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench https://127.0.0.1:PORT ACCESS_LOG [latency calls] [rss calls]\n");
        return 2;
    }
    serverUrl = argv[1];
    accessLog = argv[2];
    // The defaults are 2000 timed rounds per case and 100000 calls for the memory run. atoi and
    // atol turn a non-number into 0.
    const int latencyCalls = argc > 3 ? std::atoi(argv[3]) : 2000;
    const long rssCalls = argc > 4 ? std::atol(argv[4]) : 100000;
    // Called once on the main thread before any other thread or handle exists, as libcurl's global
    // setup requires.
    curl_global_init(CURL_GLOBAL_ALL);

    // Static, so the pointer stored in vendorSpec stays valid for the whole run. The strings are
    // strdup copies held in heap memory.
    static VendorSpec spec{};
    spec.vendorId = 674;
    spec.serverUrl = strdup(serverUrl.c_str());
    spec.oemPath = strdup("Oem/Dell/DPUConfig");
    spec.userName = strdup("root");
    spec.password = strdup("calvin");
    spec.vendorName = strdup("Dell");
    spec.oemName = strdup("Dell");
    vendorSpec = &spec;

    // Each lambda returns true only when its library call returns 0.
    const std::vector<Case> cases = {
        {"Passthru /Systems[0]", "`Quarnlib_Passthru(\"/Systems[0]\")`", [] { return passthru("/Systems[0]"); }},
        {"Passthru /Systems[Id=DPU.Slot.3-1]", "`Quarnlib_Passthru(\"/Systems[Id=DPU.Slot.3-1]\")`",
         [] { return passthru("/Systems[Id=DPU.Slot.3-1]"); }},
        {"Passthru /Systems[0]/PowerState", "`Quarnlib_Passthru(\"/Systems[0]/PowerState\")`",
         [] { return passthru("/Systems[0]/PowerState"); }},
        {"GetDPUsInfo (dell)", "`Quarnlib_GetDPUsInfo` (dell)", [] { return dpusInfo(); }},
    };
    std::printf("== per call: library vs bare (requests, median, 90th percentile), %d calls each\n", latencyCalls);
    bench::markdown("| what | requests per call | median | 90th percentile |\n|---|---|---|---|");
    for (const Case &c : cases) {
        latency(c, latencyCalls);
    }
    // The host pins its BMC's certificate: pinned exchanges must keep their connections too.
    if (const char *pin = std::getenv("BENCH_PIN"); pin != nullptr && *pin != '\0') {
        // The pinned row runs only if pinning returned 0. The call with a null pin follows before
        // the throughput runs.
        if (Quarnlib_RedfishPinCertificate(serverUrl.c_str(), pin) == 0) {
            latency({"Passthru /Systems[0], pinned", "`Quarnlib_Passthru(\"/Systems[0]\")`, certificate pinned",
                     [] { return passthru("/Systems[0]"); }},
                    latencyCalls);
            Quarnlib_RedfishPinCertificate(serverUrl.c_str(), nullptr);
        }
    }

    // The requests of one Passthru of /Systems[0], made after the latency rounds have warmed the
    // library, without root reads. One bare run of this list counts as one call in the throughput
    // loops.
    std::vector<std::string> systemsUris;
    {
        const size_t mark = logSize();
        passthru("/Systems[0]");
        for (const std::string &uri : logSince(mark).uris) {
            if (!isRootRead(uri)) {
                systemsUris.push_back(uri);
            }
        }
    }
    std::printf("== Passthru /Systems[0] from many threads: calls/s and new connections, library vs bare\n");
    bench::markdown("\n| Passthru from | calls/s, library vs bare | new connections |\n|---|---|---|");
    const auto span = std::chrono::milliseconds(3000);
    // The library keeps at most 4 connections per BMC: a bare client held to
    // the same (4 clients lent per request) shows the library's own cost.
    constexpr size_t kLibraryConnections = 4;
    // For 1, 8 and 32 threads the library runs beside a bare client per thread. Only 8 and 32 also
    // get the run held to 4 lent clients.
    for (int threads : {1, 8, 32}) {
        Throughput library = throughput(threads, span, [](std::atomic<bool> &stop, std::atomic<long> &calls) {
            while (!stop) {
                passthru("/Systems[0]");
                ++calls;
            }
        });
        Throughput plain = throughput(threads, span, [&](std::atomic<bool> &stop, std::atomic<long> &calls) {
            // Each worker builds its own client, so this bare run keeps one connection per thread.
            bench::BareClient bare(serverUrl);
            while (!stop) {
                bare.run(systemsUris);
                ++calls;
            }
        });
        const std::string name = std::to_string(threads) + " threads:";
        const std::string label = std::to_string(threads) + (threads == 1 ? " thread" : " threads");
        printThroughput(name.c_str(), label.c_str(), library, plain);
        // With 4 threads or fewer, 4 lent clients never make a thread wait, so that run would
        // repeat the uncapped one.
        if (static_cast<size_t>(threads) <= kLibraryConnections) {
            continue;
        }
        // Built once per thread count and shared by reference by all workers. Its 4 clients each
        // have their own handle and no pool.
        bench::LentClients lent(serverUrl, kLibraryConnections);
        const Throughput capped = throughput(threads, span, [&](std::atomic<bool> &stop, std::atomic<long> &calls) {
            while (!stop) {
                lent.run(systemsUris);
                ++calls;
            }
        });
        printThroughput("  bare held to 4 connections:", (label + ", bare held to the same 4 connections").c_str(),
                        library, capped);
    }
    {
        const Throughput library = freshThreads(32, span, [] {
            for (int i = 0; i < kCallsPerFreshThread; ++i) {
                passthru("/Systems[0]");
            }
        });
        // The pool holds the connections, so they outlive each short-lived thread's handle.
        // Without it, each handle's connections would end with its cleanup when the thread exits.
        const bench::ConnectionPool pool;
        const Throughput plain = freshThreads(32, span, [&] {
            // Every thread is joined inside freshThreads, so the pool, which lives to the end of
            // this block, outlasts every handle that uses it.
            bench::BareClient bare(serverUrl, &pool);
            for (int i = 0; i < kCallsPerFreshThread; ++i) {
                bare.run(systemsUris);
            }
        });
        printThroughput("32 fresh threads per block:", "blocks of 32 new threads, 8 calls each (bare: shared pool)",
                        library, plain);
        bench::LentClients lent(serverUrl, kLibraryConnections);
        const Throughput capped = freshThreads(32, span, [&] {
            for (int i = 0; i < kCallsPerFreshThread; ++i) {
                lent.run(systemsUris);
            }
        });
        printThroughput("  bare held to 4 connections:", "the same, bare held to the same 4 connections", library,
                        capped);
    }

    std::printf("== RSS of the process, Passthru /Systems[0] on one thread\n");
    long after1k = 0;
    // RSS is read at call 1000, after start-up allocations, and again after the last call. The
    // growth printed is their difference.
    for (long i = 1; i <= rssCalls; ++i) {
        passthru("/Systems[0]");
        if (i == 1000) {
            after1k = rssKb();
        }
    }
    const long afterAll = rssKb();
    std::printf("RSS after 1000 calls %ld kB, after %ld calls %ld kB: growth %ld kB\n", after1k, rssCalls, afterAll,
                afterAll - after1k);
    // Kilobytes divided by 1024 give the megabytes shown in the README.
    bench::markdown("\nResident memory: %.1f MB after 1,000 calls, %.1f MB after %ld calls.", after1k / 1024.0,
                    afterAll / 1024.0, rssCalls);
    return 0;
}
