// SPDX-License-Identifier: Apache-2.0
// The fake device against the kernel driver's recorded behaviour, and a real
// client (ipmitool) running unchanged through it.
#include <fcntl.h>
#include <linux/ipmi.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "fake_bmc.h"

namespace ipmi_test {
namespace {

// Gives the names the expected strings use for the errno values those strings contain; any other
// value is printed in decimal.
std::string errnoName(int code)
{
    switch (code) {
    case EAGAIN:
        return "EAGAIN";
    case EINVAL:
        return "EINVAL";
    case EMSGSIZE:
        return "EMSGSIZE";
    case ENOTTY:
        return "ENOTTY";
    case EFAULT:
        return "EFAULT";
    default:
        return std::to_string(code);
    }
}

// errno is read only on failure. It must be called directly on the ioctl's result, before anything
// else can change errno.
std::string rc(int result) { return result == 0 ? "rc=OK" : "rc=" + errnoName(errno); }

// Drives one descriptor of the device with the driver's own records.
class Probe {
public:
    // Under the preload, /dev/ipmi0 opens the fake device. fd_ is -1 when the open fails.
    Probe() : fd_(open("/dev/ipmi0", O_RDWR)) {}
    ~Probe() { closeDevice(); }
    int fd() const { return fd_; }
    // Can be called more than once: it resets fd_ to -1, so the "send then close" step and the
    // destructor do not close twice.
    void closeDevice()
    {
        if (fd_ >= 0) {
            close(fd_);
            fd_ = -1;
        }
    }

    // The defaults build a well-formed system-interface request on channel 0x0F with an 8-byte
    // address. The extra parameters let steps make each malformed variant.
    std::string send(uint8_t netfn, uint8_t cmd, std::vector<uint8_t> data, long msgid, short channel = 0x0F,
                     int addrType = IPMI_SYSTEM_INTERFACE_ADDR_TYPE, unsigned addrLen = 8)
    {
        ipmi_addr address{};
        address.addr_type = addrType;
        address.channel = channel;
        ipmi_req request{};
        request.addr = reinterpret_cast<unsigned char *>(&address);
        request.addr_len = addrLen;
        request.msgid = msgid;
        request.msg.netfn = netfn;
        request.msg.cmd = cmd;
        // An empty payload is sent as a null pointer with length 0.
        request.msg.data = data.empty() ? nullptr : data.data();
        request.msg.data_len = static_cast<unsigned short>(data.size());
        return rc(ioctl(fd_, IPMICTL_SEND_COMMAND, &request));
    }

    // `command` chooses RECEIVE_MSG or RECEIVE_MSG_TRUNC. addrLen and dataLen are the capacities
    // given to the device, and the buffer is larger than any dataLen the steps pass.
    std::string receive(unsigned long command, unsigned addrLen, unsigned short dataLen)
    {
        ipmi_system_interface_addr address{};
        uint8_t data[300] = {};
        ipmi_recv received{};
        received.addr = reinterpret_cast<unsigned char *>(&address);
        received.addr_len = addrLen;
        received.msg.data = data;
        received.msg.data_len = dataLen;
        const int result = ioctl(fd_, command, &received);
        std::string text = rc(result);
        // After EMSGSIZE the record is printed only if the device filled it in: recv_type is set
        // and the length fits the capacity. Plain RECEIVE_MSG leaves recv_type 0, so only
        // "rc=EMSGSIZE" appears, while TRUNC with capacity 3 prints "len=3" and three bytes.
        if (result == 0 || (errno == EMSGSIZE && received.msg.data_len <= dataLen && received.recv_type != 0)) {
            char head[128];
            std::snprintf(head, sizeof head, " recv_type=%d msgid=%ld addr_len=%u addr=%02x/%02x/lun%d netfn=%02x cmd=%02x len=%u:",
                          received.recv_type, received.msgid, received.addr_len, address.addr_type, address.channel,
                          address.lun, received.msg.netfn, received.msg.cmd, received.msg.data_len);
            text += head;
            for (unsigned i = 0; i < received.msg.data_len; ++i) {
                char byte[4];
                std::snprintf(byte, sizeof byte, " %02x", data[i]);
                text += byte;
            }
        }
        return text;
    }

    // Returns "0" on timeout, "-1" on error, and otherwise revents in hex. The expected 0x41 is
    // POLLIN|POLLRDNORM on Linux.
    std::string pollFor(int timeoutMs) const
    {
        pollfd ready{fd_, POLLIN | POLLRDNORM, 0};
        const int n = poll(&ready, 1, timeoutMs);
        if (n <= 0) {
            return std::to_string(n);
        }
        char text[32];
        std::snprintf(text, sizeof text, "revents=0x%x", ready.revents);
        return text;
    }

private:
    int fd_;
};

// One action, and the exact text the kernel driver gave for it. Steps are compared as strings.
struct Step {
    const char *what;
    std::function<std::string()> run;
    std::string driver;  // what the kernel driver answered
};

class FakeDevice : public IpmiTest {};

TEST_F(FakeDevice, BehavesAsTheKernelDriverDid)
{
    // Get Device ID gets fixed bytes, and 2c 02 gets only completion code c1, which "RECEIVE_MSG
    // #2" expects as "len=1: c1".
    use(R"({"vendor": "dell", "rules": [
        {"netfn": 6, "cmd": 1, "replies": [{"data": "00 20 00 01 23 02 07 a2 02 00 34 12"}]},
        {"netfn": 44, "cmd": 2, "replies": [{"cc": "0xc1"}]}]})");
    Probe probe;
    // A second descriptor on the same device shows that answers are queued per descriptor, not per
    // device.
    Probe other;
    ASSERT_GE(probe.fd(), 0);
    // Payload sizes on both sides of the limit: 270 is accepted, 271 and 273 get EMSGSIZE.
    const std::vector<uint8_t> big273(273), big271(271), big270(270);
    // The steps share one queue and run in order. The answer to msgid=7 stays queued through the
    // EMSGSIZE and EINVAL receives, so poll still reports it. Only the TRUNC receive with capacity
    // 3 takes it, and then poll shows the queue empty. Answers come back with netfn+1 (06 to 07,
    // 2c to 2d) from the system-interface address 0c on channel 0f.
    const Step steps[] = {
        {"recv on empty queue", [&] { return probe.receive(IPMICTL_RECEIVE_MSG_TRUNC, 8, 255); }, "rc=EAGAIN"},
        {"poll(0) empty", [&] { return probe.pollFor(0); }, "0"},
        {"send 06 01 msgid=7", [&] { return probe.send(0x06, 0x01, {}, 7); }, "rc=OK"},
        {"poll(2000) after send", [&] { return probe.pollFor(2000); }, "revents=0x41"},
        {"another descriptor sees nothing", [&] { return other.pollFor(0); }, "0"},
        {"RECEIVE_MSG data_len=3", [&] { return probe.receive(IPMICTL_RECEIVE_MSG, 8, 3); }, "rc=EMSGSIZE"},
        {"poll(0) after EMSGSIZE", [&] { return probe.pollFor(0); }, "revents=0x41"},
        {"TRUNC addr_len=4", [&] { return probe.receive(IPMICTL_RECEIVE_MSG_TRUNC, 4, 255); }, "rc=EINVAL"},
        {"poll(0) after EINVAL", [&] { return probe.pollFor(0); }, "revents=0x41"},
        {"TRUNC data_len=3", [&] { return probe.receive(IPMICTL_RECEIVE_MSG_TRUNC, 8, 3); },
         "rc=EMSGSIZE recv_type=1 msgid=7 addr_len=8 addr=0c/0f/lun0 netfn=07 cmd=01 len=3: 00 20 00"},
        {"poll(0) after TRUNC", [&] { return probe.pollFor(0); }, "0"},
        {"send 06 01 msgid=1", [&] { return probe.send(0x06, 0x01, {}, 1); }, "rc=OK"},
        {"send 2c 02 52 a5 msgid=2", [&] { return probe.send(0x2C, 0x02, {0x52, 0xA5}, 2); }, "rc=OK"},
        {"RECEIVE_MSG #1", [&] { return probe.receive(IPMICTL_RECEIVE_MSG, 8, 255); },
         "rc=OK recv_type=1 msgid=1 addr_len=8 addr=0c/0f/lun0 netfn=07 cmd=01 len=12: "
         "00 20 00 01 23 02 07 a2 02 00 34 12"},
        {"RECEIVE_MSG #2", [&] { return probe.receive(IPMICTL_RECEIVE_MSG, 8, 255); },
         "rc=OK recv_type=1 msgid=2 addr_len=8 addr=0c/0f/lun0 netfn=2d cmd=02 len=1: c1"},
        {"send chan 0x0e", [&] { return probe.send(0x06, 0x01, {}, 3, 0x0E); }, "rc=EINVAL"},
        {"send addr_len 4", [&] { return probe.send(0x06, 0x01, {}, 3, 0x0F, 0x0C, 4); }, "rc=EINVAL"},
        {"send addr_len 41", [&] { return probe.send(0x06, 0x01, {}, 3, 0x0F, 0x0C, 41); }, "rc=EINVAL"},
        {"send addr_type 0x77 ch0", [&] { return probe.send(0x06, 0x01, {}, 3, 0, 0x77); }, "rc=EINVAL"},
        {"send data_len 273", [&] { return probe.send(0x06, 0x01, big273, 3); }, "rc=EMSGSIZE"},
        {"send data_len 271", [&] { return probe.send(0x06, 0x01, big271, 3); }, "rc=EMSGSIZE"},
        {"send 06 33 (Get Message)", [&] { return probe.send(0x06, 0x33, {}, 3); }, "rc=EINVAL"},
        {"poll after rejects", [&] { return probe.pollFor(0); }, "0"},
        {"send data_len 270 msgid=4", [&] { return probe.send(0x06, 0x02, big270, 4); }, "rc=OK"},
        {"select() reports it", [&] {
             // select counts ready descriptors, so 1 means the descriptor is readable after the
             // accepted msgid=4 send.
             fd_set readable;
             FD_ZERO(&readable);
             FD_SET(probe.fd(), &readable);
             timeval now{0, 0};
             return std::to_string(select(probe.fd() + 1, &readable, nullptr, nullptr, &now));
         }, "1"},
        {"SET_GETS_EVENTS 1", [&] { int on = 1; return rc(ioctl(probe.fd(), IPMICTL_SET_GETS_EVENTS_CMD, &on)); },
         "rc=OK"},
        {"GET_MY_ADDRESS", [&] {
             // The ioctl writes the address into `address`; the driver reported 0x20.
             unsigned address = 0;
             const std::string result = rc(ioctl(probe.fd(), IPMICTL_GET_MY_ADDRESS_CMD, &address));
             char text[48];
             std::snprintf(text, sizeof text, "%s val=0x%x", result.c_str(), address);
             return std::string(text);
         }, "rc=OK val=0x20"},
        {"unknown ioctl _IO('i',99)", [&] { return rc(ioctl(probe.fd(), _IO('i', 99), nullptr)); }, "rc=ENOTTY"},
        {"read(1)", [&] {
             // The device has no read path; the driver answered a plain read with EINVAL.
             char byte = 0;
             const ssize_t n = read(probe.fd(), &byte, 1);
             return "n=" + std::to_string(n) + " " + errnoName(errno);
         }, "n=-1 EINVAL"},
        {"send 06 01 then close", [&] {
             // Closes with an answer still pending. The next step checks that a new descriptor
             // does not inherit it.
             const std::string result = probe.send(0x06, 0x01, {}, 5);
             probe.closeDevice();
             return result;
         }, "rc=OK"},
        {"reopen: poll(300)", [&] { Probe reopened; return reopened.pollFor(0); }, "0"},
    };
    // EXPECT keeps going after a mismatch, but the steps share state, so an early mismatch can
    // make later steps differ as well.
    for (const auto &step : steps) {
        EXPECT_EQ(step.run(), step.driver) << step.what;
    }
}

TEST_F(FakeDevice, StaysOutOfTheWayWithoutAResponderSocket)
{
    // SetUp has already called sharedBmc(), which set this variable.
    const std::string saved = std::getenv("FAKE_IPMI_SOCKET");
    unsetenv("FAKE_IPMI_SOCKET");
    // errno is cleared before each open, so a successful call is not compared against a leftover
    // value.
    errno = 0;
    const int throughShim = open("/dev/ipmi0", O_RDWR);
    const int shimErrno = errno;
    errno = 0;
    // The raw syscall skips the shim's open wrapper and shows what the real system does with the
    // path.
    const int direct = static_cast<int>(syscall(SYS_openat, AT_FDCWD, "/dev/ipmi0", O_RDWR));
    const int directErrno = errno;
    // Restored right after the two opens, so later tests still reach the responder.
    setenv("FAKE_IPMI_SOCKET", saved.c_str(), 1);
    EXPECT_EQ(throughShim < 0, direct < 0);
    EXPECT_EQ(shimErrno, directErrno);
    for (int fd : {throughShim, direct}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    // Without the socket, nothing the shim did may reach the responder.
    EXPECT_TRUE(requests().empty());
}

TEST_F(FakeDevice, IpmitoolReadsEveryVendorsDeviceId)
{
    const struct {
        const char *vendor;
        const char *manufacturer;
    } cases[] = {{"dell", "674"}, {"hpe", "47196"}, {"lenovo", "19046"}, {"fujitsu", "10368"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.vendor);
        // Each vendor gets a fresh BMC, and SCOPED_TRACE marks which vendor a failure belongs to.
        use(std::string(R"({"vendor": ")") + c.vendor + R"("})");
        const auto result = runUnderFake({"ipmitool", "-I", "open", "mc", "info"});
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(result.out.find("Manufacturer ID           : " + std::string(c.manufacturer) + "\n"),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("IPMI Version              : 2.0\n"), std::string::npos);
    }
}

TEST_F(FakeDevice, IpmitoolRawCommandsGetTheBmcsBytes)
{
    // bootstrap_user_names gives the account name that comes back in the 2c 02 answer below.
    use(R"({"vendor": "dell", "bootstrap_user_names": ["ipmitool"]})");
    auto result = runUnderFake({"ipmitool", "-I", "open", "raw", "0x06", "0x01"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, " 20 81 02 10 02 bf a2 02 00 00 01 00 00 00 00\n");

    result = runUnderFake({"ipmitool", "-I", "open", "raw", "0x2c", "0x02", "0x52", "0xa5"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    // Group extension, then "ipmitool" NUL-padded to 16 bytes.
    EXPECT_EQ(result.out.rfind(" 52 69 70 6d 69 74 6f 6f 6c 00 00 00 00 00 00 00\n", 0), 0u) << result.out;
    // The responder logs each request as hex bytes; the last one must be the raw command ipmitool
    // was given.
    EXPECT_EQ(requests().back(), "2c 02 52 a5");

    // With bootstrap disabled, ipmitool must fail and show the completion code on stderr.
    use(R"({"vendor": "dell", "bootstrap_enabled": false})");
    result = runUnderFake({"ipmitool", "-I", "open", "raw", "0x2c", "0x02", "0x52", "0xa5"});
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.err.find("rsp=0x80"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace ipmi_test
