// SPDX-License-Identifier: Apache-2.0
// The calling thread's last Redfish exchange, for diagnostics.
#include "core/text.h"
#include "redfish/client/exchange_record.h"
#include "zezodovo.h"

// The exported result is a cast of the internal enum; these keep the two numbering schemes in
// step.
static_assert(static_cast<int>(redfish::ExchangeResult::NotResolved) == QUARN_EXCHANGE_NOT_RESOLVED);
static_assert(static_cast<int>(redfish::ExchangeResult::AnswerLost) == QUARN_EXCHANGE_ANSWER_LOST);

void Quarnlib_LastExchangeGet(QuarnExchangeInfo *info)
{
    if (info == nullptr) {
        return;
    }
    const redfish::ExchangeRecord &last = redfish::lastExchange();
    *info = QuarnExchangeInfo{};
    info->result = static_cast<QuarnExchangeResult>(last.result);
    info->httpStatus = last.httpStatus;
    // Both texts are cut to fit the struct's fixed buffers; here the reason is copied even for an
    // answered exchange.
    quarn::copyBounded(info->reason, sizeof info->reason, last.reason);
    quarn::copyBounded(info->message, sizeof info->message, last.message);
}
