// SPDX-License-Identifier: Apache-2.0
// Side-by-side benchmark: the library against a bare keep-alive libcurl client
// that makes only the requests the same answer needs (the library's requests
// for a call, without the service-root read), in one process, interleaved.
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

#include "zezodovo.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string serverUrl;
std::string accessLog;

// ---- the server's access log -------------------------------------------------

struct LogSlice {
    size_t requests = 0;
    std::set<std::string> connections;
    std::vector<std::string> uris;
};

size_t logSize()
{
    std::ifstream in(accessLog, std::ios::ate | std::ios::binary);
    return in ? static_cast<size_t>(in.tellg()) : 0;
}

LogSlice logSince(size_t offset)
{
    // nginx writes its log line after the answer; give it a moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    LogSlice slice;
    std::ifstream in(accessLog, std::ios::binary);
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

// ---- the bare client ----------------------------------------------------------

size_t collect(char *data, size_t size, size_t count, void *user)
{
    static_cast<std::string *>(user)->append(data, size * count);
    return size * count;
}

class BareClient {
public:
    BareClient() : handle_(curl_easy_init())
    {
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle_, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(handle_, CURLOPT_USERNAME, "root");
        curl_easy_setopt(handle_, CURLOPT_PASSWORD, "calvin");
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
    }
    ~BareClient() { curl_easy_cleanup(handle_); }

    // GETs each URI and parses its JSON, as a client must to find the next link.
    bool run(const std::vector<std::string> &uris)
    {
        for (const std::string &uri : uris) {
            std::string body;
            const std::string url = serverUrl + uri;
            curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
            curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &body);
            if (curl_easy_perform(handle_) != CURLE_OK) {
                return false;
            }
            json_t *json = json_loadb(body.data(), body.size(), 0, nullptr);
            if (json == nullptr) {
                return false;
            }
            char *text = json_dumps(json, JSON_INDENT(2));
            std::free(text);
            json_decref(json);
        }
        return true;
    }

private:
    CURL *handle_;
};

// ---- the library's calls -------------------------------------------------------

bool passthru(const char *path)
{
    static thread_local char result[8192];
    return Quarnlib_Passthru(path, result) == 0;
}

bool dpusInfo()
{
    static thread_local DpuInfoList list;
    std::memset(&list, 0, sizeof list);
    return Quarnlib_GetDPUsInfo(&list) == 0;
}

struct Case {
    const char *name;
    std::function<bool()> call;
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * values.size()))];
}

double elapsedUs(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

bool isRootRead(const std::string &uri) { return uri == "/redfish/v1" || uri == "/redfish/v1/"; }

void latency(const Case &c, int calls)
{
    // The bare client's requests: what the library asked for, without the root.
    const size_t mark = logSize();
    if (!c.call()) {
        std::printf("%-32s library call failed\n", c.name);
        return;
    }
    std::vector<std::string> uris;
    for (const std::string &uri : logSince(mark).uris) {
        if (!isRootRead(uri)) {
            uris.push_back(uri);
        }
    }
    BareClient bare;
    std::vector<double> library, plain;
    size_t libraryRequests = 0;
    for (int i = 0; i < calls; ++i) {
        const size_t before = i < 100 ? logSize() : 0;
        auto start = Clock::now();
        c.call();
        library.push_back(elapsedUs(start));
        if (i < 100) {
            libraryRequests += logSince(before).requests;
        }
        start = Clock::now();
        bare.run(uris);
        plain.push_back(elapsedUs(start));
    }
    const double perCall = static_cast<double>(libraryRequests) / std::min(calls, 100);
    const double m1 = percentile(library, 0.5), m2 = percentile(plain, 0.5);
    const double p1 = percentile(library, 0.9), p2 = percentile(plain, 0.9);
    std::printf("%-36s requests %.1f vs %zu | median %7.0f vs %7.0f us = %.2fx | p90 %7.0f vs %7.0f us = %.2fx\n",
                c.name, perCall, uris.size(), m1, m2, m1 / m2, p1, p2, p1 / p2);
}

struct Throughput {
    double callsPerSecond;
    size_t connections;
};

Throughput throughput(int threads, std::chrono::milliseconds span, const std::function<void(std::atomic<bool> &,
                                                                                              std::atomic<long> &)> &loop)
{
    const size_t mark = logSize();
    std::atomic<bool> stop{false};
    std::atomic<long> calls{0};
    std::vector<std::thread> workers;
    const auto start = Clock::now();
    for (int i = 0; i < threads; ++i) {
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
    const int latencyCalls = argc > 3 ? std::atoi(argv[3]) : 2000;
    const long rssCalls = argc > 4 ? std::atol(argv[4]) : 100000;
    curl_global_init(CURL_GLOBAL_ALL);

    static VendorSpec spec{};
    spec.vendorId = 674;
    spec.serverUrl = strdup(serverUrl.c_str());
    spec.oemPath = strdup("Oem/Dell/DPUConfig");
    spec.userName = strdup("root");
    spec.password = strdup("calvin");
    spec.vendorName = strdup("Dell");
    spec.oemName = strdup("Dell");
    vendorSpec = &spec;

    const std::vector<Case> cases = {
        {"Passthru /Systems[0]", [] { return passthru("/Systems[0]"); }},
        {"Passthru /Systems[Id=DPU.Slot.3-1]", [] { return passthru("/Systems[Id=DPU.Slot.3-1]"); }},
        {"Passthru /Systems[0]/PowerState", [] { return passthru("/Systems[0]/PowerState"); }},
        {"GetDPUsInfo (dell)", [] { return dpusInfo(); }},
    };
    std::printf("== per call: library vs bare (requests, median, 90th percentile), %d calls each\n", latencyCalls);
    for (const Case &c : cases) {
        latency(c, latencyCalls);
    }
    // The host pins its BMC's certificate: pinned exchanges must keep their connections too.
    if (const char *pin = std::getenv("BENCH_PIN"); pin != nullptr && *pin != '\0') {
        if (Quarnlib_RedfishPinCertificate(serverUrl.c_str(), pin) == 0) {
            latency({"Passthru /Systems[0], pinned", [] { return passthru("/Systems[0]"); }}, latencyCalls);
            Quarnlib_RedfishPinCertificate(serverUrl.c_str(), nullptr);
        }
    }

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
    for (int threads : {1, 8, 32}) {
        const auto span = std::chrono::milliseconds(3000);
        Throughput library = throughput(threads, span, [](std::atomic<bool> &stop, std::atomic<long> &calls) {
            while (!stop) {
                passthru("/Systems[0]");
                ++calls;
            }
        });
        Throughput plain = throughput(threads, span, [&](std::atomic<bool> &stop, std::atomic<long> &calls) {
            BareClient bare;
            while (!stop) {
                bare.run(systemsUris);
                ++calls;
            }
        });
        std::printf("%2d threads: %8.0f vs %8.0f calls/s = %.2fx | connections %zu vs %zu\n", threads,
                    library.callsPerSecond, plain.callsPerSecond, library.callsPerSecond / plain.callsPerSecond,
                    library.connections, plain.connections);
    }

    std::printf("== RSS of the process, Passthru /Systems[0] on one thread\n");
    long after1k = 0;
    for (long i = 1; i <= rssCalls; ++i) {
        passthru("/Systems[0]");
        if (i == 1000) {
            after1k = rssKb();
        }
    }
    const long afterAll = rssKb();
    std::printf("RSS after 1000 calls %ld kB, after %ld calls %ld kB: growth %ld kB\n", after1k, rssCalls, afterAll,
                afterAll - after1k);
    return 0;
}
