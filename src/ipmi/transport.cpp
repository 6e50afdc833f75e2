// The device discipline in one place: open, send, wait, receive, check, close.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "core/clock.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "ipmi/request.h"

namespace {

using namespace quarn::status;

constexpr const char *kDevicePath = "/dev/ipmi0";
constexpr auto kResponseWait = std::chrono::seconds(20);

constexpr uint8_t kParameterNotSupported = 0x80;
constexpr uint8_t kParameterOutOfRange = 0xC9;
constexpr uint8_t kInvalidDataField = 0xCC;

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }

private:
    int fd_;
};

QuarnStatus checkCompletionCode(const ipmi_recv &response)
{
    const uint8_t code = response.msg.data[0];
    if (code == 0) {
        return kSuccess;
    }
    QUARN_LOG("IPMI Response: netfn:%x cmd:%x dlen:%d status:%x \n", response.msg.netfn, response.msg.cmd,
              response.msg.data_len, code);
    switch (code) {
    case kParameterOutOfRange:
        QUARN_LOG("Parameter out of range \n");
        return kFailed;
    case kInvalidDataField:
        QUARN_LOG("Invalid data field in request \n");
        return kFailed;
    case kParameterNotSupported:
        QUARN_LOG("Parameter not supported \n");
        return kIpmiCompletionCode;
    default:
        return kIpmiCompletionCode;
    }
}

}  // namespace

QuarnStatus Quarnlib_IpmiSendRecv(ipmi_req &request, ipmi_recv &response)
{
    const Descriptor device(::open(kDevicePath, O_RDWR));
    if (!device) {
        return kIpmiOpen;
    }
    if (::ioctl(device.get(), IPMICTL_SEND_COMMAND, &request) == -1) {
        return kIpmiSend;
    }
    // A time-out is no error by itself: the receive below then finds nothing.
    pollfd ready{device.get(), POLLIN, 0};
    if (::poll(&ready, 1, quarn::clock::scaledMilliseconds(kResponseWait)) == -1) {
        return kIpmiPoll;
    }
    if (::ioctl(device.get(), IPMICTL_RECEIVE_MSG_TRUNC, &response) == -1) {
        return kIpmiReceive;
    }
    if (response.msgid != request.msgid) {
        return kIpmiMsgIdMismatch;
    }
    if (response.msg.netfn != request.msg.netfn + 1) {
        return kIpmiNetFnMismatch;
    }
    if (response.msg.cmd != request.msg.cmd) {
        return kIpmiCmdMismatch;
    }
    return checkCompletionCode(response);
}
