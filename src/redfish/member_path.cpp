// SPDX-License-Identifier: Apache-2.0
#include "redfish/member_path.h"

namespace quarn::redfish_path {

// An id holding '/', '[' or ']' could close the [Id=...] filter or start a new step, so such an id
// makes the path unsendable.
bool staysInFilter(std::string_view id) { return id.find_first_of("/[]") == std::string_view::npos; }

MemberPath memberById(std::string_view collection, const char *id, std::string_view below, size_t longest)
{
    const std::string_view value = id != nullptr ? id : "";
    MemberPath path{std::string(collection), staysInFilter(value)};
    path.text += "[Id=";
    path.text += value;
    path.text += ']';
    path.text += below;
    // Text longer than longest also makes the path unsendable, and getMember then returns nullptr
    // without a request.
    path.sendable = path.sendable && path.text.size() <= longest;
    return path;
}

PayloadPtr getMember(redfish::Service *service, const MemberPath &path)
{
    return path.sendable ? getPayload(service, path.text.c_str()) : nullptr;
}

}  // namespace quarn::redfish_path
