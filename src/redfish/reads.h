// SPDX-License-Identifier: Apache-2.0
// Redfish reads: how every operation reads (a resource named by a path in the
// path syntax of a caller or by steps built in code, a collection with its
// members, the one prelude of open, read, log and status), and the exported
// reads built on it: typed values, pass-through, the BMC's names.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "redfish/client/path.h"
#include "redfish/client/read_ahead.h"
#include "core/text.h"
#include "redfish/service_init.h"
#include "zezodovo.h"

namespace quarn {

// A read as every operation makes it: a failure is logged as a failed GET
// (the answer's status, then why), ending with what the BMC said.
redfish::Outcome read(redfish::Service &service, const redfish::Steps &steps);

// read() of a collection whose members the caller reads next: they come
// with it, or together (redfish::readCollection). Logged as read().
redfish::Outcome readCollection(redfish::Service &service, const redfish::Steps &steps, redfish::ReadAhead &ahead);

}  // namespace quarn

namespace quarn {

// What an operation names a resource by: a caller's text (a plain URI, or
// the path syntax) or steps built in code from ids.
class ResourcePath {
public:
    ResourcePath(const char *text) : text_(text) {}  // NOLINT: callers' text converts as it is
    ResourcePath(const redfish::PathBuilder &path) : steps_(path.steps()), shown_(path.text()) {}  // NOLINT

    // As messages show it; a caller's text as given (it may be null).
    const char *shown() const { return steps_ ? shown_.c_str() : text_; }
    // A URI the BMC gave ("/redfish/v1/Systems/1") rather than a path.
    bool plain() const;
    // The steps of the path; nullopt for a caller's text that is no path.
    std::optional<redfish::Steps> steps() const;
    // read() of the path.
    redfish::Outcome read(redfish::Service &service) const;

private:
    const char *text_ = nullptr;
    std::optional<redfish::Steps> steps_;
    std::string shown_;
};

// The BMC's vendor name and its OEM object's name, as the exported reads give them.
QuarnStatus bmcVendorName(char *vendorName);
QuarnStatus bmcOemName(char *oemName);

// Whether the BMC answers a read with vendorSpec's current credentials.
bool validateCredentials();
// The BMC's MinPasswordLength and MaxPasswordLength (0 when it reports none).
QuarnStatus passwordLengths(uint32_t *minLength, uint32_t *maxLength);
// The id of the account with this user name; kAccountNotPresent without one.
QuarnStatus findAccountId(const char *userName, char *accountId);
// The first manager's id and the id of its first host interface.
QuarnStatus findHostInterfaceId(char *managerId, char *hostInterfaceId);

// A boolean value at path: 0, 1, 17 or 21, as the exported boolean read gives them.
QuarnStatus readBoolean(const ResourcePath &path, bool *result);

// The resource at a path (with plainUris, also a plain URI, read in one
// GET) as pretty JSON text, and what the read gave.
struct Text {
    CString text;  // nullptr on failure
    redfish::ExchangeRecord exchange;
};
Text readText(const char *path, bool plainUris);

// How an operation reads the resource its work starts from.
enum class ReadKind {
    Resource,
    Collection,   // its members are read next: they come with it, or together
    WriteTarget,  // a plain URI is taken as it is, without asking the BMC
    FreshRoot,    // the resource as the BMC has it now, not from a kept root
};

// One operation's read as data: what it logs and returns when no service
// opens or the read fails. A null text logs nothing; a "%s" in readFailed
// is the path as shown.
struct ReadRow {
    const char *reading;  // logged once the service is open, before the read
    const char *noService;
    QuarnStatus noServiceStatus;
    const char *readFailed;
    QuarnStatus readFailedStatus;
    bool withDetail = false;  // the failure line ends with what the BMC said
    ReadKind kind = ReadKind::Resource;
};

struct Fetched {
    QuarnStatus status = 0;  // 0, or the row's status of the stage that failed
    ServicePtr service;      // open whenever it could be opened, for further requests
    std::unique_ptr<redfish::ReadAhead> members;  // a collection's members read ahead
    PayloadPtr payload;
    redfish::ExchangeRecord exchange;  // how the read ended
    explicit operator bool() const { return status == 0; }
};

// The prelude of every operation: opens the service, reads path, logs the
// row's texts (as caller's lines) and maps each failure to the row's status.
Fetched fetch(const char *caller, const ReadRow &row, const ResourcePath &path);

// For a walk over a collection read as ReadKind::Collection: reads each path
// below each member as far as it leads, each level's links together, so the
// walk's own reads take the kept answers.
void followAhead(Fetched &collection, const std::vector<redfishPayload *> &members,
                 const std::vector<std::string> &paths);

}  // namespace quarn

// A caller may name a resource by the URI the BMC gave it ("/redfish/v1/Systems/1")
// instead of by the path syntax: such a URI is used as it is, never resolved.
namespace quarn::plain_uri {

// Whether path is a plain URI rather than the path syntax.
bool isPlainUri(const char *path);

// The resource at a plain URI as a write's target, without asking the BMC:
// the write then goes there in its one request. nullptr when out of memory.
PayloadPtr target(redfish::Service &service, const char *uri);

}  // namespace quarn::plain_uri

// The wait context of the exported callbacks, which outside callers complete
// from any thread and watch `done`.
namespace quarn::redfish_wait {

// Stores the outcome and sets `done` last.
void complete(RedfishAsyncCtx *context, bool success, uint16_t httpStatus, redfishPayload *payload);

}  // namespace quarn::redfish_wait
