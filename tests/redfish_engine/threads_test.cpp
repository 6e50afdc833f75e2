// SPDX-License-Identifier: Apache-2.0
// Calls run on the caller's thread, many threads share the library safely,
// and a certificate pin covers every exchange to its origin.
#include <dirent.h>
#include <jansson.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"

namespace redfish_engine_test {
namespace {

using Threads = EngineTest;
using Pins = EngineTest;

// On Linux, /proc/self/task holds one entry per thread of the process; "." and ".." are skipped.
// An unreadable directory gives 0.
int threadCount()
{
    int count = 0;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (dirent *entry = readdir(tasks)) {
            count += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(tasks);
    }
    return count;
}

TEST_F(Threads, NoThreadIsStartedPerOperation)
{
    // The 0.3 s delay keeps each read of Systems/1 open long enough for the 5 ms watcher to see
    // any thread the call starts.
    simulator->addFault(R"({"method": "GET", "path": "/redfish/v1/Systems/1", "delay": 0.3})");
    std::atomic<bool> done{false};
    std::atomic<int> most{0};
    std::thread watcher([&] {
        while (!done) {
            // Only the watcher writes `most`, so the separate load and store do not race with
            // another writer.
            most = std::max(most.load(), threadCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // The 50 ms pause lets the watcher record a baseline that already counts itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const int before = most.load();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(passthru("/Systems[0]"), "");
        EXPECT_EQ(Quarnlib_RedfishPatch("/Systems[Id=1]", "AssetTag", "x"), 0u);
    }
    done = true;
    watcher.join();
    // If the peak never rose above the baseline, no call started a thread while it ran.
    EXPECT_EQ(most.load(), before);
}

// Each of 64 threads makes 6 calls, alternating between two paths by the parity of t + i; threads
// 0, 8, ..., 56 (eight of them) also patch.
TEST_F(Threads, SixtyFourThreadsReadAndWriteSafely)
{
    constexpr int kThreads = 64;
    constexpr int kCalls = 6;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kCalls; ++i) {
                char result[8192];
                const char *path = (t + i) % 2 == 0 ? "/Systems[0]" : "/Systems[Id=dpu0]/Status/Health";
                failures += Quarnlib_Passthru(path, result) == 0 ? 0 : 1;
                QuarnExchangeInfo info;
                // Read straight after this thread's own call, the record must show an answered 200
                // even while other threads run exchanges in between.
                Quarnlib_LastExchangeGet(&info);
                failures += info.result == QUARN_EXCHANGE_ANSWERED && info.httpStatus == 200 ? 0 : 1;
                if (t % 8 == 0) {
                    failures += Quarnlib_RedfishPatch("/Systems[Id=1]", "AssetTag", "busy") == 0 ? 0 : 1;
                }
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(Threads, LastExchangeSeparatesTransportFromAnswer)
{
    // The collection answered 200 but has no member with that Id, so the result is NOT_RESOLVED
    // and not a transport failure.
    EXPECT_EQ(passthru("/Systems[Id=nonesuch]"), "");
    QuarnExchangeInfo info = lastExchange();
    EXPECT_EQ(info.result, QUARN_EXCHANGE_NOT_RESOLVED);  // answered, yet no such member
    EXPECT_EQ(info.httpStatus, 200u);

    // A 400 with an error body still counts as ANSWERED: the message comes from the first
    // ExtendedInfo Message, and the reason stays empty.
    simulator->addFault(R"({"method": "GET", "path": "/redfish/v1/Systems", "status": 400, "body":
        {"error": {"code": "Base.1.0.GeneralError", "message": "general",
                   "@Message.ExtendedInfo": [{"Message": "The request was malformed."}]}}})");
    EXPECT_EQ(passthru("/Systems"), "");
    info = lastExchange();
    EXPECT_EQ(info.result, QUARN_EXCHANGE_ANSWERED);
    EXPECT_EQ(info.httpStatus, 400u);
    EXPECT_STREQ(info.message, "The request was malformed.");
    EXPECT_STREQ(info.reason, "");

    testing_support::FastClock fast(0.01);  // the 60-second bound becomes its 2-second floor
    simulator->clearFaults();
    // The 70 s delay is beyond the scaled bound, so the read must give up well within the 10 s the
    // test allows.
    simulator->addFault(R"({"method": "GET", "path": "/redfish/v1/Systems", "delay": 70})");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(passthru("/Systems"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(lastExchange().result, QUARN_EXCHANGE_TIMED_OUT);
    EXPECT_TRUE(log.contains("Quarnlib_RedfishGetPayload: Timeout"));

    // No connection is expected at this address, so the result is CONNECT_FAILED with no HTTP
    // status and a non-empty reason.
    testing_support::ScopedVendorSpec::set(spec->serverUrl, "https://127.0.0.1:1");
    EXPECT_EQ(passthru("/Systems"), "");
    info = lastExchange();
    EXPECT_EQ(info.result, QUARN_EXCHANGE_CONNECT_FAILED);
    EXPECT_EQ(info.httpStatus, 0u);
    EXPECT_STRNE(info.reason, "");
}

// Reads certificate_sha256 from the simulator's info; a missing field gives "".
std::string certificateFingerprint(testing_support::BmcSimulator &bmc)
{
    json_t *info = json_loads(bmc.control("GET", "/_sim/info").c_str(), 0, nullptr);
    const char *fingerprint = json_string_value(json_object_get(info, "certificate_sha256"));
    std::string text = fingerprint != nullptr ? fingerprint : "";
    json_decref(info);
    return text;
}

TEST_F(Pins, EveryExchangeToThePinnedOriginIsChecked)
{
    const std::string fingerprint = certificateFingerprint(*simulator);
    ASSERT_FALSE(fingerprint.empty());
    // Adds a colon after every two hex digits, e.g. "ab12cd" becomes "ab:12:cd"; the pin must
    // accept either form.
    std::string withColons;
    for (size_t i = 0; i < fingerprint.size(); i += 2) {
        withColons += (i > 0 ? ":" : "") + fingerprint.substr(i, 2);
    }
    std::string wrong = fingerprint;
    // Changes only the first digit, switching it between '0' and '1', so the pin has the right
    // length but does not match.
    wrong[0] = wrong[0] == '0' ? '1' : '0';

    // The pin is set after the root was read unpinned, so the check must cover the very next
    // exchange and not only new lookups of the root.
    EXPECT_NE(passthru("/Systems"), "");  // the root is cached unpinned
    ASSERT_EQ(Quarnlib_RedfishPinCertificate(simulator->url().c_str(), wrong.c_str()), 0u);
    EXPECT_EQ(passthru("/Systems"), "");
    EXPECT_EQ(lastExchange().result, QUARN_EXCHANGE_TLS_FAILED);
    EXPECT_TRUE(log.contains("does not match the pinned fingerprint"));

    ASSERT_EQ(Quarnlib_RedfishPinCertificate(simulator->url().c_str(), withColons.c_str()), 0u);
    EXPECT_NE(passthru("/Systems"), "");
    // A null fingerprint removes the pin.
    ASSERT_EQ(Quarnlib_RedfishPinCertificate(simulator->url().c_str(), nullptr), 0u);
    EXPECT_NE(passthru("/Systems"), "");

    // Each of these must return 5: a URL with no host, a non-https scheme, a null target, a
    // fingerprint that is too short, one that is two digits too long, and one that is not hex.
    const std::string tooLong = fingerprint + "00";
    const std::string url = simulator->url();
    const std::pair<const char *, const char *> malformed[] = {
        {"https://", fingerprint.c_str()}, {"ftp://bmc", fingerprint.c_str()}, {nullptr, fingerprint.c_str()},
        {url.c_str(), "abc"}, {url.c_str(), tooLong.c_str()}, {url.c_str(), "zz"}};
    for (const auto &[target, hex] : malformed) {
        EXPECT_EQ(Quarnlib_RedfishPinCertificate(target, hex), 5u) << (target ? target : "NULL") << " " << hex;
    }
}

// A pin must not cost a handshake per request: checked connections are kept.
TEST_F(Pins, ExchangesKeepTheirConnectionPinnedOrNot)
{
    const std::string fingerprint = certificateFingerprint(*simulator);
    ASSERT_FALSE(fingerprint.empty());
    // Runs unpinned first, then pinned; the first read opens the connection, and the five reads
    // after it must all come from one peer address, so the connection is reused.
    for (const char *pin : {static_cast<const char *>(nullptr), fingerprint.c_str()}) {
        ASSERT_EQ(Quarnlib_RedfishPinCertificate(simulator->url().c_str(), pin), 0u);
        EXPECT_NE(passthru("/Systems[0]"), "");  // the connection is made here
        simulator->clearRequests();
        for (int i = 0; i < 5; ++i) {
            EXPECT_NE(passthru("/Systems[0]"), "");
        }
        std::set<std::string> peers;
        for (const testing_support::RecordedRequest &request : simulator->requests()) {
            peers.insert(request.peer);
        }
        EXPECT_EQ(peers.size(), 1u) << (pin != nullptr ? "pinned" : "unpinned");
    }
    // The pin is library state that SetUp does not clear, so it is removed before the next test.
    ASSERT_EQ(Quarnlib_RedfishPinCertificate(simulator->url().c_str(), nullptr), 0u);
}

}  // namespace
}  // namespace redfish_engine_test
