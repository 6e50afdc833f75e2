// SPDX-License-Identifier: Apache-2.0
#include "redfish/async_wait.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "core/clock.h"
#include "redfish/client/client.h"

namespace quarn::redfish_wait {
namespace {

// One lock orders complete against await's timeout: either the waiter sees done and keeps the
// context, or it registers the context as abandoned before the callback looks, and the callback
// frees it.
std::mutex handOverMutex;
std::condition_variable handedOver;
// Contexts whose waiter timed out; their callback frees them.
std::unordered_set<RedfishAsyncCtx *> abandoned;

bool isDone(RedfishAsyncCtx *context)
{
    // The acquire load pairs with the release store in complete, so a waiter that sees done as 1
    // also sees payload, success and httpStatus.
    return std::atomic_ref<uint8_t>(context->done).load(std::memory_order_acquire) != 0;
}

}  // namespace

// calloc leaves done at 0 and payload null. release frees with std::free, which matches this
// allocation.
RedfishAsyncCtx *newContext() { return static_cast<RedfishAsyncCtx *>(std::calloc(1, sizeof(RedfishAsyncCtx))); }

void complete(RedfishAsyncCtx *context, bool success, uint16_t httpStatus, redfishPayload *payload)
{
    if (context == nullptr) {
        // With no context to receive it, the payload is freed here.
        redfish::cleanupPayload(payload);
        return;
    }
    bool orphaned = false;
    {
        std::lock_guard lock(handOverMutex);
        context->payload = payload;
        context->success = success ? 1 : 0;
        context->httpStatus = httpStatus;
        std::atomic_ref<uint8_t>(context->done).store(1, std::memory_order_release);
        // The erase runs under the same lock the waiter held to insert. A hit means await has
        // already returned false and will not touch the context again.
        orphaned = abandoned.erase(context) > 0;
    }
    if (orphaned) {
        release(context);
        return;
    }
    // Every waiter is woken. Each checks again whether its own context is done.
    handedOver.notify_all();
}

bool await(RedfishAsyncCtx *context)
{
    std::unique_lock lock(handOverMutex);
    if (clock::waitFor(handedOver, lock, kResponseWait, [context] { return isDone(context); })) {
        return true;
    }
    // Timed out: the late complete finds the context here and releases it, so the caller must not.
    abandoned.insert(context);
    return false;
}

void release(RedfishAsyncCtx *context)
{
    if (context == nullptr) {
        return;
    }
    redfish::cleanupPayload(context->payload);
    std::free(context);
}

}  // namespace quarn::redfish_wait
