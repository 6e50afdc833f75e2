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

SearchOutcome findFirst(KIX_NodeId listNode, KIX_ParamList *instance,
                        const std::function<Probe(KIX_ParamList *instance)> &probe)
{
    KIX_ParamList *rawCandidates = nullptr;
    const TVK_ReturnStatus listStatus = KIX_GetInstanceListAlloc(listNode, instance, &rawCandidates);
    ParamList candidates(rawCandidates);
    if (listStatus != TVK_OK) {
        return {SearchOutcome::Kind::ListFailed, {}, 0, listStatus};
    }
    const int32_t count = KIX_ParamListUsedCount(candidates.get());
    for (int32_t i = 0; i < count; ++i) {
        const auto index = static_cast<uint32_t>(i);
        const char *name = KIX_ParamGetString(KIX_ParamListGetParam(candidates.get(), index));
        if (name == nullptr) {
            continue;
        }
        if (const TVK_ReturnStatus status = KIX_ParamListAddString(instance, name); status != TVK_OK) {
            return {SearchOutcome::Kind::AppendFailed, name, index, status};
        }
        const Probe result = probe(instance);
        KIX_ParamListRemoveLastParam(instance);
        switch (result.verdict) {
        case Probe::Verdict::Qualifies:
            return {SearchOutcome::Kind::Found, name, index, TVK_OK};
        case Probe::Verdict::Failed:
            return {SearchOutcome::Kind::ProbeFailed, name, index, result.status};
        case Probe::Verdict::Rejected:
            break;
        }
    }
    return {SearchOutcome::Kind::NotFound, {}, 0, TVK_OK};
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
