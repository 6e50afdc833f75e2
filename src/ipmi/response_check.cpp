// SPDX-License-Identifier: Apache-2.0
#include "ipmi/response_check.h"

#include "core/log.h"
#include "core/status_codes.h"

namespace quarn::ipmi {
namespace {

using namespace quarn::status;

// Same value as the bootstrap "disabled" code; both map to kIpmiCompletionCode, so callers can
// still tell them apart by completionCode().
constexpr uint8_t kParameterNotSupported = 0x80;
constexpr uint8_t kParameterOutOfRange = 0xC9;
constexpr uint8_t kInvalidDataField = 0xCC;
constexpr uint8_t kNodeBusy = 0xC0;
constexpr uint8_t kTimeout = 0xC3;
constexpr uint8_t kInitialisingOrUpdating = 0xD2;

// The message id, netfn and cmd the request was sent with.
QuarnStatus checkBelongs(const ipmi_req &request, const ipmi_recv &response)
{
    if (response.msgid != request.msgid) {
        return kIpmiMsgIdMismatch;
    }
    // Answers carry the request netfn plus one, for example 0x2C is answered with 0x2D.
    if (response.msg.netfn != request.msg.netfn + 1) {
        return kIpmiNetFnMismatch;
    }
    if (response.msg.cmd != request.msg.cmd) {
        return kIpmiCmdMismatch;
    }
    return kSuccess;
}

QuarnStatus checkCompletionCode(const ipmi_recv &response)
{
    // Safe to read because checkAnswer has already rejected an answer of length 0.
    const uint8_t code = response.msg.data[0];
    if (code == 0) {
        return kSuccess;
    }
    QUARN_LOG("IPMI Response: netfn:%x cmd:%x dlen:%d status:%x \n", response.msg.netfn, response.msg.cmd,
              response.msg.data_len, code);
    switch (code) {
    // 0xC9 and 0xCC become kFailed, so callers that inspect completionCode() after
    // kIpmiCompletionCode never see these two.
    case kParameterOutOfRange:
        QUARN_LOG("Parameter out of range \n");
        return kFailed;
    case kInvalidDataField:
        QUARN_LOG("Invalid data field in request \n");
        return kFailed;
    // Logged for clarity, but returns the same status as every other non-zero code.
    case kParameterNotSupported:
        QUARN_LOG("Parameter not supported \n");
        return kIpmiCompletionCode;
    default:
        return kIpmiCompletionCode;
    }
}

}  // namespace

QuarnStatus checkAnswer(const ipmi_req &request, const ipmi_recv &response)
{
    // Ownership is checked first: a foreign answer reports its mismatch even when it is also
    // empty.
    if (const QuarnStatus status = checkBelongs(request, response); status != kSuccess) {
        return status;
    }
    // Not even a completion code: nothing was received that could be read.
    if (response.msg.data_len == 0) {
        QUARN_LOG("IPMI Response without completion code: netfn:%x cmd:%x \n", response.msg.netfn, response.msg.cmd);
        return kIpmiReceive;
    }
    return checkCompletionCode(response);
}

bool answersBusy(const ipmi_req &request, const ipmi_recv &response)
{
    // A foreign or empty answer is never busy, so sendReceive goes on to checkAnswer, which
    // reports the mismatch or kIpmiReceive.
    if (checkBelongs(request, response) != kSuccess || response.msg.data_len == 0) {
        return false;
    }
    const uint8_t code = response.msg.data[0];
    // Only these three codes lead to a retry; every other code ends the exchange at once.
    return code == kNodeBusy || code == kTimeout || code == kInitialisingOrUpdating;
}

}  // namespace quarn::ipmi
