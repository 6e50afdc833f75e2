// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/busy_answer.h"

#include <algorithm>
#include <cctype>

#include "core/log.h"
#include "redfish/client/exchange_policy.h"
#include "redfish/client/origin.h"

namespace redfish {
namespace {

// Longer than any exchange: a value past it need not be read exactly.
constexpr std::chrono::seconds kLongestReadPause{24 * 60 * 60};

// Delta-seconds or an HTTP date; none for anything else.
std::optional<quarn::clock::Duration> retryAfterPause(const std::string &value)
{
    // No Retry-After value means no pause to honour.
    if (value.empty()) {
        return std::nullopt;
    }
    if (std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
        // More than six digits is already past the one-day cap. Returning the cap here keeps
        // std::stol from overflowing on a long digit string.
        if (value.size() > 6) {
            return kLongestReadPause;
        }
        // For example, "120" gives 120 s, and "200000" gives the 86400 s cap.
        return std::min<quarn::clock::Duration>(std::chrono::seconds(std::stol(value)), kLongestReadPause);
    }
    const std::optional<time_t> moment = httpDate(value);
    if (!moment) {
        return std::nullopt;
    }
    // A date is turned into the time left until that moment, with the same one-day cap.
    return std::min<quarn::clock::Duration>(quarn::clock::untilCalendarTime(*moment), kLongestReadPause);
}

}  // namespace

std::optional<quarn::clock::Duration> pauseForBusyAnswer(const std::string &method, const std::string &url,
                                                         const HttpAnswer &answer,
                                                         const quarn::clock::Deadline &exchangeEnd)
{
    // Only a GET answered 503 or 429 may be asked again. Writes, failed exchanges and other
    // statuses never are.
    if (method != "GET" || answer.result != ExchangeResult::Answered ||
        (answer.status != 503 && answer.status != 429)) {
        return std::nullopt;
    }
    const std::optional<quarn::clock::Duration> pause = retryAfterPause(answer.retryAfter);
    if (!pause) {
        return std::nullopt;
    }
    // Rounded up only for the log lines. For example, a 1.2 s pause shows as 2 s.
    const long long seconds = std::chrono::ceil<std::chrono::seconds>(*pause).count();
    // The request asked again gets at least the time a connection may take.
    if (!exchangeEnd.leavesRoomFor(*pause + kConnectTimeLimit)) {
        // The log quotes the exchange's full time limit, not the time still left.
        QUARN_LOG("GET %s answered %ld with Retry-After %s: a pause of %lld s does not fit in the exchange's %lld s; "
                  "not asked again",
                  url.c_str(), answer.status, answer.retryAfter.c_str(), seconds,
                  static_cast<long long>(kExchangeTimeLimit.count()));
        return std::nullopt;
    }
    QUARN_LOG("GET %s answered %ld (busy): asked again once in %lld s, as its Retry-After says", url.c_str(),
              answer.status, seconds);
    // Nothing here counts repeats. The pause is returned for the caller to wait out before asking
    // again.
    return pause;
}

}  // namespace redfish
