// SPDX-License-Identifier: Apache-2.0
// The client layer's outcome rule, callbacks and release, against the simulator.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "redfish/client/client.h"
#include "support/bmc_simulator.h"

using testing_support::BmcSimulator;

namespace {

struct Captured {
    std::mutex mutex;
    std::condition_variable arrived;
    int calls = 0;
    bool success = false;
    uint16_t status = 0;
    redfishPayload *payload = nullptr;

    ~Captured() { redfish::cleanupPayload(payload); }

    static void callback(bool success, uint16_t status, redfishPayload *payload, void *context)
    {
        auto *self = static_cast<Captured *>(context);
        std::lock_guard lock(self->mutex);
        ++self->calls;
        self->success = success;
        self->status = status;
        redfish::cleanupPayload(self->payload);
        self->payload = payload;
        self->arrived.notify_all();
    }
};

class ClientAgainstSimulator : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        simulator = new BmcSimulator();
    }
    static void TearDownTestSuite()
    {
        delete simulator;
        simulator = nullptr;
    }
    void SetUp() override { simulator->reset(); }

    // One GET of the path on a new service; the service is released before returning.
    static void get(const char *path, Captured &captured)
    {
        redfish::Service *service = redfish::createServiceEnumerator(simulator->url().c_str(), nullptr, nullptr, 0);
        ASSERT_NE(service, nullptr);
        ASSERT_TRUE(redfish::getPayloadByPathAsync(service, path, nullptr, Captured::callback, &captured));
        redfish::serviceDecRefAndWait(service);
    }

    static BmcSimulator *simulator;
};

BmcSimulator *ClientAgainstSimulator::simulator = nullptr;

}  // namespace

TEST_F(ClientAgainstSimulator, OutcomeOfOneExchange)
{
    struct Case {
        const char *name;
        const char *fault;
        bool success;
        uint16_t status;
        bool payload;
    };
    const Case cases[] = {
        {"204 succeeds without payload", R"({"status": 204})", true, 204, false},
        {"empty 200 succeeds without payload", R"({"status": 200, "body": ""})", true, 200, false},
        {"JSON scalar body is unreadable", R"({"status": 200, "body": "\"just text\""})", false, 65534, false},
        {"malformed JSON is unreadable", R"({"malformed": true})", false, 65534, false},
        {"error keeps its body", R"({"status": 404, "body": {"error": {"code": "NotFound"}}})", false, 404, true},
        {"error without JSON", R"({"status": 500, "body": "oops", "headers": {"Content-Type": "text/plain"}})",
         false, 500, true},
        {"other content type is raw", R"({"status": 200, "body": "hello", "headers": {"Content-Type": "text/plain"}})",
         true, 200, true},
        {"dropped connection", R"({"drop": true})", false, 65535, false},
        {"truncated body", R"({"truncate": true})", false, 65535, false},
        {"202 with Location is followed once",
         R"({"status": 202, "headers": {"Location": "/redfish/v1/Systems"}})", true, 200, true},
    };
    Captured system;
    get("/Systems[0]", system);
    ASSERT_TRUE(system.success);
    redfishPayload *body = redfish::createRedfishPayloadFromString(R"({"AssetTag": "rack 7"})", nullptr);
    ASSERT_NE(body, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        simulator->clearFaults();
        std::string fault = c.fault;
        fault.insert(1, R"("path": "/redfish/v1/Systems/1", "method": "PATCH", )");
        simulator->addFault(fault);
        Captured captured;
        ASSERT_TRUE(redfish::patchPayloadAsync(system.payload, body, nullptr, Captured::callback, &captured));
        std::unique_lock lock(captured.mutex);
        ASSERT_TRUE(captured.arrived.wait_for(lock, std::chrono::seconds(30), [&] { return captured.calls > 0; }));
        EXPECT_EQ(captured.calls, 1);
        EXPECT_EQ(captured.success, c.success);
        EXPECT_EQ(captured.status, c.status);
        EXPECT_EQ(captured.payload != nullptr, c.payload);
    }
    redfish::cleanupPayload(body);
    int patches = 0;
    for (const auto &request : simulator->requests()) {
        if (request.method == "PATCH") {
            ++patches;
            EXPECT_EQ(request.body, R"({"AssetTag":"rack 7"})");
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        }
    }
    // libcurl resends once when a reused connection dies before any answer.
    EXPECT_GE(patches, static_cast<int>(std::size(cases)));
}

TEST_F(ClientAgainstSimulator, NothingStartsForABadPathAndNoCallbackComes)
{
    redfish::Service *service = redfish::createServiceEnumerator(simulator->url().c_str(), nullptr, nullptr, 0);
    ASSERT_NE(service, nullptr);
    Captured captured;
    for (const char *bad : {"Systems", "/Systems[", "/Systems[Id>3]"}) {
        EXPECT_FALSE(redfish::getPayloadByPathAsync(service, bad, nullptr, Captured::callback, &captured)) << bad;
    }
    EXPECT_FALSE(redfish::getPayloadByPathAsync(nullptr, "/Systems", nullptr, Captured::callback, &captured));
    redfish::serviceDecRefAndWait(service);
    EXPECT_EQ(captured.calls, 0);
    EXPECT_TRUE(simulator->requests().empty());

    for (const char *url : {"", "bmc.example", "ftp://bmc", "https://", "https://host/path"}) {
        EXPECT_EQ(redfish::createServiceEnumerator(url, nullptr, nullptr, 0), nullptr) << url;
    }
    const redfish::Authentication unknown{7, nullptr, nullptr, "t"};
    EXPECT_EQ(redfish::createServiceEnumerator(simulator->url().c_str(), nullptr, &unknown, 0), nullptr);
}

TEST_F(ClientAgainstSimulator, ReleaseWaitsForOutstandingCallbacks)
{
    simulator->addFault(R"({"path": "/redfish/v1/Systems", "delay": 0.5})");
    Captured captured;
    get("/Systems", captured);  // returns only after release-and-wait
    EXPECT_EQ(captured.calls, 1);
    EXPECT_TRUE(captured.success);
}

TEST_F(ClientAgainstSimulator, PayloadsOutliveTheirServiceAndResolveBelow)
{
    Captured captured;
    get("/Systems[0]", captured);
    ASSERT_TRUE(captured.success);
    // The creator's reference is gone; the payload still reaches the BMC for links.
    redfishPayload *secureBoot = redfish::getPayloadForPathString(captured.payload, "SecureBoot/SecureBootEnable");
    ASSERT_NE(secureBoot, nullptr);
    EXPECT_TRUE(json_is_boolean(json_object_get(secureBoot->json, "SecureBootEnable")));
    redfish::cleanupPayload(secureBoot);
    EXPECT_EQ(redfish::getPayloadForPathString(captured.payload, "/Absolute"), nullptr);

    redfishPayload *model = redfish::getPayloadForPathString(captured.payload, "Model");
    ASSERT_NE(model, nullptr);
    char *text = redfish::getPayloadStringValue(model);
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::string(text).size(), 0u);
    std::free(text);
    redfish::cleanupPayload(model);
}

TEST_F(ClientAgainstSimulator, PinnedCertificateMustMatch)
{
    const std::string hostPort = simulator->url().substr(std::string("https://").size());
    const std::string command = "openssl s_client -connect " + hostPort +
                                " </dev/null 2>/dev/null | openssl x509 -outform DER 2>/dev/null | sha256sum";
    FILE *pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char digest[65] = {};
    ASSERT_EQ(std::fread(digest, 1, 64, pipe), 64u);
    pclose(pipe);

    for (bool matching : {true, false}) {
        redfish::Service *service =
            redfish::createServiceEnumerator(simulator->url().c_str(), nullptr, nullptr, 0);
        ASSERT_NE(service, nullptr);
        std::string pin = digest;
        if (!matching) {
            pin[0] = pin[0] == '0' ? '1' : '0';
        }
        ASSERT_TRUE(redfish::setServiceCertificateFingerprint(service, pin.c_str()));
        Captured captured;
        ASSERT_TRUE(redfish::getPayloadByPathAsync(service, "/Systems", nullptr, Captured::callback, &captured));
        redfish::serviceDecRefAndWait(service);
        EXPECT_EQ(captured.success, matching);
        EXPECT_EQ(captured.status, matching ? 200 : 65535);
    }
}
