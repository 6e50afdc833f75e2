// SPDX-License-Identifier: Apache-2.0
// One exchange through the fake device: the checks in their order, the
// completion codes, a busy BMC asked again, time-outs and a device that
// cannot be opened or polled.
#include <signal.h>
#include <sys/time.h>

#include <cstring>
#include <string>

#include "fake_bmc.h"
#include "ipmi/request.h"
#include "support/log_capture.h"

namespace ipmi_test {
namespace {

using quarn::ipmi::IpmiRequest;

struct ExchangeCase {
    const char *name;
    std::string script;  // the BMC, and replies to Get Device ID (06 01)
    QuarnStatus status;
    std::vector<std::string> logLines;  // after "zezodovo:<function>:<line>: "
};

std::string rules(const std::string &replies)
{
    return R"({"vendor": "dell", "rules": [{"netfn": 6, "cmd": 1, "replies": [)" + replies + "]}]}";
}

class Exchange : public IpmiTest {};

TEST_F(Exchange, ReportsEachFailureInTheCheckOrderAndAlwaysClosesTheDevice)
{
    testing_support::FastClock fast;  // the never-answered case waits out the poll
    const ExchangeCase cases[] = {
        {"answered", "{}", 0, {}},
        {"open fails", R"({"open_errors": [13]})", 24, {}},
        {"send refused", rules(R"({"send_errno": 5})"), 25, {}},
        {"never answered", rules(R"({"none": true})"), 27, {}},
        {"message id", rules(R"({"bmc": true, "msgid": 9})"), 28, {}},
        // The netfn is checked before the completion code is looked at.
        {"netfn", rules(R"({"data": "c9", "netfn": 9})"), 29, {}},
        {"command", rules(R"({"bmc": true, "cmd": 2})"), 30, {}},
        {"message id before netfn", rules(R"({"bmc": true, "msgid": 9, "netfn": 9})"), 28, {}},
        {"netfn before command", rules(R"({"bmc": true, "netfn": 9, "cmd": 2})"), 29, {}},
        {"0xC9", rules(R"({"cc": "0xc9"})"), 1,
         {"IPMI Response: netfn:7 cmd:1 dlen:1 status:c9 \n", "Parameter out of range \n"}},
        {"0xCC", rules(R"({"cc": "0xcc"})"), 1,
         {"IPMI Response: netfn:7 cmd:1 dlen:1 status:cc \n", "Invalid data field in request \n"}},
        {"0x80", rules(R"({"data": "80 00"})"), 31,
         {"IPMI Response: netfn:7 cmd:1 dlen:2 status:80 \n", "Parameter not supported \n"}},
        {"other code", rules(R"({"cc": "0xc1"})"), 31, {"IPMI Response: netfn:7 cmd:1 dlen:1 status:c1 \n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        use(c.script);
        testing_support::LogCapture log;
        const size_t descriptors = openDescriptors();
        IpmiRequest request(quarn::ipmi::kNetFnApp, 0x01);
        EXPECT_EQ(quarn::ipmi::exchange(request), c.status);
        EXPECT_EQ(logMessages(log), c.logLines);
        EXPECT_EQ(openDescriptors(), descriptors);
    }
}

TEST_F(Exchange, LeavesTheResponseReadableAfterACompletionCodeFailure)
{
    use(rules(R"({"data": "d5 01 02"})"));
    IpmiRequest request(quarn::ipmi::kNetFnApp, 0x01);
    ASSERT_EQ(quarn::ipmi::exchange(request), 31u);
    EXPECT_EQ(request.completionCode(), 0xD5);
    EXPECT_EQ(request.byte(2), 0x02);
    EXPECT_EQ(request.response().msg.data_len, 3);
    EXPECT_EQ(request.byte(3), 0) << "past the received length the buffer reads as zero";
}

struct BusyCase {
    const char *name;
    std::string replies;
    QuarnStatus status;
    size_t tries;  // 0: as many as the bound allows
};

// Busy, time-out and initialising answers are asked again, every other answer
// is final; the last answer is read as if it had been the only one.
TEST_F(Exchange, AsksABusyBmcAgainWithinTheBound)
{
    testing_support::FastClock fast;
    const BusyCase cases[] = {
        {"busy, then answered", R"({"cc": "0xc0"}, {"bmc": true})", 0, 2},
        {"time-out and initialising, then answered", R"({"cc": "0xc3"}, {"cc": "0xd2"}, {"bmc": true})", 0, 3},
        {"busy until the bound", R"({"cc": "0xd2"})", 31, 0},
        {"invalid command", R"({"cc": "0xc1"})", 31, 1},
        {"out of range", R"({"cc": "0xc9"})", 1, 1},
        {"unspecified", R"({"cc": "0xff"})", 31, 1},
        {"busy from another netfn", R"({"cc": "0xc0", "netfn": 9})", 29, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        use(rules(c.replies));
        testing_support::LogCapture log;
        const size_t descriptors = openDescriptors();
        IpmiRequest request(quarn::ipmi::kNetFnApp, 0x01);

        EXPECT_EQ(quarn::ipmi::exchange(request), c.status);

        const size_t tries = requests().size();
        const std::string gaveUp = "IPMI BMC still busy after " + std::to_string(tries) + " tries, giving up \n";
        if (c.tries == 0) {
            // Pauses of 0.2 s doubling to 2 s, each with as long again left
            // for the answer: at most 12 tries fit in 20 seconds.
            EXPECT_GT(tries, 1u);
            EXPECT_LE(tries, 12u);
            // Only the last answer is logged, then why it is final.
            EXPECT_EQ(logMessages(log),
                      (std::vector<std::string>{"IPMI Response: netfn:7 cmd:1 dlen:1 status:d2 \n", gaveUp}));
        } else {
            EXPECT_EQ(tries, c.tries);
            EXPECT_FALSE(log.contains("still busy")) << log.joined();
        }
        EXPECT_EQ(openDescriptors(), descriptors);
    }
}

TEST_F(Exchange, AnAnswerAfterABusyOneLeavesNothingOfIt)
{
    testing_support::FastClock fast;
    use(rules(R"({"data": "c0 11 22 33"}, {"data": "00 44"})"));
    IpmiRequest request(quarn::ipmi::kNetFnApp, 0x01);

    ASSERT_EQ(quarn::ipmi::exchange(request), 0u);

    EXPECT_EQ(request.received(), 2u);
    EXPECT_EQ(request.byte(1), 0x44);
    EXPECT_EQ(request.byte(2), 0) << "past the received length the buffer reads as zero";
}

// A signal that interrupts the wait makes poll fail, as it would on a real host.
void ignoreAlarm(int) {}

TEST_F(Exchange, ReportsAnInterruptedWaitAsAPollFailure)
{
    use(rules(R"({"none": true})"));
    struct sigaction action {};
    action.sa_handler = ignoreAlarm;
    action.sa_flags = SA_RESTART;
    struct sigaction previous {};
    sigaction(SIGALRM, &action, &previous);
    const itimerval every20ms{{0, 20000}, {0, 20000}};
    setitimer(ITIMER_REAL, &every20ms, nullptr);

    const size_t descriptors = openDescriptors();
    IpmiRequest request(quarn::ipmi::kNetFnApp, 0x01);
    const QuarnStatus status = quarn::ipmi::exchange(request);

    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    EXPECT_EQ(status, 26u);
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(Exchange, SendsTheKernelRecordsAsTheDriverExpectsThem)
{
    IpmiRequest request(0x2C, 0x02, std::array<uint8_t, 2>{0x52, 0xA5});
    const ipmi_req &sent = request.request();
    EXPECT_EQ(sent.addr_len, 8);
    EXPECT_EQ(std::memcmp(sent.addr, &bmcAddr, 8), 0);
    const uint8_t addressBytes[8] = {0x0C, 0, 0, 0, 0x0F, 0, 0, 0};
    EXPECT_EQ(std::memcmp(sent.addr, addressBytes, 8), 0);
    EXPECT_EQ(sent.msgid, 0);
    EXPECT_EQ(sent.msg.data_len, 2);
    EXPECT_EQ(request.response().msg.data_len, 255);
    EXPECT_EQ(request.response().addr_len, 8);
}

}  // namespace
}  // namespace ipmi_test
