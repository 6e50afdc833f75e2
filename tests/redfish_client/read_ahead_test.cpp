// SPDX-License-Identifier: Apache-2.0
// Reads made together: how many go at once, what a busy BMC makes of them,
// and that callers take the answers the plain reads would have given them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client_session.h"
#include "core/clock.h"
#include "redfish/client/origin_back_off.h"
#include "redfish/client/read_ahead.h"
#include "support/log_capture.h"

using redfish_client_test::ClientSession;
using testing_support::BmcSimulator;
using testing_support::mostAtOnce;
using testing_support::RecordedRequest;
using testing_support::sequentialDepth;

namespace {

const std::vector<std::string> kEightResources = {
    "/redfish/v1/Systems/1",  "/redfish/v1/Systems/dpu0", "/redfish/v1/Systems/dpu1",  "/redfish/v1/Chassis/1",
    "/redfish/v1/Chassis/dpu0", "/redfish/v1/Chassis/dpu1", "/redfish/v1/Managers/BMC", "/redfish/v1/AccountService",
};

size_t requestsFor(const std::vector<RecordedRequest> &requests, const std::string &path)
{
    return std::count_if(requests.begin(), requests.end(), [&](const RecordedRequest &r) { return r.path == path; });
}

class ReadAheadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing_support::SimulatorOptions slow;
        slow.latencyMs = 150;  // a margin over a slow handshake: reads made together overlap
        owned = std::make_unique<BmcSimulator>(slow);
        simulator = owned.get();
    }
    static void TearDownTestSuite() { owned.reset(); }
    void SetUp() override
    {
        simulator->reset();
        redfish::forgetBackOffsForTesting();
    }
    void TearDown() override { redfish::forgetBackOffsForTesting(); }

    // Bodies of the plain reads, one after another, outside any read-ahead.
    // Reading them together once before leaves four open connections, so that
    // no handshake spreads out the starts of the reads a test measures.
    std::map<std::string, std::string> plainBodies(ClientSession &session)
    {
        std::map<std::string, std::string> bodies;
        for (const std::string &uri : kEightResources) {
            EXPECT_EQ(session.get(uri, &bodies[uri]), 200) << uri;
        }
        redfish::ReadAhead(session.service()).fetch(kEightResources);
        simulator->clearRequests();
        return bodies;
    }

    static inline std::unique_ptr<BmcSimulator> owned;
    static inline BmcSimulator *simulator = nullptr;
};

}  // namespace

TEST_F(ReadAheadTest, ReadsMadeTogetherOverlapNeverMoreThanFourAtOnce)
{
    ClientSession session(*simulator);
    const auto plain = plainBodies(session);
    {
        redfish::ReadAhead ahead(session.service());
        ahead.fetch(kEightResources);
        const auto made = simulator->requests();
        ASSERT_EQ(made.size(), 8u);
        EXPECT_EQ(mostAtOnce(made), redfish::kMaxReadsAtOnce);
        EXPECT_EQ(sequentialDepth(made), 2u);
        for (const std::string &uri : kEightResources) {
            std::string body;
            EXPECT_EQ(session.get(uri, &body), 200) << uri;
            EXPECT_EQ(body, plain.at(uri)) << uri;
            EXPECT_EQ(session.get(uri), 200) << uri << " is kept for the scope";
        }
        EXPECT_EQ(simulator->requests().size(), 8u) << "kept answers are not asked for again";
    }
    EXPECT_EQ(session.get(kEightResources[0]), 200);
    EXPECT_EQ(simulator->requests().size(), 9u) << "the answers went with their scope";
}

TEST_F(ReadAheadTest, AFailedAnswerIsGivenOnceASuccessfulOneForTheScope)
{
    const std::string missing = kEightResources[0];
    const std::string present = kEightResources[1];
    simulator->addFault(R"({"method": "GET", "path": ")" + missing + R"(", "status": 404})");
    ClientSession session(*simulator);
    redfish::ReadAhead ahead(session.service());
    ahead.fetch({missing, present});

    EXPECT_EQ(session.get(missing), 404);
    EXPECT_EQ(session.get(missing), 404);
    EXPECT_EQ(session.get(present), 200);
    EXPECT_EQ(session.get(present), 200);
    const auto made = simulator->requests();
    EXPECT_EQ(requestsFor(made, missing), 2u) << "asked again after the kept failure was taken";
    EXPECT_EQ(requestsFor(made, present), 1u);
}

// A BMC that answers 503 to reads made together gets the rest of them one at a
// time, and one at a time until the back-off has passed.
TEST_F(ReadAheadTest, A503AmongReadsMadeTogetherSendsTheRestOneAtATime)
{
    testing_support::FastClock clock(0.05);  // the back-off lasts 3 s
    ClientSession session(*simulator);
    const auto plain = plainBodies(session);
    const std::string busy = kEightResources[1];
    simulator->addFault(R"({"method": "GET", "path": ")" + busy + R"(", "status": 503, "times": 1})");
    // The others of the first four answer well after it, so that the 503 is
    // taken in before any of them frees its place.
    for (const std::string &slower : {kEightResources[0], kEightResources[2], kEightResources[3]}) {
        simulator->addFault(R"({"method": "GET", "path": ")" + slower + R"(", "delay": 0.3, "times": 1})");
    }
    {
        redfish::ReadAhead ahead(session.service());
        ahead.fetch(kEightResources);
        const auto made = simulator->requests();
        ASSERT_EQ(made.size(), 8u);
        const auto busyAnswer = std::find_if(made.begin(), made.end(), [&](auto &r) { return r.path == busy; });
        ASSERT_NE(busyAnswer, made.end());
        std::vector<RecordedRequest> after;
        std::copy_if(made.begin(), made.end(), std::back_inserter(after),
                     [&](const RecordedRequest &r) { return r.started > busyAnswer->answered; });
        EXPECT_EQ(after.size(), 4u);
        EXPECT_EQ(sequentialDepth(after), after.size()) << "one at a time after the 503";
        EXPECT_LE(mostAtOnce(made), redfish::kMaxReadsAtOnce);

        EXPECT_EQ(session.get(busy), 503) << "the answer the plain read would have had";
        for (const std::string &uri : kEightResources) {
            std::string body;
            EXPECT_EQ(session.get(uri, &body), 200) << uri;
            EXPECT_EQ(body, plain.at(uri)) << uri;
        }
        EXPECT_EQ(requestsFor(simulator->requests(), busy), 2u);
    }
    auto mostAtOnceInAFetch = [&] {
        simulator->clearRequests();
        redfish::ReadAhead ahead(session.service());
        ahead.fetch({kEightResources.begin(), kEightResources.begin() + 4});
        return mostAtOnce(simulator->requests());
    };
    EXPECT_EQ(mostAtOnceInAFetch(), 1u) << "backed off";
    quarn::clock::sleepFor(redfish::kBackOffTime);
    EXPECT_GT(mostAtOnceInAFetch(), 1u) << "the back-off has passed";
}

TEST_F(ReadAheadTest, FollowReadsTheLinksOfEachLevelTogether)
{
    ClientSession session(*simulator);
    plainBodies(session);
    std::vector<redfish::PayloadPtr> systems;
    std::vector<redfishPayload *> starts;
    for (const char *uri : {"/redfish/v1/Systems/1", "/redfish/v1/Systems/dpu0", "/redfish/v1/Systems/dpu1"}) {
        redfish::Outcome outcome = redfish::exchange(session.service(), "GET", uri, nullptr);
        ASSERT_TRUE(outcome.success) << uri;
        starts.push_back(outcome.payload.get());
        systems.push_back(std::move(outcome.payload));
    }
    const std::vector<std::string> paths = {"Links/Chassis[0]/Links/ComputerSystems[0]", "SecureBoot"};
    auto resolveAll = [&] {
        std::vector<std::string> rendered;
        for (redfishPayload *start : starts) {
            for (const std::string &path : paths) {
                redfish::Outcome found = redfish::readBelow(*start, path.c_str());
                char *text = found.success ? json_dumps(found.payload->json, JSON_SORT_KEYS) : nullptr;
                rendered.emplace_back(text != nullptr ? text : "");
                std::free(text);
            }
        }
        return rendered;
    };
    const std::vector<std::string> plain = resolveAll();
    simulator->clearRequests();

    redfish::ReadAhead ahead(session.service());
    ahead.follow(starts, paths);
    const auto made = simulator->requests();
    EXPECT_EQ(made.size(), 9u) << "three chassis and three SecureBoot, then the three systems they link";
    EXPECT_EQ(sequentialDepth(made), 3u) << "six reads four at a time, then three";
    EXPECT_EQ(resolveAll(), plain);
    EXPECT_EQ(simulator->requests().size(), 9u) << "every read on the paths was at hand";
}
