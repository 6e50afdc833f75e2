// SPDX-License-Identifier: Apache-2.0
// The device discipline in one place: open, send, wait, receive, close; the
// answer is then checked as response_check.h says.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>

#include "core/clock.h"
#include "core/status_codes.h"
#include "ipmi/request.h"
#include "ipmi/response_check.h"

namespace {

using namespace quarn::status;

constexpr const char *kDevicePath = "/dev/ipmi0";
constexpr auto kResponseWait = std::chrono::seconds(20);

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
    return quarn::ipmi::checkAnswer(request, response);
}
