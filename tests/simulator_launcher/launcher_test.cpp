// SPDX-License-Identifier: Apache-2.0
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/bmc_simulator.h"

using testing_support::BmcSimulator;
using testing_support::RecordedRequest;
using testing_support::SimulatorOptions;

namespace {

// Probes the server root with a body-less request. Any completed transfer counts as listening,
// because curl_easy_perform returns CURLE_OK for every HTTP status, including 401, unless
// fail-on-error is set.
bool somethingListens(const std::string &url)
{
    CURL *handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, (url + "/redfish/v1/").c_str());
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
    // Bypasses any proxy from the environment, so the probe reaches the loopback port directly.
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    CURLcode result = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    return result == CURLE_OK;
}

}  // namespace

// The simulator lives in an inner block, so its destructor has stopped the child before the final
// probe runs.
TEST(SimulatorLauncher, StartsServesRecordsAndStops)
{
    std::string url;
    {
        SimulatorOptions options;
        options.user = "admin";
        options.password = "launcher-pw";
        BmcSimulator simulator(options);
        url = simulator.url();
        EXPECT_TRUE(somethingListens(url));
        // rfind with position 0 is a starts-with check: the URL must begin with the loopback HTTPS
        // prefix.
        EXPECT_EQ(url.rfind("https://127.0.0.1:", 0), 0u) << url;

        EXPECT_NE(simulator.resource("/redfish/v1").find("\"Vendor\": \"Contoso\""), std::string::npos);
        simulator.setResource("/redfish/v1/Systems/dpu0/SecureBoot",
                              R"({"Id": "SecureBoot", "SecureBootEnable": false})");
        EXPECT_NE(simulator.resource("/redfish/v1/Systems/dpu0/SecureBoot").find("false"), std::string::npos);

        // A Redfish request without credentials: refused and recorded.
        simulator.clearRequests();
        // control, unlike the checked helpers, does not throw on a 401; the status is read back
        // through lastStatus.
        simulator.control("GET", "/redfish/v1/Systems");
        EXPECT_EQ(simulator.lastStatus(), 401);
        auto recorded = simulator.requests();
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].method, "GET");
        EXPECT_EQ(recorded[0].path, "/redfish/v1/Systems");
        EXPECT_EQ(recorded[0].status, 401);
        // header matches names case-insensitively, so the lowercase name finds the Content-Type
        // header.
        EXPECT_EQ(recorded[0].header("content-type"), "application/json");
    }
    // The destructor has killed the child, so the same URL no longer answers.
    EXPECT_FALSE(somethingListens(url));
}

TEST(SimulatorLauncher, UnknownTreeFailsAtOnce)
{
    SimulatorOptions options;
    options.tree = "no-such-tree";
    // With an unknown tree the child never prints its LISTENING line, so construction ends in
    // std::runtime_error instead of a running simulator.
    EXPECT_THROW(BmcSimulator{options}, std::runtime_error);
}

TEST(SimulatorLauncher, ServesSharedMockupInPlace)
{
    ZEZODOVO_MOCKUP_OR_SKIP(mockup, "public-smartnic");
    SimulatorOptions options;
    options.tree = mockup;
    BmcSimulator simulator(options);
    EXPECT_NE(simulator.resource("/redfish/v1/Systems/Card1-SoC").find("\"DPU\""), std::string::npos);
}

TEST(SimulatorLauncher, SequentialDepthCountsRequestsMadeOneAfterAnother)
{
    // Builds a record that carries only times. A negative answered time marks a request that was
    // never answered, and sequentialDepth never lets it lead into a later request.
    auto at = [](double started, double answered) {
        RecordedRequest request;
        request.started = started;
        request.answered = answered;
        return request;
    };
    struct Case {
        const char *name;
        std::vector<RecordedRequest> requests;
        size_t depth;
    };
    // Traced for "two reads beside a chain of two": sorted by start, the requests are (0,1),
    // (0.5,4), (2,3). (2,3) follows (0,1), because 1 <= 2, which gives 2. (0.5,4) ends at 4, after
    // 2 has already started, so the depth stays 2.
    const Case cases[] = {
        {"none", {}, 0},
        {"together", {at(0, 5), at(1, 6), at(2, 7)}, 1},
        {"one after another", {at(10, 11), at(0, 1), at(2, 3)}, 3},
        {"two reads beside a chain of two", {at(0, 1), at(0.5, 4), at(2, 3)}, 2},
        {"an unanswered request ends a chain", {at(0, -1), at(1, 2), at(3, -1)}, 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(testing_support::sequentialDepth(c.requests), c.depth) << c.name;
    }
}

TEST(SimulatorLauncher, LatencyAndWorkersFromOptionsShowInTheLog)
{
    SimulatorOptions options;
    options.latencyMs = 20;
    options.workers = 1;
    // A latency of 20 ms and a single worker should both be echoed by /_sim/config.
    BmcSimulator simulator(options);
    std::string config = simulator.control("GET", "/_sim/config");
    EXPECT_NE(config.find("\"latency_ms\": 20"), std::string::npos) << config;
    EXPECT_NE(config.find("\"workers\": 1"), std::string::npos) << config;
    simulator.control("GET", "/redfish/v1/");
    simulator.control("GET", "/redfish/v1/Systems");
    // Only the two Redfish calls are expected in the log, not the /_sim/config call made before
    // them.
    auto recorded = simulator.requests();
    ASSERT_EQ(recorded.size(), 2u);
    for (const auto &request : recorded) {
        // Times are in seconds, so the 20 ms latency shows up as at least 0.02 between start and
        // answer.
        EXPECT_GE(request.answered - request.started, 0.02);
    }
    // The two control calls block one after the other, so the second starts after the first is
    // answered.
    EXPECT_EQ(testing_support::sequentialDepth(recorded), 2u);
}

namespace {

// Reads an event stream until its first event has come whole, then hangs up.
size_t untilFirstEvent(char *data, size_t size, size_t count, void *received)
{
    auto *text = static_cast<std::string *>(received);
    text->append(data, size * count);
    // Returning 0, less than the byte count, makes curl abort the transfer with a write error.
    // That is how the client hangs up once it holds a data line and the blank line that ends the
    // event.
    return text->find("data: ") != std::string::npos && text->find("\n\n") != std::string::npos ? 0 : size * count;
}

template <typename Condition>
bool within10Seconds(Condition condition)
{
    // 1000 tries with 10 ms sleeps give roughly ten seconds, plus the time the condition itself
    // takes.
    for (int tries = 0; tries < 1000; ++tries) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(SimulatorLauncher, CountsOpenStreamsAndEmitsEvents)
{
    BmcSimulator simulator;
    std::string received;
    // curl_easy_perform blocks in this thread until the first event arrives or the 20 s timeout
    // ends, so the main thread can drive the simulator meanwhile.
    std::thread client([&] {
        CURL *handle = curl_easy_init();
        curl_easy_setopt(handle, CURLOPT_URL, (simulator.url() + "/redfish/v1/EventService/SSE").c_str());
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 0L);
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, untilFirstEvent);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
        curl_easy_perform(handle);
        curl_easy_cleanup(handle);
    });
    // Waits until the server counts the subscription before emitting; an event sent earlier would
    // reach no stream.
    ASSERT_TRUE(within10Seconds([&] { return simulator.openStreams() == 1; }));
    simulator.emitEvent(R"({"MessageId": "ResourceEvent.1.0.ResourceChanged", "OriginOfCondition": "/redfish/v1/Systems/dpu0"})");
    // Joined only after the emit, since the client returns only once the event has come or its
    // timeout has run out.
    client.join();
    EXPECT_NE(received.find("id: 1\n"), std::string::npos) << received;
    // The string given as OriginOfCondition is expected back in the event in object form, under
    // @odata.id.
    EXPECT_NE(received.find("\"OriginOfCondition\": {\"@odata.id\": \"/redfish/v1/Systems/dpu0\"}"), std::string::npos);
    // After the client hangs up, the count should drop back to zero.
    EXPECT_TRUE(within10Seconds([&] { return simulator.openStreams() == 0; }));
    // This posts to /_sim/streams/restart through checked, so the test fails if the simulator
    // answers outside 2xx.
    simulator.streamFault("restart");
}
