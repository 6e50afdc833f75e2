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
#include "redfish/client/redfish_keys.h"
#include "redfish/client/exchange_policy.h"
#include "redfish/exchange_detail.h"
#include "redfish/members.h"
#include "zezodovo.h"

using quarn::PayloadPtr;
using quarn::ServicePtr;

// The exported completion callback logs a failure with its HTTP status, then passes every outcome
// on. The context must be the RedfishAsyncCtx the waiter watches.
void Quarnlib_RedfishGetPayloadCB(bool success, uint16_t httpStatus, redfishPayload *payload, void *context)
{
    QUARN_EXPORTED_CALL();
    if (!success) {
        QUARN_LOG("Quarnlib_RedfishGetPayloadCB called : %s (%u)", "Failed!", static_cast<unsigned>(httpStatus));
    }
    // complete() takes the payload: it stores it in the context, or frees it when there is no
    // context.
    quarn::redfish_wait::complete(static_cast<RedfishAsyncCtx *>(context), success, httpStatus, payload);
}

namespace {

// A read's outcome as the operations take it; a failure is logged as a
// failed GET always was: its answer's status, then why, with what the BMC said.
redfish::Outcome logged(redfish::Outcome outcome)
{
    // Every outcome is noted, successful or not, before any failure logging.
    quarn::redfish_exchange::note(outcome.exchange);
    if (outcome.success) {
        return outcome;
    }
    const std::string detail = outcome.exchange.failureDetail();
    // Logged under the callback's name and with callbackStatus, so a failed read writes the same
    // line the exported callback would.
    quarn::log::writeWithDetail("Quarnlib_RedfishGetPayloadCB", __LINE__, detail,
                                "Quarnlib_RedfishGetPayloadCB called : %s (%u)", "Failed!",
                                static_cast<unsigned>(quarn::redfish_exchange::callbackStatus(outcome)));
    // A timeout gets its own line without the BMC's detail. Every other failure gets the detail.
    if (outcome.exchange.result == redfish::ExchangeResult::TimedOut) {
        // The BMC did not answer within the bound: the wait ran out.
        QUARN_LOG("Quarnlib_RedfishGetPayload: Timeout \n");
    } else {
        QUARN_LOG_DETAIL(detail, "Quarnlib_RedfishGetPayload: Async CB return failure \n");
    }
    return outcome;
}

// A path the caller wrote that is no path: nothing could be started.
redfish::Outcome notStarted()
{
    QUARN_LOG("Quarnlib_RedfishGetPayload: Failed to invoke Async");
    // Only result and reason are set, so callers treat this like any failed read that carries no
    // payload.
    redfish::Outcome outcome;
    outcome.exchange.result = redfish::ExchangeResult::Failed;
    outcome.exchange.reason = "not a path: nothing sent";
    return outcome;
}

}  // namespace

redfish::Outcome quarn::read(redfish::Service &service, const redfish::Steps &steps)
{
    return logged(redfish::read(service, steps));
}

redfish::Outcome quarn::readCollection(redfish::Service &service, const redfish::Steps &steps,
                                       redfish::ReadAhead &ahead)
{
    return logged(redfish::readCollection(service, steps, ahead));
}

// A path built from steps is never plain, even if its shown text starts with "/redfish/".
bool quarn::ResourcePath::plain() const { return !steps_ && plain_uri::isPlainUri(text_); }

std::optional<redfish::Steps> quarn::ResourcePath::steps() const
{
    // Steps built in code are used as they are. Only a caller's text is parsed.
    if (steps_) {
        return steps_;
    }
    // Text must start with '/' to be parsed: "/Systems[0]" is parsed, while "Systems" or null
    // gives nullopt.
    return text_ != nullptr && text_[0] == '/' ? redfish::parsePath(text_) : std::nullopt;
}

redfish::Outcome quarn::ResourcePath::read(redfish::Service &service) const
{
    const std::optional<redfish::Steps> path = steps();
    // A text that is no path is logged and returned as failed without sending anything.
    return path ? quarn::read(service, *path) : notStarted();
}

quarn::Fetched quarn::fetch(const char *caller, const ReadRow &row, const ResourcePath &path)
{
    Fetched fetched;
    // The service is opened first. If it does not open, nothing is read and the row's noService
    // line and status apply.
    fetched.service = openService();
    if (!fetched.service) {
        // A null noService text skips the log line, but the status is still set.
        if (row.noService != nullptr) {
            log::write(caller, __LINE__, "%s", row.noService);
        }
        fetched.status = row.noServiceStatus;
        return fetched;
    }
    redfish::Service &service = *fetched.service;
    // The "reading" text is a format whose one argument is the path as shown.
    if (row.reading != nullptr) {
        log::write(caller, __LINE__, row.reading, path.shown());
    }
    redfish::Outcome outcome;
    switch (row.kind) {
    case ReadKind::Collection:
        // The read-ahead is created before the read so readCollection can fill it. It stays in
        // Fetched for followAhead.
        fetched.members = std::make_unique<redfish::ReadAhead>(service);
        if (const auto steps = path.steps()) {
            outcome = quarn::readCollection(service, *steps, *fetched.members);
        } else {
            outcome = notStarted();
        }
        break;
    case ReadKind::WriteTarget:
        // A plain URI write target is built locally with no GET, so success here only means the
        // object could be allocated.
        if (path.plain()) {
            outcome.payload = plain_uri::target(service, path.shown());
            outcome.success = static_cast<bool>(outcome.payload);
        } else {
            outcome = path.read(service);
        }
        break;
    case ReadKind::FreshRoot:
        // The kept service root is dropped first, so the path resolves from a root read now.
        redfish::forgetServiceRoot(service);
        outcome = path.read(service);
        break;
    case ReadKind::Resource:
        outcome = path.read(service);
        break;
    }
    // The exchange record is kept on success too, so callers can inspect how the read ended.
    fetched.exchange = std::move(outcome.exchange);
    // A payload is taken only from a successful outcome.
    if (outcome.success) {
        fetched.payload = std::move(outcome.payload);
    }
    // Failure covers both an unsuccessful outcome and a success with no payload. Both log
    // readFailed (with the BMC's detail only when withDetail is set) and return readFailedStatus.
    if (!fetched.payload) {
        if (row.readFailed != nullptr) {
            log::writeWithDetail(caller, __LINE__, row.withDetail ? fetched.exchange.failureDetail() : std::string(),
                                 row.readFailed, path.shown());
        }
        fetched.status = row.readFailedStatus;
    }
    return fetched;
}

void quarn::followAhead(Fetched &collection, const std::vector<redfishPayload *> &members,
                        const std::vector<std::string> &paths)
{
    // This does nothing for a fetch that was not a Collection read, or when either list is empty.
    if (collection.members && !members.empty() && !paths.empty()) {
        collection.members->follow(members, paths);
    }
}

namespace {

// The plain reads log only what the read itself logs.
constexpr quarn::ReadRow kPlainRead{nullptr, nullptr, quarn::status::kFailed, nullptr, quarn::status::kGetSendFailed};

}  // namespace

quarn::Text quarn::readText(const char *path, bool plainUris)
{
    // An empty Text (null text, default exchange) is what a caller gets when no service opens.
    Text read;
    // A plain URI is read as it is, in one GET; anything else is the path syntax.
    const bool plain = plainUris && plain_uri::isPlainUri(path);
    // A plain URI opens the service at the URI itself, and the read below is given no steps. Other
    // paths open the default service.
    ServicePtr service = openService(plain ? path : nullptr);
    if (!service) {
        return read;
    }
    // A non-plain path that does not parse is reported through notStarted.
    redfish::Outcome outcome = plain ? quarn::read(*service, {}) : ResourcePath(path).read(*service);
    read.exchange = std::move(outcome.exchange);
    if (outcome.success) {
        // The rendered text is kept only for a successful read, so a null text signals failure.
        read.text.reset(redfish::payloadToString(outcome.payload.get(), true));
    }
    return read;
}

char *Quarnlib_RedfishGetPayloadString(const char *path)
{
    QUARN_EXPORTED_CALL();
    // The caller takes the text and must release it; nullptr means the read failed.
    return quarn::readText(path, false).text.release();
}

char *Quarnlib_RedfishGetValueString(const char *path)
{
    QUARN_EXPORTED_CALL();
    // kPlainRead makes fetch itself log nothing. A failed read gives kGetSendFailed, and no
    // service gives kFailed.
    const quarn::Fetched fetched = quarn::fetch(__func__, kPlainRead, path);
    // Only a JSON string itself; a one-member object is how the client wraps a leaf.
    json_t *value = fetched ? redfish::leafValue(fetched.payload.get()) : nullptr;
    // strdup gives the caller its own copy. A number, boolean or missing leaf returns nullptr.
    return json_is_string(value) ? strdup(json_string_value(value)) : nullptr;
}

QuarnStatus Quarnlib_RedfishGetValueBoolean(const char *path, bool *result)
{
    QUARN_EXPORTED_CALL();
    return quarn::readBoolean(path, result);
}

QuarnStatus quarn::readBoolean(const ResourcePath &path, bool *result)
{
    const Fetched fetched = fetch(__func__, kPlainRead, path);
    if (!fetched) {
        return fetched.status;
    }
    json_t *value = redfish::leafValue(fetched.payload.get());
    // A leaf that is not a boolean, or a null result, gives kGetError and leaves *result
    // unwritten.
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

}  // namespace

QuarnStatus Quarnlib_Passthru(const char *path, char *resultString)
{
    QUARN_EXPORTED_CALL();
    // An empty path is refused before anything is opened.
    if (path == nullptr || path[0] == '\0' || resultString == nullptr) {
        QUARN_LOG("Invalid input Command or resultString is NULL");
        return quarn::status::kInvalidInput;
    }
    // With plainUris set, a "/redfish/" URI is read in one GET, and any other text goes through
    // the path syntax.
    const quarn::Text read = quarn::readText(path, true);
    if (!read.text) {
        // The failure line ends with what the exchange recorded from the BMC.
        QUARN_LOG_DETAIL(read.exchange.failureDetail(), "Failed to get redfish payload for command:%s ", path);
        return quarn::status::kFailed;
    }
    // Text longer than the buffer is bounded by kPassthruBufferSize.
    quarn::copyBounded(resultString, kPassthruBufferSize, read.text.get());
    return quarn::status::kSuccess;
}

bool quarn::validateCredentials()
{
    // The text is null on any failure: no service, a path that does not parse, or a failed GET.
    if (!quarn::readText("/Systems", false).text) {
        QUARN_LOG("Failed to Authenticate with BMC \n");
        return false;
    }
    return true;
}

bool Quarnlib_Validate_Redfish_Credentials(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::validateCredentials();
}

// The BMC's vendor name and the name of its OEM object.

namespace {
// The capacity assumed for the caller's path buffer in Quarnlib_GetRFOemInvPath.
constexpr size_t kPathBufferSize = 256;
// A silent read: nothing is logged by fetch, and both failures give kFailed.
constexpr quarn::ReadRow kRootRead{nullptr, nullptr, quarn::status::kFailed, nullptr, quarn::status::kFailed};
// Who the BMC is must come from the BMC as it is now, not from a root kept
// from before a firmware update.
constexpr quarn::ReadRow kFreshRead{nullptr, nullptr, quarn::status::kFailed, nullptr, quarn::status::kFailed, false,
                                    quarn::ReadKind::FreshRoot};
}  // namespace

QuarnStatus Quarnlib_RedfishBmcVendorNameGet(char *vendorName)
{
    QUARN_EXPORTED_CALL();
    return quarn::bmcVendorName(vendorName);
}

QuarnStatus quarn::bmcVendorName(char *vendorName)
{
    // Logged under the exported function's name, so its lines look the same whichever entry point
    // is used.
    const quarn::Fetched root = quarn::fetch("Quarnlib_RedfishBmcVendorNameGet", kRootRead, "/Vendor");
    if (!root) {
        return root.status;
    }
    quarn::redfish_text::copyMember(root.payload.get(), {"Vendor"}, vendorName, QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishBmcOemNameGet(char *oemName)
{
    QUARN_EXPORTED_CALL();
    return quarn::bmcOemName(oemName);
}

QuarnStatus quarn::bmcOemName(char *oemName)
{
    // "/Systems[0]" is the first member of the Systems collection, read fresh under kFreshRead.
    const quarn::Fetched system = quarn::fetch("Quarnlib_RedfishBmcOemNameGet", kFreshRead, "/Systems[0]");
    if (!system) {
        return system.status;
    }
    // A payload that is not an object yields no Oem.
    json_t *oem = json_is_object(system.payload->json) ? json_object_get(system.payload->json, "Oem") : nullptr;
    // Only the key at the start of the Oem object's iteration is taken. An absent or empty Oem
    // leaves oemName unchanged and still returns success.
    if (json_is_object(oem) && json_object_size(oem) > 0) {
        quarn::copyBounded(oemName, QUARN_NAME_SIZE, json_object_iter_key(json_object_iter(oem)));
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_GetRFOemInvPath(char *path)
{
    QUARN_EXPORTED_CALL();
    // Zero-filled, so a system without Oem gives an empty name and the path becomes "Oem/".
    char oemName[QUARN_NAME_SIZE] = {};
    const QuarnStatus status = quarn::bmcOemName(oemName);
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to get Redfish Oem object!");
        return status;
    }
    if (path != nullptr) {
        // An OEM name "X" gives "Oem/X". A null path only confirms that the read succeeded.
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
    // This is the same prefix test as in plain_uri.cpp: the 9 characters of "/redfish/" are
    // compared.
    return path != nullptr && std::strncmp(path, kPlainUriPrefix, sizeof kPlainUriPrefix - 1) == 0;
}

PayloadPtr target(redfish::Service &service, const char *uri)
{
    // A local target object keyed by kOdataId, taking the service by reference. No request is
    // made.
    return redfish::makeJsonPayload(JsonRef::adopt(json_pack("{s:s}", redfish::kOdataId, uri)), &service);
}

}  // namespace quarn::plain_uri

namespace quarn::redfish_wait {

void complete(RedfishAsyncCtx *context, bool success, uint16_t httpStatus, redfishPayload *payload)
{
    // With no context nobody would take the payload, so it is freed here.
    if (context == nullptr) {
        redfish::cleanupPayload(payload);
        return;
    }
    context->payload = payload;
    context->success = success ? 1 : 0;
    context->httpStatus = httpStatus;
    // done is stored last with release order, so a waiter that loads it with acquire order and
    // sees 1 also sees payload, success and httpStatus.
    std::atomic_ref<uint8_t>(context->done).store(1, std::memory_order_release);
}

}  // namespace quarn::redfish_wait
