// SPDX-License-Identifier: Apache-2.0
// Paths that name a collection member by an id that came from outside (a
// caller or a BMC answer), built as steps: the id is one value, never read
// as a path, whatever characters it holds.
#pragma once

#include <string_view>

#include "redfish/client/path.h"

namespace quarn::redfish_path {

using redfish::PathBuilder;

// A null id is the empty one.
inline std::string_view idOf(const char *id) { return id != nullptr ? id : ""; }

inline PathBuilder task(const char *id) { return PathBuilder{"Tasks", "Tasks"}.member(idOf(id)); }
inline PathBuilder job(const char *id) { return PathBuilder{"JobService", "Jobs"}.member(idOf(id)); }
inline PathBuilder system(const char *id) { return PathBuilder{"Systems"}.member(idOf(id)); }
inline PathBuilder account(const char *id) { return PathBuilder{"AccountService", "Accounts"}.member(idOf(id)); }
inline PathBuilder hostInterfaces(const char *managerId)
{
    return PathBuilder{"Managers"}.member(idOf(managerId)).property("HostInterfaces");
}

}  // namespace quarn::redfish_path
