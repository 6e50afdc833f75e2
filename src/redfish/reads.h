// SPDX-License-Identifier: Apache-2.0
// How every operation reads: a resource named by a path (the path syntax of
// a caller, or steps built in code), a collection with its members.
#pragma once

#include <optional>
#include <string>

#include "redfish/client/path.h"
#include "redfish/service_init.h"
#include "zezodovo.h"

// Synchronous GET of a path in the path syntax. The caller owns the payload;
// nullptr on any failure (logged).
redfishPayload *Quarnlib_RedfishGetPayload(redfish::Service *service, const char *path);

namespace quarn {

inline PayloadPtr getPayload(redfish::Service *service, const char *path)
{
    return PayloadPtr(Quarnlib_RedfishGetPayload(service, path));
}

// The same for steps built in code; logged alike.
PayloadPtr getPayload(redfish::Service *service, const redfish::Steps &steps);

// getPayload of a collection whose members the caller reads next: they come
// with it, or together (redfish::getCollectionByPathAsync). Logged as getPayload.
PayloadPtr getCollection(redfish::Service *service, const char *path, redfish::ReadAhead &ahead);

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
    // getPayload of the path.
    PayloadPtr read(redfish::Service *service) const;

private:
    const char *text_ = nullptr;
    std::optional<redfish::Steps> steps_;
    std::string shown_;
};

// Quarnlib_RedfishGetValueBoolean of a path.
QuarnStatus readBoolean(const ResourcePath &path, bool *result);

}  // namespace quarn
