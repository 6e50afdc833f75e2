// SPDX-License-Identifier: Apache-2.0
// The BMC's events handed to the caller as they come.
#include <algorithm>

#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/client/event_watch.h"
#include "redfish/client/service.h"
#include "redfish/event_wait.h"
#include "redfish/exchange_detail.h"
#include "redfish/service_init.h"
#include "zezodovo.h"

namespace {

// How often a quiet watch hands the caller a NULL, to let it stop.
constexpr std::chrono::seconds kQuietTick{1};

// After no stream URI was found: whether the BMC failed to answer for its
// event service, rather than answered without naming a stream.
bool eventServiceUnread(const redfish::ExchangeRecord &last)
{
    const bool answeredWell = last.result == redfish::ExchangeResult::Answered && last.httpStatus >= 200 &&
                              last.httpStatus <= 299;
    return !answeredWell && last.result != redfish::ExchangeResult::NotResolved;
}

}  // namespace

QuarnStatus Quarnlib_RedfishWatchEvents(QuarnEventCallback callback, void *context, uint32_t timeoutSeconds)
{
    QUARN_EXPORTED_CALL();
    if (callback == nullptr) {
        QUARN_LOG("Quarnlib_RedfishWatchEvents: no callback");
        return quarn::status::kInvalidInput;
    }
    quarn::ServicePtr service = quarn::openService();
    if (!service) {
        QUARN_LOG("Events: Quarnlib_RedfishInit failed");
        return quarn::status::kRedfishInit;
    }
    const redfish::EventStreamLookup lookup = redfish::findEventStream(*service);
    quarn::redfish_exchange::note(lookup.exchange);
    const std::optional<std::string> &uri = lookup.uri;
    if (!uri && eventServiceUnread(lookup.exchange)) {
        QUARN_LOG_DETAIL(lookup.exchange.failureDetail(), "Events: GET /EventService failed");
        return quarn::status::kGetSendFailed;
    }
    if (!uri) {
        QUARN_LOG("Events: the BMC names no event stream");
        return quarn::status::kNotSupported;
    }
    const auto endBy = redfish::deadlineAfter(quarn::waitLimit(timeoutSeconds));
    redfish::EventWatch watch(*service, *uri, endBy);
    std::vector<std::string> origins;
    while (std::chrono::steady_clock::now() < endBy) {
        const auto wake = watch.next(std::min(endBy, redfish::deadlineAfter(kQuietTick)), origins);
        if (wake == redfish::EventWatch::Wake::Failed) {
            QUARN_LOG("Events: %s", watch.reason().c_str());
            return quarn::status::kGetSendFailed;
        }
        const char *data = watch.eventData().empty() ? nullptr : watch.eventData().c_str();
        if (callback(data, context) != 0) {
            break;
        }
    }
    return quarn::status::kSuccess;
}
