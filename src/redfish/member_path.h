// SPDX-License-Identifier: Apache-2.0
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

// Whether an id from outside stays inside an "[Id=...]" filter: one holding
// '/', '[' or ']' would step out of it and name another resource.
bool staysInFilter(std::string_view id);

// Such a path is never sent when the id does not stay in its filter, nor when
// the path is longer than `longest` (a buffer would cut it).
MemberPath memberById(std::string_view collection, const char *id, std::string_view below = {},
                      size_t longest = std::string::npos);

// GET of a sendable path; nullptr (nothing sent) for any other.
PayloadPtr getMember(redfish::Service *service, const MemberPath &path);

}  // namespace quarn::redfish_path
