// SPDX-License-Identifier: Apache-2.0
// The calling thread's last Redfish exchange, for diagnostics.
#include "core/text.h"
#include "redfish/client/exchange_record.h"
#include "zezodovo.h"

void Quarnlib_LastExchangeGet(QuarnExchangeInfo *info)
{
    if (info == nullptr) {
        return;
    }
    const redfish::ExchangeRecord &last = redfish::lastExchange();
    *info = QuarnExchangeInfo{};
    info->result = static_cast<QuarnExchangeResult>(last.result);
    info->httpStatus = last.httpStatus;
    quarn::copyBounded(info->reason, sizeof info->reason, last.reason);
    quarn::copyBounded(info->message, sizeof info->message, last.message);
}
