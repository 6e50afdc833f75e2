// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/origin_back_off.h"

#include <map>
#include <mutex>

#include "core/clock.h"
#include "redfish/client/origin.h"
#include "redfish/client/read_ahead.h"

namespace redfish {
namespace {

// The map is shared by the whole process and keyed by originKey, so every thread and service that
// reaches one origin sees the same back-off; the lock guards every access.
std::mutex backOffLock;
std::map<std::string, quarn::clock::Deadline> backOffEnds;  // by origin

}  // namespace

bool callsForBackOff(const HttpAnswer &answer)
{
    // Among answered requests only a 503 counts. An unanswered request counts only when its
    // connection was refused or reset, so a timeout does not.
    if (answer.result == ExchangeResult::Answered) {
        return answer.status == 503;
    }
    return answer.connectionRefusedOrReset;
}

void backOff(const std::string &url)
{
    std::lock_guard lock(backOffLock);
    // insert_or_assign restarts a running back-off, so a second call gives a full kBackOffTime
    // from that moment.
    backOffEnds.insert_or_assign(originKey(url), quarn::clock::Deadline(kBackOffTime));
}

bool backedOff(const std::string &url)
{
    std::lock_guard lock(backOffLock);
    const auto end = backOffEnds.find(originKey(url));
    if (end == backOffEnds.end()) {
        return false;
    }
    if (end->second.millisecondsLeft() > 0) {
        return true;
    }
    // An expired entry is erased only when its origin is looked up again.
    backOffEnds.erase(end);
    return false;
}

// several_ is declared before atOnce_, so it is set before atOnce_ reads it. A single request
// always runs alone and never checks the back-off; several run kMaxReadsAtOnce together unless
// their origin is backed off.
BatchPace::BatchPace(const std::string &url, size_t requests)
    : several_(requests > 1), atOnce_(several_ && !backedOff(url) ? kMaxReadsAtOnce : 1)
{
}

void BatchPace::answered(const std::string &url, const HttpAnswer &answer)
{
    // Only a batch of several can start a back-off; the pace drops to one at a time for the rest
    // of this batch as well.
    if (several_ && callsForBackOff(answer)) {
        backOff(url);
        atOnce_ = 1;
    }
}

void forgetBackOffsForTesting()
{
    std::lock_guard lock(backOffLock);
    backOffEnds.clear();
}

}  // namespace redfish
