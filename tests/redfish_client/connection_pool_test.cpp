// SPDX-License-Identifier: Apache-2.0
// Connections outlive the threads that made them, and serve only their own
// origin and certificate pin, and only the process that made them.
#include <gtest/gtest.h>
#include <jansson.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "client_session.h"
#include "redfish/client/exchange_record.h"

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
    EXPECT_EQ(wronglyPinned.get(kResource), redfish::kStatusTransportFailure);
    EXPECT_EQ(redfish::lastExchange().result, redfish::ExchangeResult::TlsFailed);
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
