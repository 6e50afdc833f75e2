// The server vendor as the BMC reports it, and the gate of vendor-specific commands.
#pragma once

#include <cstdint>

#include "zezodovo.h"

namespace quarn::ipmi {

// IANA enterprise numbers.
inline constexpr uint32_t kVendorDell = 674;
inline constexpr uint32_t kVendorHpe = 47196;
inline constexpr uint32_t kVendorLenovo = 19046;
inline constexpr uint32_t kVendorFujitsu = 10368;

// Asks the BMC afresh: 0 when it is `vendor`'s, 4 for another vendor, 1 when
// the vendor could not be read.
QuarnStatus requireVendor(uint32_t vendor);

}  // namespace quarn::ipmi
