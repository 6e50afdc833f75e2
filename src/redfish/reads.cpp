// SPDX-License-Identifier: Apache-2.0
// Synchronous GET and the reads built on it.
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/async_wait.h"
#include "redfish/client/client.h"
#include "redfish/client/exchange_record.h"
#include "redfish/exchange_detail.h"
#include "redfish/service_init.h"
#include "zezodovo.h"

using quarn::PayloadPtr;
using quarn::ServicePtr;

void Quarnlib_RedfishGetPayloadCB(bool success, uint16_t httpStatus, redfishPayload *payload, void *context)
{
    if (!success) {
        QUARN_LOG_COMPLETION(httpStatus, "Quarnlib_RedfishGetPayloadCB called : %s (%u)", "Failed!",
                             static_cast<unsigned>(httpStatus));
    }
    quarn::redfish_wait::complete(static_cast<RedfishAsyncCtx *>(context), success, httpStatus, payload);
}

namespace {

// A synchronous GET through an asynchronous start and its wait; every way it
// fails is logged as Quarnlib_RedfishGetPayload's.
template <class Start>
redfishPayload *waitForPayload(Start start)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    RedfishAsyncCtx *context = quarn::redfish_wait::newContext();
    if (context == nullptr) {
        QUARN_LOG("Quarnlib_RedfishGetPayload: Failed to allocate context");
        return nullptr;
    }
    if (!start(context)) {
        QUARN_LOG("Quarnlib_RedfishGetPayload: Failed to invoke Async");
        quarn::redfish_wait::release(context);
        return nullptr;
    }
    if (!quarn::redfish_wait::await(context)) {
        QUARN_LOG("Quarnlib_RedfishGetPayload: Timeout \n");
        return nullptr;
    }
    if (!context->success && redfish::lastExchange().result == redfish::ExchangeResult::TimedOut) {
        // The BMC did not answer within the bound: the wait ran out.
        QUARN_LOG("Quarnlib_RedfishGetPayload: Timeout \n");
        quarn::redfish_wait::release(context);
        return nullptr;
    }
    if (!context->success) {
        QUARN_LOG_WATCHED(watch, "Quarnlib_RedfishGetPayload: Async CB return failure \n");
        quarn::redfish_wait::release(context);
        return nullptr;
    }
    redfishPayload *payload = context->payload;
    context->payload = nullptr;
    quarn::redfish_wait::release(context);
    return payload;
}

}  // namespace

redfishPayload *Quarnlib_RedfishGetPayload(redfish::Service *service, const char *path)
{
    return waitForPayload([&](RedfishAsyncCtx *context) {
        return redfish::getPayloadByPathAsync(service, path, nullptr, Quarnlib_RedfishGetPayloadCB, context);
    });
}

quarn::PayloadPtr quarn::getCollection(redfish::Service *service, const char *path, redfish::ReadAhead &ahead)
{
    return PayloadPtr(waitForPayload([&](RedfishAsyncCtx *context) {
        return redfish::getCollectionByPathAsync(service, path, ahead, Quarnlib_RedfishGetPayloadCB, context);
    }));
}

namespace {

// GETs a path on a fresh service and turns the payload into a heap string.
template <class Read>
char *withPayload(const char *path, Read read)
{
    ServicePtr service = quarn::openService();
    if (!service) {
        return nullptr;
    }
    PayloadPtr payload = quarn::getPayload(service.get(), path);
    if (!payload) {
        return nullptr;
    }
    return read(payload.get());
}

}  // namespace

char *Quarnlib_RedfishGetPayloadString(const char *path)
{
    return withPayload(path, [](redfishPayload *payload) { return redfish::payloadToString(payload, true); });
}

char *Quarnlib_RedfishGetValueString(const char *path)
{
    return withPayload(path, [](redfishPayload *payload) {
        // Only a JSON string itself; a one-member object is how the client wraps a leaf.
        json_t *value = redfish::leafValue(payload);
        return json_is_string(value) ? strdup(json_string_value(value)) : nullptr;
    });
}

QuarnStatus Quarnlib_RedfishGetValueBoolean(const char *path, bool *result)
{
    ServicePtr service = quarn::openService();
    if (!service) {
        return quarn::status::kFailed;
    }
    PayloadPtr payload = quarn::getPayload(service.get(), path);
    if (!payload) {
        return quarn::status::kGetSendFailed;
    }
    json_t *value = redfish::leafValue(payload.get());
    if (!json_is_boolean(value) || result == nullptr) {
        return quarn::status::kGetError;
    }
    *result = json_is_true(value);
    return quarn::status::kSuccess;
}

void printPayload(redfishPayload *payload)
{
    std::free(redfish::payloadToString(payload, true));
}
