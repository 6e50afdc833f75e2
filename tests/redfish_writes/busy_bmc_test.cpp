// SPDX-License-Identifier: Apache-2.0
// A busy BMC (503 or 429 with Retry-After) is asked again once for a GET,
// after the pause it names, when that fits in the exchange's time; a write
// is never sent again.
#include <cstdlib>
#include <ctime>
#include <string>

#include "simulator_fixture.h"
#include "zezodovo.h"

namespace redfish_writes_test {
namespace {

constexpr const char *kSystemUri = "/redfish/v1/Systems/dpu0";
constexpr const char *kResetUri = "/redfish/v1/Systems/dpu0/Actions/ComputerSystem.Reset";

// An HTTP date (IMF-fixdate) this many seconds from now.
std::string httpDateIn(int seconds)
{
    const std::time_t moment = std::time(nullptr) + seconds;
    std::tm parts{};
    gmtime_r(&moment, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

struct BusyCase {
    const char *name;
    const char *method;  // GET reads kSystemUri; POST posts the reset
    int status;
    const char *retryAfter;  // "" for none; "date": an HTTP date 3 s from when the test runs
    bool everyTime;          // busy on every request, not only the first
    bool succeeds;
    long sent;
    const char *logged;  // nullptr: nothing in particular
};

class BusyBmc : public SimulatorTest, public ::testing::WithParamInterface<BusyCase> {};

TEST_P(BusyBmc, ReadIsAskedAgainOnceWhenThePauseFits)
{
    const BusyCase &c = GetParam();
    testing_support::FastClock fast(0.01);
    const bool read = std::string(c.method) == "GET";
    const char *uri = read ? kSystemUri : kResetUri;
    std::string fault = std::string(R"({"method": ")") + c.method + R"(", "path": ")" + uri +
                        R"(", "status": )" + std::to_string(c.status);
    const std::string retryAfter = std::string(c.retryAfter) == "date" ? httpDateIn(3) : c.retryAfter;
    if (!retryAfter.empty()) {
        fault += R"(, "headers": {"Retry-After": ")" + retryAfter + "\"}";
    }
    fault += c.everyTime ? "}" : R"(, "times": 1})";
    bmc().addFault(fault);

    bool succeeded = false;
    if (read) {
        char *text = Quarnlib_RedfishGetPayloadString("/Systems[1]");  // dpu0, by its own URI
        succeeded = text != nullptr;
        std::free(text);
    } else {
        succeeded = Quarnlib_RedfishPostAsync(uri, R"({"ResetType": "On"})", nullptr) == 0;
    }
    EXPECT_EQ(succeeded, c.succeeds) << log_.joined();
    EXPECT_EQ(count(c.method, uri), c.sent);
    if (c.logged != nullptr) {
        EXPECT_TRUE(log_.contains(c.logged)) << log_.joined();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BusyBmc,
    ::testing::Values(
        BusyCase{"ServiceUnavailableThenAnswered", "GET", 503, "5", false, true, 2, "asked again once in 5 s"},
        BusyCase{"PauseLongerThanTheExchange", "GET", 503, "120", false, false, 1,
                 "a pause of 120 s does not fit in the exchange's 60 s; not asked again"},
        BusyCase{"TooManyRequestsUntilADate", "GET", 429, "date", false, true, 2, "(busy): asked again once"},
        BusyCase{"StillBusyIsAskedOnlyOnce", "GET", 503, "1", true, false, 2, nullptr},
        BusyCase{"BusyWithoutRetryAfter", "GET", 503, "", false, false, 1, nullptr},
        BusyCase{"WriteIsNeverSentAgain", "POST", 503, "1", false, false, 1, nullptr}),
    [](const auto &param) { return std::string(param.param.name); });

}  // namespace
}  // namespace redfish_writes_test
