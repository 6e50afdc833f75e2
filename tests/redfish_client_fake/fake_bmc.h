// SPDX-License-Identifier: Apache-2.0
// A service of the client layer on the in-memory transport, holding the
// contoso tree (user "reader", Basic), and reads that keep what a caller sees.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "redfish/client/client.h"
#include "redfish/client/outcome.h"
#include "redfish/client/origin_back_off.h"
#include "redfish/client/payload.h"
#include "redfish/client/root_cache.h"
#include "redfish/client/service.h"
#include "redfish/client/exchange_policy.h"
#include "support/client_read.h"
#include "support/fake_transport.h"
#include "support/log_capture.h"

namespace redfish_fake_test {

inline constexpr const char *kBmc = "https://bmc.test";
inline constexpr const char *kElsewhere = "https://elsewhere.test";

// What a read gave its caller.
struct Read : testing_support::ClientRead {
    // The payload's text, keys sorted; "" without one.
    std::string text() const
    {
        if (!payload) {
            return {};
        }
        char *dumped = json_dumps(payload->json, JSON_COMPACT | JSON_SORT_KEYS);
        std::string result = dumped != nullptr ? dumped : "";
        std::free(dumped);
        return result;
    }
};

class FakeBmc : public ::testing::Test {
protected:
    void SetUp() override
    {
        forget();
        freshBmc();
        const redfish::Authentication basic{redfish::kAuthBasic, "reader", "secret", nullptr};
        redfish::useTransportForNewServices(transport);
        owned = redfish::makeService(kBmc, nullptr, &basic);
        service = owned.get();
        redfish::useTransportForNewServices(nullptr);
        ASSERT_NE(service, nullptr);
    }
    void TearDown() override
    {
        owned.reset();
        forget();
    }

    // The contoso tree, nothing scripted, no request recorded.
    void freshBmc()
    {
        transport->reset();
        transport->loadTree(ZEZODOVO_SOURCE_DIR "/bmc-simulator/trees/contoso");
    }

    // The service root and the back-off are kept per origin, process-wide.
    static void forget()
    {
        redfish::forgetAllRootsForTesting();
        redfish::forgetBackOffsForTesting();
    }

    Read read(const std::string &path)
    {
        Read result;
        const auto steps = redfish::parsePath(path);
        EXPECT_TRUE(steps) << path;
        if (steps) {
            result.take(redfish::read(*service, *steps));
        }
        return result;
    }

    // A plain exchange, and the record it left.
    redfish::Outcome send(const char *method, const std::string &uri, const std::string *body = nullptr)
    {
        redfish::Outcome outcome = redfish::exchange(*service, method, uri, body);
        record = outcome.exchange;
        return outcome;
    }

    // Requests asked since the root was read ("METHOD target" each).
    std::vector<std::string> askedAfterRoot() const
    {
        std::vector<std::string> asked = transport->asked();
        std::erase(asked, "GET /redfish/v1/");
        return asked;
    }

    std::shared_ptr<testing_support::FakeTransport> transport = std::make_shared<testing_support::FakeTransport>();
    redfish::ServicePtr owned;
    redfish::Service *service = nullptr;
    redfish::ExchangeRecord record;
    testing_support::LogCapture log;
    testing_support::FastClock clock;  // a named pause of 1 s takes 10 ms; a back-off lasts 0.6 s
};

}  // namespace redfish_fake_test
