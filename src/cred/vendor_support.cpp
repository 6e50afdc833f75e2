// SPDX-License-Identifier: Apache-2.0
#include "core/log.h"
#include "core/vendor_profile.h"
#include "zezodovo.h"

bool Quarnlib_IsServerVendorSupported(uint32_t vendorId)
{
    QUARN_EXPORTED_CALL();
    // A vendor is supported when a profile exists for its IANA ID. Any other ID is logged and
    // refused.
    if (quarn::profileByIana(vendorId) != nullptr) {
        return true;
    }
    QUARN_LOG("OEM Server VendorID: %u Not Supported", vendorId);
    return false;
}
