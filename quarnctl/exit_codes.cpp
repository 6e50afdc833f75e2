#include "exit_codes.h"

#include <string>

namespace quarnctl {
namespace {

// Statuses that say enough by themselves when the exchange is not known.
Verdict fromStatus(QuarnStatus status)
{
    std::string text = Quarnlib_ReturnStatusToString(status);
    switch (status) {
    case QUARN_STATUS_AUTH_FAILED:
        return {kExitAuthRefused, "authentication refused: " + text};
    case QUARN_STATUS_NO_BMC_CONNECTION:
        return {kExitUnreachable, "cannot reach the BMC: " + text};
    case QUARN_STATUS_BMC_COMMAND_TIMEOUT:
        return {kExitTimedOut, "timed out: " + text};
    case QUARN_STATUS_DPU_NOT_FOUND:
    case QUARN_STATUS_ACCOUNT_NOT_PRESENT:
    case QUARN_STATUS_OBJECT_NOT_PRESENT:
        return {kExitNotFound, "not found: " + text};
    default:
        return {kExitFailure, text};
    }
}

std::string withBmcMessage(std::string text, const Exchange &exchange)
{
    if (!exchange.message.empty()) {
        text += ": " + exchange.message;
    }
    return text;
}

}  // namespace

Verdict classify(QuarnStatus status, const Exchange &exchange)
{
    if (status == QUARN_STATUS_SUCCESS) {
        return {kExitOk, ""};
    }
    const std::string reason = exchange.reason.empty() ? "" : ": " + exchange.reason;
    switch (exchange.kind) {
    case ExchangeKind::ConnectFailed:
        return {kExitUnreachable, "cannot connect to the BMC" + reason};
    case ExchangeKind::TlsFailed:
        return {kExitTlsFailure, "TLS failure talking to the BMC" + reason};
    case ExchangeKind::TimedOut:
        return {kExitTimedOut, "the BMC did not answer in time" + reason};
    case ExchangeKind::RedirectRefused:
        return {kExitFailure, "the BMC redirected the request elsewhere; not followed" + reason};
    case ExchangeKind::Failed:
        return {kExitFailure, std::string(Quarnlib_ReturnStatusToString(status)) + reason};
    case ExchangeKind::Answered: {
        const std::string http = "HTTP " + std::to_string(exchange.httpStatus);
        if (exchange.httpStatus == 401 || exchange.httpStatus == 403) {
            return {kExitAuthRefused, withBmcMessage("authentication refused (" + http + ")", exchange)};
        }
        if (exchange.httpStatus == 404) {
            return {kExitNotFound, withBmcMessage("not found (" + http + ")", exchange)};
        }
        if (exchange.httpStatus >= 400) {
            return {kExitBmcError, withBmcMessage("BMC error (" + http + ")", exchange)};
        }
        return fromStatus(status);
    }
    case ExchangeKind::None:
        break;
    }
    return fromStatus(status);
}

Exchange lastExchange()
{
    Exchange exchange;
    // LAST-EXCHANGE: once the library offers Quarnlib_LastExchangeGet, fill
    // kind, HTTP status, transport reason and the BMC's Redfish message from
    // it here; classify() already knows what to make of them.
    return exchange;
}

}  // namespace quarnctl
