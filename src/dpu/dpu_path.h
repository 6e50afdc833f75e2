// SPDX-License-Identifier: Apache-2.0
// Redfish paths named by a DPU id or a task id. Such ids come from callers
// (and from BMC answers), so they are checked before they become a path.
#pragma once

#include <initializer_list>
#include <optional>
#include <string_view>

#include "redfish/members.h"
#include "zezodovo.h"

namespace quarn::dpu {

// Longest path built from a DPU id.
inline constexpr size_t kPathLimit = 255;
// A task id lives in a 64-byte buffer.
inline constexpr size_t kTaskIdLimit = 63;

// "/Systems[Id=<dpuId>]" followed by the properties below. None (logged) when
// the id is null or empty, contains '/', '[' or ']', or makes the path longer
// than kPathLimit: callers are promised 5 for these before anything is sent.
std::optional<redfish_path::PathBuilder> systemPath(const char *dpuId,
                                                    std::initializer_list<std::string_view> below = {});

// The same rules for a task id, which must also fit its buffer (logged).
bool validTaskId(const char *taskId);

// A required argument that is NULL: logged, and 5.
QuarnStatus missingArgument();

}  // namespace quarn::dpu
