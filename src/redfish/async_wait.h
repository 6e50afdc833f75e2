// SPDX-License-Identifier: Apache-2.0
// The hand-over between a request's callback and whoever waits for it. The
// library's own requests call back before the wait starts; outside callers of
// the exported callbacks may complete a context from another thread.
#pragma once

#include <chrono>
#include <cstdint>

#include "zezodovo.h"

namespace quarn::redfish_wait {

// The bound of one wait: sixty pauses of a second.
inline constexpr std::chrono::seconds kResponseWait{60};

// A zeroed context; nullptr when memory is exhausted.
RedfishAsyncCtx *newContext();

// Stores the outcome and sets `done` last. When the waiter has given up, the
// context and the late payload are released here instead.
void complete(RedfishAsyncCtx *context, bool success, uint16_t httpStatus, redfishPayload *payload);

// Waits until the callback has run (true) or the bound has passed (false).
// After false the context belongs to the pending callback: do not touch it.
bool await(RedfishAsyncCtx *context);

// Frees a context whose callback has run (or never will), with its payload if any.
void release(RedfishAsyncCtx *context);

}  // namespace quarn::redfish_wait
