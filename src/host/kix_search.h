// SPDX-License-Identifier: Apache-2.0
// The one search over a KIX list node: the first instance, in the kernel's
// order, that passes a test wins. Each caller names its own log texts, and
// the lines carry the exported function's own name.
#pragma once

#include <cstdint>

#include "core/text.h"
#include "host/kix.h"
#include "zezodovo.h"

namespace quarn::kix {

// What testing one candidate found. A failure ends the whole search.
struct Probe {
    enum class Verdict { Qualifies, Rejected, Failed } verdict;
    TVK_ReturnStatus status = TVK_OK;
};

struct SearchOutcome {
    enum class Kind { Found, NotFound, ListFailed, AppendFailed, ProbeFailed } kind;
    char name[256] = {};  // the winner, or the candidate the search stopped at (cut to fit)
    uint32_t index = 0;   // that candidate's position in the enumeration
    TVK_ReturnStatus status = TVK_OK;
};

// Enumerates listNode under the instance path, then, for each non-null entry,
// appends its name to the path, runs probe(path) and removes the name again.
// The path is left as it was given.
template <class ProbeFunction>
SearchOutcome findFirst(KIX_NodeId listNode, KIX_ParamList *instance, ProbeFunction probe)
{
    SearchOutcome outcome{SearchOutcome::Kind::NotFound};
    KIX_ParamList *rawCandidates = nullptr;
    outcome.status = KIX_GetInstanceListAlloc(listNode, instance, &rawCandidates);
    const ParamList candidates(rawCandidates);
    if (outcome.status != TVK_OK) {
        outcome.kind = SearchOutcome::Kind::ListFailed;
        return outcome;
    }
    const int32_t count = KIX_ParamListUsedCount(candidates.get());
    for (int32_t i = 0; i < count; ++i) {
        const char *name = KIX_ParamGetString(KIX_ParamListGetParam(candidates.get(), static_cast<uint32_t>(i)));
        if (name == nullptr) {
            continue;
        }
        outcome.index = static_cast<uint32_t>(i);
        copyBounded(outcome.name, sizeof outcome.name, name);
        if (outcome.status = KIX_ParamListAddString(instance, name); outcome.status != TVK_OK) {
            outcome.kind = SearchOutcome::Kind::AppendFailed;
            return outcome;
        }
        const Probe result = probe(instance);
        KIX_ParamListRemoveLastParam(instance);
        if (result.verdict != Probe::Verdict::Rejected) {
            outcome.kind = result.verdict == Probe::Verdict::Qualifies ? SearchOutcome::Kind::Found
                                                                       : SearchOutcome::Kind::ProbeFailed;
            outcome.status = result.status;
            return outcome;
        }
    }
    return SearchOutcome{SearchOutcome::Kind::NotFound};
}

// What one search logs. Each text holds at most one "%s", filled as noted;
// the failure texts are followed by ": " and the platform's status.
struct SearchTexts {
    const char *notFound;      // %s: the caller's subject
    const char *listFailed;    // %s: the caller's subject
    const char *appendFailed;  // %s: the candidate's name
    const char *probeFailed;   // %s: the candidate's name, or its index when probeNamesIndex
    bool probeNamesIndex = false;
};

// Turns an outcome into the search's status: 0 with the winner copied into
// result (cut to resultSize), 3 when nothing qualifies, 1 when the search
// failed. Logs for `function` at `line`.
QuarnStatus settle(const char *function, int line, const SearchOutcome &outcome, const SearchTexts &texts,
                   const char *subject, char *result, size_t resultSize);

// Probe: the sub-list uplinksNode under the path holds an entry equal to uplink
// (byte for byte). Failed when the sub-list cannot be enumerated.
Probe hasUplink(KIX_NodeId uplinksNode, KIX_ParamList *instance, const char *uplink);

// What the searches and the reads that build on them do first: the signature
// check, then an instance path of the given capacity. Logs for `function` and
// returns 1 or 3 on failure.
QuarnStatus openInstancePath(const char *function, int capacity, ParamList &instance);

}  // namespace quarn::kix
