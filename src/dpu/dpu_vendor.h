// SPDX-License-Identifier: Apache-2.0
// What the DPU calls do differently per server vendor, from the vendor's profile.
#pragma once

#include "core/vendor_profile.h"

namespace quarn::dpu {

// The rules of the vendor in VendorSpec; unknown vendors get the generic behaviour.
const DpuRules &currentVendor();

}  // namespace quarn::dpu
