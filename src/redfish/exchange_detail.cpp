// SPDX-License-Identifier: Apache-2.0
#include "redfish/exchange_detail.h"

#include "core/text.h"
#include "redfish/client/client.h"
#include "redfish/client/exchange_record.h"
#include "zezodovo.h"

namespace quarn::redfish_exchange {

std::string lastFailureDetail()
{
    const ::redfish::ExchangeRecord &last = ::redfish::lastExchange();
    switch (last.result) {
    case ::redfish::ExchangeResult::None:
        return {};
    case ::redfish::ExchangeResult::Answered: {
        // A 2xx is a failure only when the BMC's message refused the request.
        if (last.httpStatus >= 200 && last.httpStatus <= 299 && last.message.empty()) {
            return {};
        }
        std::string detail = "HTTP " + std::to_string(last.httpStatus);
        if (!last.message.empty()) {
            detail += ": " + last.message;
        }
        return detail;
    }
    case ::redfish::ExchangeResult::NotResolved:
        return last.reason;
    default:
        return last.reason.empty() ? "not answered" : "not answered: " + last.reason;
    }
}

std::string detailOfStatus(unsigned httpStatus)
{
    const ::redfish::ExchangeRecord &last = ::redfish::lastExchange();
    const bool answered = last.result == ::redfish::ExchangeResult::Answered ||
                          last.result == ::redfish::ExchangeResult::NotResolved;
    const bool same = answered ? last.httpStatus == httpStatus
                               : last.result != ::redfish::ExchangeResult::None &&
                                     httpStatus == ::redfish::kStatusTransportFailure;
    return same ? lastFailureDetail() : std::string();
}

ExchangeWatch::ExchangeWatch() : start_(::redfish::exchangeCount()) {}

std::string ExchangeWatch::detail() const
{
    return ::redfish::exchangeCount() != start_ ? lastFailureDetail() : std::string();
}

}  // namespace quarn::redfish_exchange

// The calling thread's last Redfish exchange, for diagnostics.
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
    quarn::copyBounded(info->reason, sizeof info->reason, last.reason);
    quarn::copyBounded(info->message, sizeof info->message, last.message);
}
