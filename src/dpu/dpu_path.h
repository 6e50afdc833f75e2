// SPDX-License-Identifier: Apache-2.0
// Redfish paths named by a DPU id or a task id. Such ids come from callers
// (and from BMC answers), so they are checked before they become a path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zezodovo.h"

namespace quarn::dpu {

// Longest path built from a DPU id.
inline constexpr size_t kPathLimit = 255;
// A task id lives in a 64-byte buffer.
inline constexpr size_t kTaskIdLimit = 63;

// "/Systems[Id=<dpuId>]" followed by suffix. None (logged) when the id is
// null or empty, contains '/', '[' or ']' (which would name another
// resource), or makes the path longer than kPathLimit.
std::optional<std::string> systemPath(const char *dpuId, std::string_view suffix = {});

// The same rules for a task id, which must also fit its buffer (logged).
bool validTaskId(const char *taskId);

// A required argument that is NULL: logged, and 5.
QuarnStatus missingArgument();

}  // namespace quarn::dpu
