// SPDX-License-Identifier: Apache-2.0
#include "dpu/inventory_failures.h"

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "zezodovo.h"

namespace quarn::dpu {
namespace {

// Per thread, as the exchange record is: concurrent inventories do not mix.
thread_local std::vector<DpuInfoFailure> failures;

}  // namespace

// Called at the start of each inventory, so the list holds only the last inventory of this thread.
void forgetInventoryFailures()
{
    failures.clear();
}

std::string withDetail(const std::string &what, const std::string &detail)
{
    // "not readable" with "404" gives "not readable: 404"; with an empty detail, just "not
    // readable".
    return detail.empty() ? what : what + ": " + detail;
}

void noteInventoryFailure(const std::string &member, const std::string &reason)
{
    QUARN_LOG("Systems member %s left out of the DPU inventory: %s", member.c_str(), reason.c_str());
    DpuInfoFailure failure{};
    // Copied into the entry's own fixed arrays, bounded by their sizeof.
    copyBounded(failure.member, sizeof failure.member, member);
    copyBounded(failure.reason, sizeof failure.reason, reason);
    failures.push_back(failure);
}

}  // namespace quarn::dpu

// Reads the calling thread's list, so it must run on the thread that took the inventory; 5
// failures with capacity 2 copies 2 and returns 5, and null entries returns just the count.
unsigned Quarnlib_DPUsInfoFailuresGet(DpuInfoFailure *entries, unsigned capacity)
{
    QUARN_EXPORTED_CALL();
    const auto &noted = quarn::dpu::failures;
    if (entries != nullptr) {
        std::copy_n(noted.begin(), std::min<size_t>(capacity, noted.size()), entries);
    }
    return static_cast<unsigned>(noted.size());
}
