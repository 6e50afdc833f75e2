// SPDX-License-Identifier: Apache-2.0
#include "host/kix_search.h"

#include <cstring>
#include <string>

#include "core/log.h"
#include "core/status_codes.h"

namespace quarn::kix {
namespace {

// The texts are the exported functions' own; filling them by hand keeps
// caller input away from any format string.
std::string fill(const char *text, const std::string &value)
{
    std::string line = text;
    if (const size_t at = line.find("%s"); at != std::string::npos) {
        line.replace(at, 2, value);
    }
    return line;
}

}  // namespace

QuarnStatus settle(const char *function, int line, const SearchOutcome &outcome, const SearchTexts &texts,
                   const char *subject, char *result, size_t resultSize)
{
    // A null subject becomes an empty string, so std::string is never built from a null pointer.
    const std::string about = subject != nullptr ? subject : "";
    std::string head;
    switch (outcome.kind) {
    case SearchOutcome::Kind::Found:
        // copyBounded cuts the winner's name to resultSize. For example, ipv6AddressFromTvknic
        // passes 135 bytes.
        copyBounded(result, resultSize, outcome.name);
        return status::kSuccess;
    case SearchOutcome::Kind::NotFound:
        // A plain not-found logs no platform status, since no platform call failed. The caller
        // gets 3 rather than 1.
        log::write(function, line, "%s", fill(texts.notFound, about).c_str());
        return status::kNotFound;
    case SearchOutcome::Kind::ListFailed:
        // The failure kinds only build the message head here. The shared log line after the switch
        // appends ": " and the failing status.
        head = fill(texts.listFailed, about);
        break;
    case SearchOutcome::Kind::AppendFailed:
        head = fill(texts.appendFailed, outcome.name);
        break;
    case SearchOutcome::Kind::ProbeFailed:
        // With probeNamesIndex, a probe failure at the third pNic logs "Failed to check
        // CAP_BMC_NIC for pNic 2". Otherwise the candidate's cut name fills the "%s".
        head = fill(texts.probeFailed, texts.probeNamesIndex ? std::to_string(static_cast<int>(outcome.index))
                                                             : std::string(outcome.name));
        break;
    }
    log::write(function, line, "%s: %s", head.c_str(), TVK_ReturnStatusToString(outcome.status));
    return status::kFailed;
}

// The signature check runs before any list is made, so a mismatched kernel is never queried. On a
// create failure the caller's instance is left null and 3 is returned.
QuarnStatus openInstancePath(const char *function, int capacity, ParamList &instance)
{
    if (checkSignature() != status::kSuccess) {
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
    // The sub-list is owned before its status is checked, so whatever the call allocated is
    // released on the failure return too.
    ParamList uplinks(rawUplinks);
    if (status != TVK_OK) {
        return {Probe::Verdict::Failed, status};
    }
    const int32_t count = KIX_ParamListUsedCount(uplinks.get());
    for (int32_t i = 0; i < count; ++i) {
        // Null entries are skipped rather than compared. A candidate qualifies on the first exact
        // match, and an empty sub-list rejects it.
        const char *name = KIX_ParamGetString(KIX_ParamListGetParam(uplinks.get(), static_cast<uint32_t>(i)));
        if (name != nullptr && std::strcmp(name, uplink) == 0) {
            return {Probe::Verdict::Qualifies};
        }
    }
    return {Probe::Verdict::Rejected};
}

}  // namespace quarn::kix
