// Paths that name a collection member by an id that came from outside
// (a caller or a BMC answer).
#pragma once

#include <string>
#include <string_view>

#include "redfish/service_init.h"

namespace quarn::redfish_path {

struct MemberPath {
    std::string text;  // "<collection>[Id=<id>]<below>", also for messages
    bool sendable;     // false when the id would make it name another resource
};

// An id holding '/', '[' or ']' would step out of the filter, so such a path
// is never sent.
MemberPath memberById(std::string_view collection, const char *id, std::string_view below = {});

// GET of a sendable path; nullptr (nothing sent) for any other.
PayloadPtr getMember(redfish::Service *service, const MemberPath &path);

}  // namespace quarn::redfish_path
