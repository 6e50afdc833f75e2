// SPDX-License-Identifier: Apache-2.0
// The curl transport sends what an HttpRequest holds, alone or together.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_session.h"
#include "redfish/client/transport.h"

using redfish_client_test::ClientSession;
using testing_support::BmcSimulator;

TEST(CurlTransport, SendsARequestsOwnHeadersAloneAndTogether)
{
    BmcSimulator bmc;
    ClientSession session(bmc);
    redfish::Service &service = session.service();
    const redfish::HttpRequest request{"GET", bmc.url() + "/redfish/v1/Systems/1", nullptr, {"X-Probe: sent"}};

    EXPECT_EQ(service.transport().perform(service, request, redfish::deadlineAfter(std::chrono::seconds(10))).status,
              200);
    for (const redfish::HttpAnswer &answer : service.transport().performTogether(service, {request, request})) {
        EXPECT_EQ(answer.status, 200);
    }
    const auto made = bmc.requests();
    ASSERT_EQ(made.size(), 3u);
    for (const auto &sent : made) {
        EXPECT_EQ(sent.header("X-Probe"), "sent");
    }
}
