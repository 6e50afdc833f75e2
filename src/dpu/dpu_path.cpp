// SPDX-License-Identifier: Apache-2.0
#include "dpu/dpu_path.h"

#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"

namespace quarn::dpu {
namespace {

// Refuses null, empty, and any id holding '/', '[' or ']', the characters that mark segments and
// the Id filter in "/Systems[Id=<dpuId>]".
bool usableId(const char *id)
{
    return id != nullptr && id[0] != '\0' && std::strpbrk(id, "/[]") == nullptr;
}

}  // namespace

std::optional<redfish_path::PathBuilder> systemPath(const char *dpuId, std::initializer_list<std::string_view> below)
{
    if (usableId(dpuId)) {
        redfish_path::PathBuilder path = redfish_path::system(dpuId);
        for (std::string_view name : below) {
            path.property(name);
        }
        // The length is checked after the properties are appended, so a short id can still be
        // refused when the names below it are long: 255 characters pass, 256 do not.
        if (path.text().size() <= kPathLimit) {
            return path;
        }
    }
    // The id itself is not logged: it may be anything.
    QUARN_LOG("Invalid DPU id: empty, too long, or containing '/', '[' or ']'");
    // Reached both for an unusable id and for an overlong path, so one message covers both.
    return std::nullopt;
}

bool validTaskId(const char *taskId)
{
    // strlen runs only after usableId has ruled out null; 63 characters plus the terminator fill
    // the 64-byte buffer exactly.
    if (usableId(taskId) && std::strlen(taskId) <= kTaskIdLimit) {
        return true;
    }
    QUARN_LOG("Invalid task id: empty, too long, or containing '/', '[' or ']'");
    return false;
}

QuarnStatus missingArgument()
{
    QUARN_LOG("Invalid input parameters: a required argument is NULL");
    return status::kInvalidInput;
}

}  // namespace quarn::dpu
