// SPDX-License-Identifier: Apache-2.0
// The server vendor as the BMC reports it, and the gate of vendor-specific commands.
#pragma once

#include <cstdint>

#include "core/vendor_profile.h"
#include "zezodovo.h"

namespace quarn::ipmi {

// All 24 bits of the manufacturer ID the BMC reports.
QuarnStatus readVendorId(uint32_t *vendorId);

// Asks the BMC afresh: 0 when it is `vendor`'s, 4 for another vendor, 1 when
// the vendor could not be read.
QuarnStatus requireVendor(const VendorProfile &vendor);

// The BMC's vendor: 0 with the profile, 0 with nullptr for a vendor we do not
// know, or the failed read's status.
QuarnStatus readVendor(const VendorProfile *&vendor);

}  // namespace quarn::ipmi
