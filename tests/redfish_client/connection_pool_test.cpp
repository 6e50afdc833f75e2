// SPDX-License-Identifier: Apache-2.0
// Connections outlive the threads that made them, and serve only their own
// origin and certificate pin, and only the process that made them.
#include <gtest/gtest.h>
#include <jansson.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client_session.h"
#include "support/log_capture.h"
#include "redfish/client/curl/connection_pool.h"
#include "redfish/client/outcome.h"
#include "redfish/client/transport.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/service.h"

using redfish_client_test::ClientSession;
using testing_support::BmcSimulator;

namespace {

constexpr const char *kResource = "/redfish/v1/Systems/1";

void onNewThread(const std::function<void()> &work)
{
    std::thread thread(work);
    thread.join();
}

std::string certificateFingerprint(BmcSimulator &bmc)
{
    json_t *info = json_loads(bmc.control("GET", "/_sim/info").c_str(), 0, nullptr);
    const char *fingerprint = json_string_value(json_object_get(info, "certificate_sha256"));
    std::string text = fingerprint != nullptr ? fingerprint : "";
    json_decref(info);
    return text;
}

// Connections from this host to the simulator that are open now, idle ones
// included (the simulator's log shows only those that carried a request).
size_t openConnectionsTo(const BmcSimulator &bmc)
{
    const unsigned long port = std::stoul(bmc.url().substr(bmc.url().rfind(':') + 1));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the column names
    size_t open = 0;
    while (std::getline(table, line)) {
        char remote[64] = {};
        unsigned int state = 0;
        if (std::sscanf(line.c_str(), "%*s %*s %63s %x", remote, &state) != 2) {
            continue;
        }
        const char *remotePort = std::strchr(remote, ':');
        open += remotePort != nullptr && std::strtoul(remotePort + 1, nullptr, 16) == port && state == 1 ? 1 : 0;
    }
    return open;
}

}  // namespace

TEST(ConnectionPool, AThreadStartedLaterTakesAnIdleConnection)
{
    BmcSimulator bmc;
    ClientSession session(bmc);
    for (int i = 0; i < 3; ++i) {
        onNewThread([&] { EXPECT_EQ(session.get(kResource), 200); });
    }
    const auto made = bmc.requests();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].peer, made[0].peer);
    EXPECT_EQ(made[2].peer, made[0].peer);
}

// Threads that call at once share the origin's four connections, and the
// next threads find them open.
TEST(ConnectionPool, ThreadsCallingAtOnceShareFourConnectionsPerOrigin)
{
    testing_support::SimulatorOptions slow;
    slow.latencyMs = 100;  // the threads of a wave overlap
    BmcSimulator bmc(slow);
    ClientSession session(bmc);
    auto wave = [&] {
        bmc.clearRequests();
        constexpr int kThreads = 16;
        std::latch start(kThreads);
        std::atomic<int> answered{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                start.arrive_and_wait();
                answered += session.get(kResource) == 200 ? 1 : 0;
            });
        }
        for (std::thread &thread : threads) {
            thread.join();
        }
        EXPECT_EQ(answered.load(), kThreads);
        const auto made = bmc.requests();
        EXPECT_LE(testing_support::mostAtOnce(made), redfish::kMaxConnectionsPerOrigin);
        std::set<std::string> peers;
        for (const auto &request : made) {
            peers.insert(request.peer);
        }
        return peers;
    };
    const std::set<std::string> first = wave();
    EXPECT_LE(first.size(), redfish::kMaxConnectionsPerOrigin);
    const std::set<std::string> second = wave();
    EXPECT_TRUE(std::includes(first.begin(), first.end(), second.begin(), second.end()))
        << "the second wave opened " << second.size() << " connections, not all of the first's";
}

// A thread calling back into the library while it holds the origin's lanes
// does not wait for itself: that one request goes beyond the budget. Another
// thread waits for a lane within its deadline, then ends as timed out.
TEST(ConnectionPool, ACallWithAllLanesHeldNeverWaitsPastItsDeadline)
{
    testing_support::FastClock clock;
    BmcSimulator bmc;
    ClientSession session(bmc);
    const std::string url = bmc.url() + kResource;
    auto holdAllLanes = [&] {
        std::vector<std::unique_ptr<redfish::LaneLease>> leases;
        for (size_t i = 0; i < redfish::kMaxConnectionsPerOrigin; ++i) {
            leases.push_back(std::make_unique<redfish::LaneLease>(url, "", redfish::deadlineAfter(std::chrono::seconds(1))));
        }
        return leases;
    };
    {
        const auto held = holdAllLanes();
        EXPECT_EQ(session.get(kResource), 200) << "on the thread that holds them";
    }
    std::promise<void> holding;
    std::promise<void> done;
    std::thread holder([&] {
        const auto held = holdAllLanes();
        holding.set_value();
        done.get_future().wait();
    });
    holding.get_future().wait();
    redfish::ExchangeRecord record;
    EXPECT_EQ(session.get(kResource, nullptr, &record), 0) << "on another thread";
    EXPECT_EQ(record.result, redfish::ExchangeResult::TimedOut);
    done.set_value();
    holder.join();
}

TEST(ConnectionPool, AConnectionServesOnlyThePinItWasMadeUnder)
{
    BmcSimulator bmc;
    const std::string fingerprint = certificateFingerprint(bmc);
    ASSERT_FALSE(fingerprint.empty());
    std::string wrong = fingerprint;
    wrong[0] = wrong[0] == '0' ? '1' : '0';
    ClientSession unpinned(bmc);
    ClientSession pinned(bmc, fingerprint);
    ClientSession wronglyPinned(bmc, wrong);

    EXPECT_EQ(unpinned.get(kResource), 200);
    redfish::ExchangeRecord record;
    EXPECT_EQ(wronglyPinned.get(kResource, nullptr, &record), 0);
    EXPECT_EQ(record.result, redfish::ExchangeResult::TlsFailed);
    EXPECT_EQ(pinned.get(kResource), 200);
    EXPECT_EQ(unpinned.get(kResource), 200);

    const auto made = bmc.requests();
    ASSERT_EQ(made.size(), 3u) << "nothing sent under the wrong pin";
    EXPECT_NE(made[1].peer, made[0].peer) << "a pinned read made its own checked connection";
    EXPECT_EQ(made[2].peer, made[0].peer);
}

// The child's sockets are the parent's too: it makes its own connection and
// leaves the parent's as they were.
TEST(ConnectionPool, AForkedChildMakesItsOwnConnection)
{
    BmcSimulator bmc;
    ClientSession session(bmc);
    EXPECT_EQ(session.get(kResource), 200);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(session.get(kResource) == 200 ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(session.get(kResource), 200);

    const auto made = bmc.requests();
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NE(made[1].peer, made[0].peer) << "the child's";
    EXPECT_EQ(made[2].peer, made[0].peer) << "the parent's, still open";
}

// An event stream's lane holds one slot and one connection: a lane that reads
// were made together on closes its other connections before the stream
// takes it, so the reads beside the stream stay within the origin's budget.
TEST(ConnectionPool, AStreamBesideReadsMadeTogetherKeepsTheBudget)
{
    testing_support::SimulatorOptions slow;
    slow.latencyMs = 100;  // the reads of a batch overlap
    BmcSimulator bmc(slow);
    ClientSession session(bmc);
    const std::vector<std::string> urls(redfish::kMaxConnectionsPerOrigin, bmc.url() + kResource);
    auto readTogether = [&] {
        std::vector<redfish::HttpRequest> requests;
        for (const std::string &url : urls) {
            requests.push_back(redfish::HttpRequest{"GET", url, nullptr, {}});
        }
        for (const redfish::HttpAnswer &answer :
             session.service().transport().performTogether(session.service(), requests)) {
            EXPECT_EQ(answer.status, 200);
        }
    };
    readTogether();
    ASSERT_GE(openConnectionsTo(bmc), 2u) << "the lane the stream takes holds several";

    redfish::HttpAnswer head;
    const redfish::HttpRequest request{
        "GET", bmc.url() + "/redfish/v1/EventService/SSE", nullptr, {"Accept: text/event-stream"}};
    std::unique_ptr<redfish::ByteStream> stream = session.service().transport().openStream(
        session.service(), request, redfish::deadlineAfter(std::chrono::seconds(10)),
        redfish::deadlineAfter(std::chrono::seconds(60)), head);
    ASSERT_NE(stream, nullptr) << head.reason;
    readTogether();
    EXPECT_LE(openConnectionsTo(bmc), redfish::kMaxConnectionsPerOrigin);
}
