// The one search over a KIX list node: the first instance, in the kernel's
// order, that passes a test wins. Callers log from the outcome, so each
// message carries the exported function's own name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
    std::string name;         // the winner, or the candidate the search stopped at
    uint32_t index = 0;       // that candidate's position in the enumeration
    TVK_ReturnStatus status = TVK_OK;
};

// Enumerates listNode under the instance path, then, for each non-null entry,
// appends its name to the path, runs probe with the extended path and removes
// the name again. The path is left as it was given.
SearchOutcome findFirst(KIX_NodeId listNode, KIX_ParamList *instance,
                        const std::function<Probe(KIX_ParamList *instance)> &probe);

// Probe: the sub-list uplinksNode under the path holds an entry equal to uplink
// (byte for byte). Failed when the sub-list cannot be enumerated.
Probe hasUplink(KIX_NodeId uplinksNode, KIX_ParamList *instance, const char *uplink);

}  // namespace quarn::kix

namespace quarn::kix {

// What the searches and the reads that build on them do first: the signature
// check, then an instance path of the given capacity. Logs for `function` and
// returns 1 or 3 on failure.
QuarnStatus openInstancePath(const char *function, int capacity, ParamList &instance);

}  // namespace quarn::kix
