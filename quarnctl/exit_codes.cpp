// SPDX-License-Identifier: Apache-2.0
#include "exit_codes.h"

#include <cstring>
#include <string>

namespace quarnctl {
namespace {

// Statuses that say enough by themselves when the exchange is not known.
Verdict fromStatus(QuarnStatus status)
{
    // Exit codes for statuses that speak for themselves when no exchange says more; every other
    // status falls to the default and exits with kExitFailure, carrying only the library's text
    // for that status.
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

// Appends the BMC's Redfish error message after ": " only when there is one, so "not found (HTTP
// 404)" with message "X" becomes "not found (HTTP 404): X".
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
    // Success wins over whatever the exchange recorded, with an empty message as Verdict requires.
    if (status == QUARN_STATUS_SUCCESS) {
        return {kExitOk, ""};
    }
    // Transport detail is appended as ": reason" only when present, so an empty reason leaves no
    // trailing colon.
    const std::string reason = exchange.reason.empty() ? "" : ": " + exchange.reason;
    switch (exchange.kind) {
    case QUARN_EXCHANGE_CONNECT_FAILED:
        return {kExitUnreachable, "cannot connect to the BMC" + reason};
    case QUARN_EXCHANGE_TLS_FAILED:
        return {kExitTlsFailure, "TLS failure talking to the BMC" + reason};
    case QUARN_EXCHANGE_TIMED_OUT:
        return {kExitTimedOut, "the BMC did not answer in time" + reason};
    case QUARN_EXCHANGE_REDIRECT_REFUSED:
        return {kExitFailure, "the BMC named another host; nothing sent there" + reason};
    case QUARN_EXCHANGE_FAILED:
        return {kExitFailure, std::string(Quarnlib_ReturnStatusToString(status)) + reason};
    case QUARN_EXCHANGE_ANSWER_LOST:
        return {kExitFailure, "answer lost, whether the BMC acted is unknown (check before repeating)" + reason};
    case QUARN_EXCHANGE_NOT_RESOLVED:
        // Here reason holds the path step that did not resolve, so it is used bare rather than
        // through the prefixed form.
        return {kExitNotFound, "not found: " + exchange.reason};
    case QUARN_EXCHANGE_ANSWERED: {
        const std::string http = "HTTP " + std::to_string(exchange.httpStatus);
        // HTTP statuses are tested from the most specific down; for example 500 skips the first
        // two tests and yields kExitBmcError with "BMC error (HTTP 500)".
        if (exchange.httpStatus == 401 || exchange.httpStatus == 403) {
            return {kExitAuthRefused, withBmcMessage("authentication refused (" + http + ")", exchange)};
        }
        if (exchange.httpStatus == 404) {
            return {kExitNotFound, withBmcMessage("not found (" + http + ")", exchange)};
        }
        if (exchange.httpStatus >= 400) {
            return {kExitBmcError, withBmcMessage("BMC error (" + http + ")", exchange)};
        }
        // Answered without an error status, yet the BMC's message says it did not do it.
        if (!exchange.message.empty()) {
            return {kExitBmcError, withBmcMessage("BMC refused (" + http + ")", exchange)};
        }
        // A plain 2xx answer with no message adds nothing, so the library status decides.
        return fromStatus(status);
    }
    case QUARN_EXCHANGE_NONE:
        break;
    }
    // QUARN_EXCHANGE_NONE, and any kind the switch does not name, reach here and are judged by the
    // status alone.
    return fromStatus(status);
}

Exchange lastExchange()
{
    QuarnExchangeInfo info{};
    Quarnlib_LastExchangeGet(&info);
    Exchange exchange;
    exchange.kind = info.result;
    exchange.httpStatus = info.httpStatus;
    // strnlen is bounded by the array, so the copy stops at the array's end even when the library
    // filled it with no terminator.
    exchange.reason.assign(info.reason, strnlen(info.reason, sizeof info.reason));
    exchange.message.assign(info.message, strnlen(info.message, sizeof info.message));
    return exchange;
}

}  // namespace quarnctl
