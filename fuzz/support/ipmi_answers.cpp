// SPDX-License-Identifier: Apache-2.0
#include "support/ipmi_answers.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "core/log.h"
#include "core/status_codes.h"
#include "ipmi/request.h"
#include "ipmi/response_check.h"

namespace fuzz_support {
namespace {

// Answers waiting to be delivered, taken from the front by each sendReceive and emptied by
// clearIpmiAnswers, so one queue serves every exchange of a run in order.
std::deque<IpmiAnswer> answers;

}  // namespace

void queueIpmiAnswer(IpmiAnswer answer) { answers.push_back(std::move(answer)); }

void clearIpmiAnswers() { answers.clear(); }

void silenceLog()
{
    quarn::log::setSinkForTesting([](const std::string &) {});
}

}  // namespace fuzz_support

// What the driver fills in on a receive, then the checks of the real transport.
QuarnStatus quarn::ipmi::sendReceive(ipmi_req &request, ipmi_recv &response)
{
    using fuzz_support::answers;
    // With nothing queued the exchange fails as an unopenable device, so a command needing more
    // exchanges than were queued stops at that point.
    if (answers.empty()) {
        return quarn::status::kIpmiOpen;
    }
    const fuzz_support::IpmiAnswer answer = std::move(answers.front());
    answers.pop_front();
    response.recv_type = IPMI_RESPONSE_RECV_TYPE;
    // Each flag shifts one echoed field away from the request's, so checkAnswer sees that
    // mismatch; otherNetFn adds two where a matching answer adds one.
    response.msgid = request.msgid + (answer.otherMessageId ? 1 : 0);
    response.msg.netfn = static_cast<unsigned char>(request.msg.netfn + (answer.otherNetFn ? 2 : 1));
    response.msg.cmd = static_cast<unsigned char>(request.msg.cmd + (answer.otherCmd ? 1 : 0));
    // On entry data_len is the room in the receive buffer; the copy is cut to it, e.g. 10 queued
    // bytes into 4 bytes of room deliver 4.
    const size_t length = std::min<size_t>({answer.data.size(), response.msg.data_len});
    if (length > 0) {
        std::memcpy(response.msg.data, answer.data.data(), length);
    }
    // On return data_len holds the count actually delivered, not the room.
    response.msg.data_len = static_cast<unsigned short>(length);
    return quarn::ipmi::checkAnswer(request, response);
}
