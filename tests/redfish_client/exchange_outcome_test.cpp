// SPDX-License-Identifier: Apache-2.0
// The client layer's outcome rule, writes and service release, against the simulator.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "redfish/client/client.h"
#include "support/client_read.h"
#include "support/bmc_simulator.h"

using testing_support::BmcSimulator;

namespace {

// What a call gave, taken whole.
struct Captured : testing_support::ClientRead {
    explicit Captured(redfish::Outcome outcome) { take(std::move(outcome)); }
    Captured() = default;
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

    // One read of the path on a new service, which is released before returning.
    static Captured get(const char *path, const char *pin = nullptr)
    {
        redfish::ServicePtr service = redfish::makeService(simulator->url().c_str(), nullptr, nullptr);
        EXPECT_TRUE(service);
        if (!service) {
            return {};
        }
        if (pin != nullptr) {
            EXPECT_TRUE(redfish::pinCertificate(*service, pin));
        }
        return Captured(redfish::read(*service, *redfish::parsePath(path)));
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
        uint16_t status;  // 0: nothing answered
        bool payload;
        bool unreadableBody = false;
    };
    const Case cases[] = {
        {"204 succeeds without payload", R"({"status": 204})", true, 204, false},
        {"empty 200 succeeds without payload", R"({"status": 200, "body": ""})", true, 200, false},
        {"JSON scalar body is unreadable", R"({"status": 200, "body": "\"just text\""})", false, 200, false, true},
        {"malformed JSON is unreadable", R"({"malformed": true})", false, 200, false, true},
        {"error keeps its body", R"({"status": 404, "body": {"error": {"code": "NotFound"}}})", false, 404, true},
        {"error without JSON", R"({"status": 500, "body": "oops", "headers": {"Content-Type": "text/plain"}})",
         false, 500, true},
        {"other content type is raw", R"({"status": 200, "body": "hello", "headers": {"Content-Type": "text/plain"}})",
         true, 200, true},
        {"dropped connection", R"({"drop": true})", false, 0, false},
        {"truncated body", R"({"truncate": true})", false, 0, false},
        {"202 with Location is followed once",
         R"({"status": 202, "headers": {"Location": "/redfish/v1/Systems"}})", true, 200, true},
    };
    Captured system = get("/Systems[0]");
    ASSERT_TRUE(system.success);
    const std::string body = R"({"AssetTag": "rack 7"})";
    const std::string target = redfish::targetUri(system.payload.get());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        simulator->clearFaults();
        std::string fault = c.fault;
        fault.insert(1, R"("path": "/redfish/v1/Systems/1", "method": "PATCH", )");
        simulator->addFault(fault);
        const Captured captured(redfish::write(*system.payload->service, redfish::Method::Patch, target, &body));
        EXPECT_EQ(captured.success, c.success);
        EXPECT_EQ(captured.status, c.status);
        EXPECT_EQ(captured.payload != nullptr, c.payload);
        EXPECT_EQ(captured.record.unreadableBody, c.unreadableBody);
        EXPECT_EQ(captured.record.answered(), c.status != 0);
        if (c.unreadableBody) {
            EXPECT_NE(captured.record.failureDetail().find("line 1"), std::string::npos)
                << captured.record.failureDetail();
        }
    }
    int patches = 0;
    for (const auto &request : simulator->requests()) {
        if (request.method == "PATCH") {
            ++patches;
            EXPECT_EQ(request.body, R"({"AssetTag": "rack 7"})");
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        }
    }
    // libcurl resends once when a reused connection dies before any answer.
    EXPECT_GE(patches, static_cast<int>(std::size(cases)));
}

TEST_F(ClientAgainstSimulator, NothingIsSentForABadBodyTargetOrService)
{
    redfish::ServicePtr service = redfish::makeService(simulator->url().c_str(), nullptr, nullptr);
    ASSERT_TRUE(service);
    const std::string notJson = "{";
    const Captured badBody(redfish::write(*service, redfish::Method::Post, "/redfish/v1/Systems", &notJson));
    EXPECT_FALSE(badBody.success);
    EXPECT_EQ(badBody.record.result, redfish::ExchangeResult::Failed);
    const Captured noTarget(redfish::write(*service, redfish::Method::Delete, "", nullptr));
    EXPECT_FALSE(noTarget.success);
    EXPECT_TRUE(simulator->requests().empty());

    for (const char *url : {"", "bmc.example", "ftp://bmc", "https://", "https://host/path"}) {
        EXPECT_FALSE(redfish::makeService(url, nullptr, nullptr)) << url;
    }
    const redfish::Authentication unknown{7, nullptr, nullptr, "t"};
    EXPECT_FALSE(redfish::makeService(simulator->url().c_str(), nullptr, &unknown));
}

TEST_F(ClientAgainstSimulator, PayloadsOutliveTheirServiceAndResolveBelow)
{
    Captured captured = get("/Systems[0]");
    ASSERT_TRUE(captured.success);
    // The creator's reference is gone; the payload still reaches the BMC for links.
    redfish::Outcome secureBoot = redfish::readBelow(*captured.payload, "SecureBoot/SecureBootEnable");
    ASSERT_TRUE(secureBoot.success);
    EXPECT_TRUE(json_is_boolean(json_object_get(secureBoot.payload->json, "SecureBootEnable")));
    EXPECT_FALSE(redfish::readBelow(*captured.payload, "/Absolute").success);

    redfish::Outcome model = redfish::readBelow(*captured.payload, "Model");
    ASSERT_TRUE(model.success);
    char *text = redfish::getPayloadStringValue(model.payload.get());
    ASSERT_NE(text, nullptr);
    EXPECT_GT(std::string(text).size(), 0u);
    std::free(text);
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
        std::string pin = digest;
        if (!matching) {
            pin[0] = pin[0] == '0' ? '1' : '0';
        }
        const Captured captured = get("/Systems", pin.c_str());
        EXPECT_EQ(captured.success, matching);
        EXPECT_EQ(captured.status, matching ? 200 : 0);
        EXPECT_EQ(captured.record.result,
                  matching ? redfish::ExchangeResult::Answered : redfish::ExchangeResult::TlsFailed);
    }
}
