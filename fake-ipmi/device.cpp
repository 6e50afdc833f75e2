// SPDX-License-Identifier: Apache-2.0
#include "device.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "real_calls.h"

namespace fake_ipmi {
namespace {

// Bounds both the data length alone and the data plus the two netfn/cmd bytes; send checks each.
constexpr size_t kMaxMessageLength = 272;  // IPMI_MAX_MSG_LENGTH of the driver
// The App netfn commands that send refuses with EINVAL.
constexpr uint8_t kNetFnApp = 0x06;
constexpr uint8_t kGetMessage = 0x33;
constexpr uint8_t kSendMessage = 0x34;
constexpr uint8_t kReadEventBuffer = 0x35;

// Sets errno and returns -1, the ioctl failure convention, so callers can write return
// fail(EINVAL).
int fail(int code)
{
    errno = code;
    return -1;
}

// The driver's address check. Only the BMC's own system interface is served:
// bridging to other channels (IPMB, LAN) is not part of this fake.
int validateAddress(const ipmi_addr &address, unsigned length)
{
    // The address was copied into a zeroed ipmi_addr, so a short length is caught here before its
    // fields count. For example, addr_len 0 gives EINVAL.
    if (length < sizeof(ipmi_system_interface_addr)) {
        return EINVAL;
    }
    if (address.addr_type != IPMI_SYSTEM_INTERFACE_ADDR_TYPE || address.channel != IPMI_BMC_CHANNEL) {
        return EINVAL;
    }
    return 0;
}

}  // namespace

// The responder link comes first, so a missing responder fails with ENOENT before any pipe exists.
// On failure this returns nullptr and leaves errno as the failing step set it. If pipe2 fails, the
// link's destructor closes its socket.
std::unique_ptr<FakeDevice> FakeDevice::open(const char *socketPath, int flags)
{
    auto link = ResponderLink::open(socketPath);
    if (!link) {
        return nullptr;
    }
    int ends[2];
    // Both ends are created close-on-exec; only the client's end is changed below.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return nullptr;
    }
    // The client's descriptor gets the flags it asked for; our end is ours alone.
    if (!(flags & O_CLOEXEC)) {
        ::fcntl(ends[0], F_SETFD, 0);
    }
    // Only the read end becomes non-blocking; the write end that send writes to is left as
    // created.
    if (flags & O_NONBLOCK) {
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    }
    // ends[0] goes to the client; send writes ends[1].
    return std::unique_ptr<FakeDevice>(new FakeDevice(ends[0], ends[1], std::move(*link)));
}

FakeDevice::FakeDevice(int readEnd, int writeEnd, ResponderLink link)
    : readEnd_(readEnd), writeEnd_(writeEnd), link_(std::move(link))
{
}

// readEnd_ is -1 once the client's close has taken it over; the write end always belongs to the
// device.
FakeDevice::~FakeDevice()
{
    if (readEnd_ >= 0) {
        real::close(readEnd_);
    }
    real::close(writeEnd_);
}

// The mutex serialises every request, so the queue and the byte count in the pipe change together.
int FakeDevice::control(unsigned long request, void *argument)
{
    std::lock_guard lock(mutex_);
    // An unknown request gives ENOTTY before the argument is looked at; a null argument gives
    // EFAULT only for a known request.
    const bool known = request == IPMICTL_SEND_COMMAND || request == IPMICTL_RECEIVE_MSG_TRUNC ||
                       request == IPMICTL_RECEIVE_MSG || request == IPMICTL_SET_GETS_EVENTS_CMD ||
                       request == IPMICTL_SET_MY_ADDRESS_CMD || request == IPMICTL_GET_MY_ADDRESS_CMD ||
                       request == IPMICTL_SET_MY_LUN_CMD || request == IPMICTL_GET_MY_LUN_CMD;
    if (!known) {
        return fail(ENOTTY);
    }
    if (argument == nullptr) {
        return fail(EFAULT);
    }
    switch (request) {
    case IPMICTL_SEND_COMMAND:
        return send(*static_cast<const ipmi_req *>(argument));
    case IPMICTL_RECEIVE_MSG_TRUNC:
        return receive(*static_cast<ipmi_recv *>(argument), true);
    case IPMICTL_RECEIVE_MSG:
        return receive(*static_cast<ipmi_recv *>(argument), false);
    case IPMICTL_SET_GETS_EVENTS_CMD:
        // The value is stored and nothing else reads it.
        getsEvents_ = *static_cast<const int *>(argument);  // no events are ever generated
        return 0;
    case IPMICTL_SET_MY_ADDRESS_CMD:
        myAddress_ = *static_cast<const unsigned *>(argument);
        return 0;
    case IPMICTL_GET_MY_ADDRESS_CMD:
        *static_cast<unsigned *>(argument) = myAddress_;
        return 0;
    case IPMICTL_SET_MY_LUN_CMD:
        // Only the low two bits are kept, e.g. 6 is stored as 2.
        myLun_ = *static_cast<const unsigned *>(argument) & 0x3;
        return 0;
    // The only request left after the known filter is IPMICTL_GET_MY_LUN_CMD.
    default:
        *static_cast<unsigned *>(argument) = myLun_;
        return 0;
    }
}

int FakeDevice::send(const ipmi_req &request)
{
    ipmi_addr address{};
    // A length larger than ipmi_addr gives EINVAL; a shorter one is copied into the zeroed struct.
    if (request.addr_len > sizeof address) {
        return fail(EINVAL);
    }
    if (request.addr_len > 0 && request.addr == nullptr) {
        return fail(EFAULT);
    }
    std::memcpy(&address, request.addr, request.addr_len);
    if (const int code = validateAddress(address, request.addr_len)) {
        return fail(code);
    }
    std::vector<uint8_t> data;
    // A null data pointer means empty data, whatever data_len says.
    if (request.msg.data != nullptr) {
        if (request.msg.data_len > kMaxMessageLength) {
            return fail(EMSGSIZE);
        }
        data.assign(request.msg.data, request.msg.data + request.msg.data_len);
    }
    // The driver keeps these to itself: it manages the message sequence.
    if (request.msg.netfn == kNetFnApp &&
        (request.msg.cmd == kGetMessage || request.msg.cmd == kSendMessage || request.msg.cmd == kReadEventBuffer)) {
        return fail(EINVAL);
    }
    // Over the system interface netfn and cmd take two bytes of the message.
    if (data.size() + 2 > kMaxMessageLength) {
        return fail(EMSGSIZE);
    }

    // Blocks until the responder replies or the link's receive timeout expires.
    const Outcome outcome = link_.request(request.msg.netfn, request.msg.cmd, data);
    if (outcome.refusal != 0) {
        return fail(outcome.refusal);
    }
    const auto &answer = outcome.answer;
    // Covers NONE, a lost connection, a timeout and an unparseable RSP: the send succeeds and
    // nothing is queued.
    if (!answer) {
        return 0;  // accepted, never answered: the queue stays empty
    }
    QueuedMessage message;
    // The address type was already checked as system interface, so the reply's LUN echoes the one
    // the caller sent.
    const auto &sent = reinterpret_cast<const ipmi_system_interface_addr &>(address);
    message.address = {IPMI_SYSTEM_INTERFACE_ADDR_TYPE, IPMI_BMC_CHANNEL, sent.lun};
    // Echoes the caller's msgid unless the responder's reply set one.
    message.msgid = answer->msgid.value_or(request.msgid);
    message.netfn = answer->netfn;
    message.cmd = answer->cmd;
    message.data = answer->data;
    queue_.push_back(std::move(message));
    // One pipe byte per queued message makes the client's descriptor poll readable.
    const char ready = 1;
    real::write(writeEnd_, &ready, 1);
    return 0;
}

// As the driver: a failed receive leaves both the caller's record and the
// queue unchanged, except that a truncating receive consumes the message,
// fills the record and still reports EMSGSIZE.
int FakeDevice::receive(ipmi_recv &user, bool truncate)
{
    // Returns EAGAIN whether the descriptor is blocking or not; nothing here waits for a message.
    if (queue_.empty()) {
        return fail(EAGAIN);
    }
    const QueuedMessage &message = queue_.front();
    // Works on a copy, so an early failure leaves the caller's record untouched.
    ipmi_recv result = user;
    if (result.addr_len < sizeof message.address) {
        return fail(EINVAL);
    }
    if (result.addr == nullptr) {
        return fail(EFAULT);
    }
    int code = 0;
    size_t length = message.data.size();
    // A message with no data needs no data buffer at all.
    if (length > 0) {
        if (result.msg.data_len < length) {
            // For example, with a 10-byte message and a 4-byte buffer, RECEIVE_MSG fails with
            // EMSGSIZE and keeps the message. RECEIVE_MSG_TRUNC copies 4 bytes, pops the message
            // and returns -1 with EMSGSIZE.
            if (!truncate) {
                return fail(EMSGSIZE);
            }
            code = EMSGSIZE;
            length = result.msg.data_len;
        }
        if (length > 0 && result.msg.data == nullptr) {
            return fail(EFAULT);
        }
    }
    std::memcpy(result.addr, &message.address, sizeof message.address);
    result.addr_len = sizeof message.address;
    result.recv_type = message.recvType;
    result.msgid = message.msgid;
    result.msg.netfn = message.netfn;
    result.msg.cmd = message.cmd;
    if (length > 0) {
        std::memcpy(result.msg.data, message.data.data(), length);
    }
    result.msg.data_len = static_cast<unsigned short>(length);
    // The record is written back only after every check has passed.
    user = result;

    queue_.pop_front();
    char ready = 0;
    // Consumes this message's pipe byte, so the byte count stays equal to the queue length.
    // real::read is needed because readEnd_ is registered, and the interposed read would answer
    // EINVAL.
    real::read(readEnd_, &ready, 1);
    return code ? fail(code) : 0;
}

}  // namespace fake_ipmi
