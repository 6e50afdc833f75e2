#include "exit_codes.h"

#include <string>

namespace quarnctl {
namespace {

// Statuses that say enough by themselves when the exchange is not known.
Verdict fromStatus(QuarnStatus status)
{
    std::string text = Quarnlib_ReturnStatusToString(status);
    switch (status) {
    case 12:  // authentication failed
        return {kExitAuthRefused, "authentication refused: " + text};
    case 9:  // no connection to the BMC
        return {kExitUnreachable, "cannot reach the BMC: " + text};
    case 23:  // BMC command time-out
        return {kExitTimedOut, "timed out: " + text};
    case 44:  // DPU not found
    case 48:  // account not present
    case 49:  // object not present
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
    if (status == 0) {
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
