// SPDX-License-Identifier: Apache-2.0
// The fixed-count retry loop of the vendor initialisations.
#pragma once

#include "core/clock.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "zezodovo.h"

namespace quarn::vendor {

struct RetryPlan {
    int attempts;
    clock::Duration pause;     // after every failed attempt, the last one included
    const char *retrying;      // logged with the number of failed attempts; nullptr: quiet
    const char *givingUp;      // logged with `attempts` after the last; nullptr: quiet
};

inline bool alwaysRetry(QuarnStatus) { return true; }

// Runs attempt() until it returns 0, a failure that `retriable` refuses, or
// the plan's attempts are used up. Returns the last attempt's status.
template <class Attempt, class Retriable = bool (*)(QuarnStatus)>
QuarnStatus retry(const RetryPlan &plan, Attempt attempt, Retriable retriable = alwaysRetry)
{
    QuarnStatus status = status::kFailed;
    for (int failed = 0; failed < plan.attempts;) {
        status = attempt();
        if (status == status::kSuccess || !retriable(status)) {
            return status;
        }
        ++failed;
        if (plan.retrying != nullptr) {
            QUARN_LOG(plan.retrying, failed);
        }
        clock::sleepFor(plan.pause);
    }
    if (plan.givingUp != nullptr) {
        QUARN_LOG(plan.givingUp, plan.attempts);
    }
    return status;
}

}  // namespace quarn::vendor
