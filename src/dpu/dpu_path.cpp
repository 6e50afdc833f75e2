// SPDX-License-Identifier: Apache-2.0
#include "dpu/dpu_path.h"

#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/member_path.h"

namespace quarn::dpu {
namespace {

bool usableId(const char *id)
{
    return id != nullptr && id[0] != '\0' && redfish_path::staysInFilter(id);
}

}  // namespace

std::optional<std::string> systemPath(const char *dpuId, std::string_view suffix)
{
    if (usableId(dpuId)) {
        redfish_path::MemberPath path = redfish_path::memberById("/Systems", dpuId, suffix, kPathLimit);
        if (path.sendable) {
            return std::move(path.text);
        }
    }
    // The id itself is not logged: it may be anything.
    QUARN_LOG("Invalid DPU id: empty, too long, or containing '/', '[' or ']'");
    return std::nullopt;
}

bool validTaskId(const char *taskId)
{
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
