// SPDX-License-Identifier: Apache-2.0
// The device discipline in one place: open, send, wait, receive, close; the
// answer is then checked as response_check.h says. A busy BMC is asked again
// on the same descriptor, all within the one bound.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "core/clock.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "ipmi/request.h"
#include "ipmi/response_check.h"

namespace {

using namespace quarn::status;

constexpr const char *kDevicePath = "/dev/ipmi0";
// The whole exchange, every try and pause included.
constexpr auto kResponseWait = std::chrono::seconds(20);
// Pauses before asking a busy BMC again, doubling up to the longest.
constexpr quarn::clock::Duration kFirstBusyPause = std::chrono::milliseconds(200);
constexpr quarn::clock::Duration kLongestBusyPause = std::chrono::seconds(2);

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

// The receive record as the caller prepared it: room and zero-filled
// storage, so that a second answer leaves nothing of the first behind.
class ReceiveRoom {
public:
    explicit ReceiveRoom(const ipmi_recv &response)
        : addressRoom_(response.addr_len), dataRoom_(response.msg.data_len)
    {
    }
    void restore(ipmi_recv &response) const
    {
        response.addr_len = addressRoom_;
        std::memset(response.addr, 0, addressRoom_);
        response.msg.data_len = dataRoom_;
        std::memset(response.msg.data, 0, dataRoom_);
    }

private:
    decltype(ipmi_recv::addr_len) addressRoom_;
    decltype(ipmi_recv::msg.data_len) dataRoom_;
};

// One request sent and its answer received, waiting no later than the deadline.
QuarnStatus sendAndReceive(const Descriptor &device, ipmi_req &request, ipmi_recv &response,
                           const quarn::clock::Deadline &deadline)
{
    if (::ioctl(device.get(), IPMICTL_SEND_COMMAND, &request) == -1) {
        return kIpmiSend;
    }
    // A time-out is no error by itself: the receive below then finds nothing.
    pollfd ready{device.get(), POLLIN, 0};
    if (::poll(&ready, 1, deadline.millisecondsLeft()) == -1) {
        return kIpmiPoll;
    }
    if (::ioctl(device.get(), IPMICTL_RECEIVE_MSG_TRUNC, &response) == -1) {
        return kIpmiReceive;
    }
    return kSuccess;
}

}  // namespace

QuarnStatus quarn::ipmi::sendReceive(ipmi_req &request, ipmi_recv &response)
{
    const Descriptor device(::open(kDevicePath, O_RDWR));
    if (!device) {
        return kIpmiOpen;
    }
    const quarn::clock::Deadline deadline(kResponseWait);
    const ReceiveRoom room(response);
    quarn::clock::Duration pause = kFirstBusyPause;
    for (int tries = 1;; ++tries) {
        if (const QuarnStatus status = sendAndReceive(device, request, response, deadline); status != kSuccess) {
            return status;
        }
        if (!quarn::ipmi::answersBusy(request, response)) {
            return quarn::ipmi::checkAnswer(request, response);
        }
        // Only a pause that leaves as long again for the answer is worth it.
        if (!deadline.leavesRoomFor(2 * pause)) {
            const QuarnStatus status = quarn::ipmi::checkAnswer(request, response);
            QUARN_LOG("IPMI BMC still busy after %d tries, giving up \n", tries);
            return status;
        }
        quarn::clock::sleepFor(pause);
        pause = std::min(2 * pause, kLongestBusyPause);
        room.restore(response);
    }
}
