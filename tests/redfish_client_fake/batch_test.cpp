// SPDX-License-Identifier: Apache-2.0
// Reads made together: each answer is taken where the plain read asks for it
// and never asked of the transport again inside the scope (a failure only
// once, so that a retry asks the BMC), and an answer that says the BMC had
// too many sends the rest of the batch, and the batches after it, one at a time.
#include <string>
#include <vector>

#include "fake_bmc.h"
#include "redfish/client/read_ahead.h"

namespace redfish_fake_test {
namespace {

using redfish::ExchangeResult;
using testing_support::FakeRequest;
using testing_support::httpAnswer;
using testing_support::noAnswer;

class Batch : public FakeBmc {
protected:
    // For each request, how many of its batch were in flight when it started.
    std::vector<size_t> othersInFlight() const
    {
        std::vector<size_t> counts;
        for (const FakeRequest &request : transport->requests()) {
            counts.push_back(request.othersInFlight);
        }
        return counts;
    }

    const std::vector<std::string> members = {
        "/redfish/v1/Systems/1",  "/redfish/v1/Systems/dpu0",  "/redfish/v1/Systems/dpu1",
        "/redfish/v1/Chassis/1", "/redfish/v1/Chassis/dpu0", "/redfish/v1/Chassis/dpu1",
    };
};

TEST_F(Batch, KeptAnswersAreTakenWithoutAskingAgain)
{
    transport->script("GET", "/redfish/v1/Systems/dpu0", {httpAnswer(500), httpAnswer(200, R"({"Id": "dpu0"})")});
    {
        redfish::ReadAhead ahead(*service);
        ahead.fetch({members[0], members[1], members[2]});
        EXPECT_EQ(othersInFlight(), (std::vector<size_t>{0, 1, 2}));
        ahead.fetch({members[0]});  // at hand already
        EXPECT_EQ(transport->requests().size(), 3u);

        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(send("GET", members[0]).status, 200);
            EXPECT_EQ(send("GET", members[2]).status, 200);
        }
        EXPECT_EQ(transport->requests().size(), 3u);

        // The failed answer is given once; the read after it asks the BMC.
        EXPECT_EQ(send("GET", members[1]).status, 500);
        EXPECT_EQ(record.httpStatus, 500u);
        EXPECT_EQ(transport->requests().size(), 3u);
        EXPECT_EQ(send("GET", members[1]).status, 200);
        EXPECT_EQ(transport->requests().size(), 4u);
    }
    // The scope ended: its answers went with it.
    EXPECT_EQ(send("GET", members[0]).status, 200);
    EXPECT_EQ(transport->requests().size(), 5u);
}

struct BackOff {
    const char *name;
    redfish::HttpAnswer second;  // the answer to the second request of six
    std::vector<size_t> othersInFlight;
    bool nextBatchOneAtATime;
};

TEST_F(Batch, ABusyBmcGetsTheRestOneAtATime)
{
    const BackOff cases[] = {
        {"503", httpAnswer(503), {0, 1, 2, 3, 3, 0}, true},
        {"refused", noAnswer(ExchangeResult::ConnectFailed, "connection refused"), {0, 1, 2, 3, 3, 0}, true},
        {"500", httpAnswer(500), {0, 1, 2, 3, 3, 3}, false},
        {"404", httpAnswer(404), {0, 1, 2, 3, 3, 3}, false},
    };
    for (const BackOff &c : cases) {
        SCOPED_TRACE(c.name);
        redfish::forgetBackOffsForTesting();
        freshBmc();
        transport->script("GET", members[1], {c.second});
        {
            redfish::ReadAhead ahead(*service);
            ahead.fetch(members);
        }
        EXPECT_EQ(othersInFlight(), c.othersInFlight);

        freshBmc();
        {
            redfish::ReadAhead ahead(*service);
            ahead.fetch({members[0], members[1], members[2]});
        }
        EXPECT_EQ(othersInFlight(), c.nextBatchOneAtATime ? (std::vector<size_t>{0, 0, 0})
                                                           : (std::vector<size_t>{0, 1, 2}));
    }
}

TEST_F(Batch, ASingleBusyAnswerBacksNothingOff)
{
    transport->script("GET", members[1], {httpAnswer(503)});
    EXPECT_EQ(send("GET", members[1]).status, 503);
    redfish::ReadAhead ahead(*service);
    ahead.fetch({members[0], members[2], members[3]});
    EXPECT_EQ(othersInFlight(), (std::vector<size_t>{0, 0, 1, 2}));
}

}  // namespace
}  // namespace redfish_fake_test
