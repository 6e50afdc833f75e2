// SPDX-License-Identifier: Apache-2.0
#include "redfish/exchange_detail.h"
#include "core/log.h"

#include "core/text.h"
#include "zezodovo.h"

namespace quarn::redfish_exchange {
namespace {
// One record per thread, so Quarnlib_LastExchangeGet sees only exchanges noted on the calling
// thread.
thread_local redfish::ExchangeRecord lastNoted;
}  // namespace

void note(const redfish::ExchangeRecord &record)
{
    // A value at hand (a kept root, a payload read before) made no exchange.
    if (record.result != redfish::ExchangeResult::None) {
        lastNoted = record;
    }
}

uint16_t callbackStatus(const redfish::Outcome &outcome)
{
    constexpr uint16_t kNotAnswered = 65535;
    constexpr uint16_t kUnreadableBody = 65534;
    // A record with result None made no exchange, so it is not counted as unanswered and falls to
    // the status checks.
    if (!outcome.exchange.answered() && outcome.exchange.result != redfish::ExchangeResult::None) {
        return kNotAnswered;
    }
    // Only a 200 with an unreadable body maps to 65534; any other status keeps its number.
    if (outcome.exchange.unreadableBody && outcome.status == 200) {
        return kUnreadableBody;
    }
    // An outcome carrying status 0 is reported as not answered as well.
    return outcome.status != 0 ? outcome.status : kNotAnswered;
}

}  // namespace quarn::redfish_exchange

// The exported result is a plain cast of the internal enum; these keep two of its values in step.
static_assert(static_cast<int>(redfish::ExchangeResult::NotResolved) == QUARN_EXCHANGE_NOT_RESOLVED);
static_assert(static_cast<int>(redfish::ExchangeResult::AnswerLost) == QUARN_EXCHANGE_ANSWER_LOST);

void Quarnlib_LastExchangeGet(QuarnExchangeInfo *info)
{
    QUARN_EXPORTED_CALL();
    if (info == nullptr) {
        return;
    }
    const redfish::ExchangeRecord &last = quarn::redfish_exchange::lastNoted;
    *info = QuarnExchangeInfo{};
    info->result = static_cast<QuarnExchangeResult>(last.result);
    info->httpStatus = last.httpStatus;
    // An answered exchange reports an empty reason, whatever the record holds.
    quarn::copyBounded(info->reason, sizeof info->reason, last.result == redfish::ExchangeResult::Answered ? "" : last.reason);
    quarn::copyBounded(info->message, sizeof info->message, last.message);
}
