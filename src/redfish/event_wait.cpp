// SPDX-License-Identifier: Apache-2.0
#include "redfish/event_wait.h"

#include <algorithm>

#include "core/clock.h"
#include "core/log.h"
#include "redfish/client/event_watch.h"
#include "redfish/client/service.h"
#include "redfish/service_init.h"

namespace quarn {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Between events a state is still read now and then: a BMC may change it
// without telling (an event it does not publish, a stream that stalls).
constexpr int kPollsPerSafetyRead = 4;

// True when no origin was given, or when any origin ends with any of the rule's endings. An empty
// originEndings therefore lets through only events that name no origin.
bool mayConcern(const WaitRules &rules, const std::vector<std::string> &origins)
{
    if (origins.empty()) {
        return true;
    }
    return std::any_of(origins.begin(), origins.end(), [&](const std::string &origin) {
        return std::any_of(rules.originEndings.begin(), rules.originEndings.end(),
                           [&](const std::string &ending) { return origin.ends_with(ending); });
    });
}

// Callers pass only Reached or ReadFailed here, since each one returns early only after ruling out
// NotYet.
WaitEnd endOf(StateCheck check) { return check == StateCheck::Reached ? WaitEnd::Reached : WaitEnd::ReadFailed; }

WaitEnd poll(const WaitRules &rules, redfish::Deadline endBy, const std::function<StateCheck()> &check)
{
    // Sleeps only if a whole scaled interval still fits before endBy, so polling never runs past
    // the deadline. With 10 s left and a 15 s interval, it times out at once without another read.
    while (SteadyClock::now() + clock::scaled(rules.pollInterval) <= endBy) {
        clock::sleepFor(rules.pollInterval);
        if (const StateCheck state = check(); state != StateCheck::NotYet) {
            return endOf(state);
        }
    }
    return WaitEnd::TimedOut;
}

WaitEnd pollSaying(const WaitRules &rules, redfish::Deadline endBy, const std::function<StateCheck()> &check,
                   const std::string &why)
{
    QUARN_LOG("Waiting for %s by reading it every %lld s: %s", rules.what.c_str(),
              static_cast<long long>(rules.pollInterval.count()), why.c_str());
    return poll(rules, endBy, check);
}

}  // namespace

WaitEnd waitForState(const WaitRules &rules, const std::function<StateCheck()> &check)
{
    // The deadline is fixed before the first read, so the first read and the stream lookup both
    // count against the limit.
    const redfish::Deadline endBy = redfish::deadlineAfter(rules.limit);
    // Reading before any stream lookup means a state already reached costs no event-service
    // request.
    if (const StateCheck state = check(); state != StateCheck::NotYet) {
        return endOf(state);
    }
    ServicePtr service = openService();
    const std::optional<std::string> streamUri =
        service ? redfish::findEventStream(*service).uri : std::nullopt;
    if (!streamUri) {
        return pollSaying(rules, endBy, check, "the BMC names no event stream");
    }
    redfish::EventWatch watch(*service, *streamUri, endBy);
    QUARN_LOG("Waiting for %s on the BMC's event stream %s", rules.what.c_str(), streamUri->c_str());
    // A safety read is due after four poll intervals without a relevant read; a 5 s interval gives
    // one after 20 s of silence.
    const auto safetyPause = clock::scaled(rules.pollInterval * kPollsPerSafetyRead);
    auto nextSafetyRead = SteadyClock::now() + safetyPause;
    std::vector<std::string> origins;
    for (;;) {
        // Wakes at the deadline or at the next safety read, whichever comes first.
        const redfish::EventWatch::Wake wake = watch.next(std::min(endBy, nextSafetyRead), origins);
        if (wake == redfish::EventWatch::Wake::Failed) {
            // A failed stream hands the remaining time to polling, logging the watch's reason.
            return pollSaying(rules, endBy, check, watch.reason());
        }
        if (wake == redfish::EventWatch::Wake::Event && !mayConcern(rules, origins)) {
            // An unrelated event neither reads the state nor pushes the safety read back.
            continue;
        }
        // A quiet wake before the deadline means a safety read is due, so it falls through to the
        // check.
        if (wake == redfish::EventWatch::Wake::Quiet && SteadyClock::now() >= endBy) {
            return WaitEnd::TimedOut;
        }
        if (const StateCheck state = check(); state != StateCheck::NotYet) {
            return endOf(state);
        }
        // Every read, whether event-driven or safety, restarts the safety pause.
        nextSafetyRead = SteadyClock::now() + safetyPause;
    }
}

}  // namespace quarn
