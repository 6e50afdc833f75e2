// SPDX-License-Identifier: Apache-2.0
#include "dpu/dpu_vendor.h"

namespace quarn::dpu {

const DpuRules &currentVendor()
{
    // A function-local static, so the reference returned when no profile is current stays valid
    // after the call.
    static constexpr DpuRules kGeneric{};
    const VendorProfile *profile = currentProfile();
    return profile != nullptr ? profile->dpu : kGeneric;
}

}  // namespace quarn::dpu
