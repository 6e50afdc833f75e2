// SPDX-License-Identifier: Apache-2.0
// One exchange through the fake device: the checks in their order, the
// completion codes, time-outs and a device that cannot be opened or polled.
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
        {"other code", rules(R"({"cc": "0xc0"})"), 31, {"IPMI Response: netfn:7 cmd:1 dlen:1 status:c0 \n"}},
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

TEST_F(Exchange, RecoversFromABusyBmcOnTheNextExchange)
{
    use(rules(R"({"cc": "0xc0"}, {"bmc": true})"));
    IpmiRequest busy(quarn::ipmi::kNetFnApp, 0x01);
    EXPECT_EQ(quarn::ipmi::exchange(busy), 31u);
    IpmiRequest answered(quarn::ipmi::kNetFnApp, 0x01);
    EXPECT_EQ(quarn::ipmi::exchange(answered), 0u);
    EXPECT_EQ(requests(), (std::vector<std::string>{"06 01", "06 01"}));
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
