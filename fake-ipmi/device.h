// SPDX-License-Identifier: Apache-2.0
// One open fake "/dev/ipmi0": what the kernel driver keeps per descriptor.
// The descriptor handed to the client is the read end of a pipe that holds
// one byte per queued message, so poll, select and epoll report readiness
// exactly as the driver does (POLLIN|POLLRDNORM while a message is queued).
#pragma once

#include <linux/ipmi.h>
#include <sys/ioctl.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "responder_link.h"

namespace fake_ipmi {

struct QueuedMessage {
    int recvType = IPMI_RESPONSE_RECV_TYPE;
    ipmi_system_interface_addr address{};
    long msgid = 0;
    uint8_t netfn = 0;
    uint8_t cmd = 0;
    std::vector<uint8_t> data;
};

class FakeDevice {
public:
    // Opens a device backed by the responder at socketPath; nullptr with errno set on failure.
    static std::unique_ptr<FakeDevice> open(const char *socketPath, int flags);
    ~FakeDevice();
    FakeDevice(const FakeDevice &) = delete;
    FakeDevice &operator=(const FakeDevice &) = delete;

    int descriptor() const { return readEnd_; }

    // The driver's ioctl: 0, or -1 with errno as the driver sets it.
    int control(unsigned long request, void *argument);

    // The client closes the descriptor itself; the device only lets go of it.
    void releaseDescriptor() { readEnd_ = -1; }

private:
    FakeDevice(int readEnd, int writeEnd, ResponderLink link);

    int send(const ipmi_req &request);
    int receive(ipmi_recv &user, bool truncate);

    std::mutex mutex_;
    int readEnd_;
    int writeEnd_;
    ResponderLink link_;
    std::deque<QueuedMessage> queue_;
    int getsEvents_ = 0;
    unsigned myAddress_ = 0x20;
    unsigned myLun_ = 2;
};

}  // namespace fake_ipmi
