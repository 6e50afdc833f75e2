// SPDX-License-Identifier: Apache-2.0
#include "host/kix_search.h"

#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"

namespace quarn::kix {

QuarnStatus openInstancePath(const char *function, int capacity, ParamList &instance)
{
    if (Quarnlib_KixCheckSignature() != status::kSuccess) {
        log::write(function, __LINE__, "KIX signature check failed");
        return status::kFailed;
    }
    instance = createInstanceList(capacity);
    if (!instance) {
        log::write(function, __LINE__, "Failed to create param list instanceParam");
        return status::kNoMemory;
    }
    return status::kSuccess;
}

Probe hasUplink(KIX_NodeId uplinksNode, KIX_ParamList *instance, const char *uplink)
{
    KIX_ParamList *rawUplinks = nullptr;
    const TVK_ReturnStatus status = KIX_GetInstanceListAlloc(uplinksNode, instance, &rawUplinks);
    ParamList uplinks(rawUplinks);
    if (status != TVK_OK) {
        return {Probe::Verdict::Failed, status};
    }
    const int32_t count = KIX_ParamListUsedCount(uplinks.get());
    for (int32_t i = 0; i < count; ++i) {
        const char *name = KIX_ParamGetString(KIX_ParamListGetParam(uplinks.get(), static_cast<uint32_t>(i)));
        if (name != nullptr && std::strcmp(name, uplink) == 0) {
            return {Probe::Verdict::Qualifies};
        }
    }
    return {Probe::Verdict::Rejected};
}

}  // namespace quarn::kix
