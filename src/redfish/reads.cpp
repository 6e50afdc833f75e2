// SPDX-License-Identifier: Apache-2.0
#include "redfish/reads.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jansson.h>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/client/client.h"
#include "redfish/client/exchange_record.h"
#include "redfish/client/redfish_keys.h"
#include "redfish/client/transport.h"
#include "redfish/exchange_detail.h"
#include "redfish/members.h"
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

// A read's outcome as the operations take it; every way it fails is logged
// as Quarnlib_RedfishGetPayload's, the failed answer first as its callback's.
PayloadPtr delivered(redfish::Outcome outcome, const quarn::redfish_exchange::ExchangeWatch &watch)
{
    if (outcome.success) {
        return std::move(outcome.payload);
    }
    quarn::log::writeWithDetail("Quarnlib_RedfishGetPayloadCB", __LINE__,
                                quarn::redfish_exchange::detailOfStatus(outcome.status),
                                "Quarnlib_RedfishGetPayloadCB called : %s (%u)", "Failed!",
                                static_cast<unsigned>(outcome.status));
    if (redfish::lastExchange().result == redfish::ExchangeResult::TimedOut) {
        // The BMC did not answer within the bound: the wait ran out.
        QUARN_LOG("Quarnlib_RedfishGetPayload: Timeout \n");
    } else {
        QUARN_LOG_WATCHED(watch, "Quarnlib_RedfishGetPayload: Async CB return failure \n");
    }
    return nullptr;
}

void notStarted() { QUARN_LOG("Quarnlib_RedfishGetPayload: Failed to invoke Async"); }

// The client calls back before it returns: the answer is taken as it comes.
void keepAnswer(bool success, uint16_t httpStatus, redfishPayload *payload, void *context)
{
    redfish::Outcome &outcome = *static_cast<redfish::Outcome *>(context);
    outcome.success = success;
    outcome.status = httpStatus;
    outcome.payload.reset(payload);
}

}  // namespace

PayloadPtr quarn::getPayload(redfish::Service *service, const redfish::Steps &steps)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    if (service == nullptr) {
        notStarted();
        return nullptr;
    }
    return delivered(redfish::resolveFromRoot(*service, steps), watch);
}

redfishPayload *Quarnlib_RedfishGetPayload(redfish::Service *service, const char *path)
{
    const auto steps = path != nullptr && path[0] == '/' ? redfish::parsePath(path) : std::nullopt;
    if (!steps) {
        notStarted();
        return nullptr;
    }
    return quarn::getPayload(service, *steps).release();
}

bool quarn::ResourcePath::plain() const { return !steps_ && plain_uri::isPlainUri(text_); }

PayloadPtr quarn::ResourcePath::read(redfish::Service *service) const
{
    return steps_ ? getPayload(service, *steps_) : getPayload(service, text_);
}

quarn::Fetched quarn::fetch(const char *caller, const ReadRow &row, const ResourcePath &path)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    Fetched fetched;
    fetched.service = openService();
    if (!fetched.service) {
        if (row.noService != nullptr) {
            log::write(caller, __LINE__, "%s", row.noService);
        }
        fetched.status = row.noServiceStatus;
        return fetched;
    }
    redfish::Service *service = fetched.service.get();
    if (row.reading != nullptr) {
        log::write(caller, __LINE__, row.reading, path.shown());
    }
    switch (row.kind) {
    case ReadKind::Collection:
        fetched.members = std::make_unique<redfish::ReadAhead>(*service);
        fetched.payload = getCollection(service, path.shown(), *fetched.members);
        break;
    case ReadKind::WriteTarget:
        fetched.payload = path.plain() ? plain_uri::target(service, path.shown()) : path.read(service);
        break;
    case ReadKind::FreshRoot:
        redfish::forgetServiceRoot(service);
        fetched.payload = path.read(service);
        break;
    case ReadKind::Resource:
        fetched.payload = path.read(service);
        break;
    }
    if (!fetched.payload) {
        if (row.readFailed != nullptr) {
            log::writeWithDetail(caller, __LINE__, row.withDetail ? watch.detail() : std::string(), row.readFailed,
                                 path.shown());
        }
        fetched.status = row.readFailedStatus;
    }
    return fetched;
}

void quarn::followAhead(Fetched &collection, const std::vector<redfishPayload *> &members,
                        const std::vector<std::string> &paths)
{
    if (collection.members && !members.empty() && !paths.empty()) {
        collection.members->follow(members, paths);
    }
}

quarn::PayloadPtr quarn::getCollection(redfish::Service *service, const char *path, redfish::ReadAhead &ahead)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    redfish::Outcome outcome;
    if (!redfish::getCollectionByPathAsync(service, path, ahead, keepAnswer, &outcome)) {
        notStarted();
        return nullptr;
    }
    return delivered(std::move(outcome), watch);
}

namespace {

// The plain reads log only what the read itself logs.
constexpr quarn::ReadRow kPlainRead{nullptr, nullptr, quarn::status::kFailed, nullptr, quarn::status::kGetSendFailed};

// GETs a path on a fresh service and turns the payload into a heap string.
template <class Read>
char *withPayload(const char *path, Read read)
{
    const quarn::Fetched fetched = quarn::fetch("withPayload", kPlainRead, path);
    return fetched ? read(fetched.payload.get()) : nullptr;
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
    return quarn::readBoolean(path, result);
}

QuarnStatus quarn::readBoolean(const ResourcePath &path, bool *result)
{
    const Fetched fetched = fetch(__func__, kPlainRead, path);
    if (!fetched) {
        return fetched.status;
    }
    json_t *value = redfish::leafValue(fetched.payload.get());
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

// Pass-through reads and the credential check.
namespace {
constexpr size_t kPassthruBufferSize = 8192;

// A plain URI is read as it is, in one GET; anything else is the path syntax.
char *payloadText(const char *path)
{
    if (!quarn::plain_uri::isPlainUri(path)) {
        return Quarnlib_RedfishGetPayloadString(path);
    }
    quarn::ServicePtr service(Quarnlib_RedfishInitAt(path));
    if (!service) {
        return nullptr;
    }
    quarn::PayloadPtr payload = quarn::getPayload(service.get(), "/");
    return payload ? redfish::payloadToString(payload.get(), true) : nullptr;
}
}  // namespace

QuarnStatus Quarnlib_Passthru(const char *path, char *resultString)
{
    if (path == nullptr || path[0] == '\0' || resultString == nullptr) {
        QUARN_LOG("Invalid input Command or resultString is NULL");
        return quarn::status::kInvalidInput;
    }
    const quarn::redfish_exchange::ExchangeWatch watch;
    quarn::CString text(payloadText(path));
    if (!text) {
        QUARN_LOG_WATCHED(watch, "Failed to get redfish payload for command:%s ", path);
        return quarn::status::kFailed;
    }
    quarn::copyBounded(resultString, kPassthruBufferSize, text.get());
    return quarn::status::kSuccess;
}

bool Quarnlib_Validate_Redfish_Credentials(void)
{
    quarn::CString systems(Quarnlib_RedfishGetPayloadString("/Systems"));
    if (!systems) {
        QUARN_LOG("Failed to Authenticate with BMC \n");
        return false;
    }
    return true;
}

// The BMC's vendor name and the name of its OEM object.

namespace {
constexpr size_t kPathBufferSize = 256;
constexpr quarn::ReadRow kRootRead{nullptr, nullptr, quarn::status::kFailed, nullptr, quarn::status::kFailed};
// Who the BMC is must come from the BMC as it is now, not from a root kept
// from before a firmware update.
constexpr quarn::ReadRow kFreshRead{nullptr, nullptr, quarn::status::kFailed, nullptr, quarn::status::kFailed, false,
                                    quarn::ReadKind::FreshRoot};
}  // namespace

QuarnStatus Quarnlib_RedfishBmcVendorNameGet(char *vendorName)
{
    const quarn::Fetched root = quarn::fetch(__func__, kRootRead, "/Vendor");
    if (!root) {
        return root.status;
    }
    quarn::redfish_text::copyMember(root.payload.get(), {"Vendor"}, vendorName, QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishBmcOemNameGet(char *oemName)
{
    const quarn::Fetched system = quarn::fetch(__func__, kFreshRead, "/Systems[0]");
    if (!system) {
        return system.status;
    }
    json_t *oem = json_is_object(system.payload->json) ? json_object_get(system.payload->json, "Oem") : nullptr;
    if (json_is_object(oem) && json_object_size(oem) > 0) {
        quarn::copyBounded(oemName, QUARN_NAME_SIZE, json_object_iter_key(json_object_iter(oem)));
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_GetRFOemInvPath(char *path)
{
    char oemName[QUARN_NAME_SIZE] = {};
    const QuarnStatus status = Quarnlib_RedfishBmcOemNameGet(oemName);
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to get Redfish Oem object!");
        return status;
    }
    if (path != nullptr) {
        std::snprintf(path, kPathBufferSize, "Oem/%s", oemName);
    }
    return quarn::status::kSuccess;
}

namespace quarn::plain_uri {
namespace {
constexpr char kPlainUriPrefix[] = "/redfish/";
}  // namespace

bool isPlainUri(const char *path)
{
    return path != nullptr && std::strncmp(path, kPlainUriPrefix, sizeof kPlainUriPrefix - 1) == 0;
}

PayloadPtr target(redfish::Service *service, const char *uri)
{
    return redfish::makeJsonPayload(JsonRef::adopt(json_pack("{s:s}", redfish::kOdataId, uri)), service);
}

}  // namespace quarn::plain_uri

namespace quarn::redfish_wait {

RedfishAsyncCtx *newContext() { return static_cast<RedfishAsyncCtx *>(std::calloc(1, sizeof(RedfishAsyncCtx))); }

void complete(RedfishAsyncCtx *context, bool success, uint16_t httpStatus, redfishPayload *payload)
{
    if (context == nullptr) {
        redfish::cleanupPayload(payload);
        return;
    }
    context->payload = payload;
    context->success = success ? 1 : 0;
    context->httpStatus = httpStatus;
    std::atomic_ref<uint8_t>(context->done).store(1, std::memory_order_release);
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
