#include "core/log.h"
#include "zezodovo.h"

bool Quarnlib_IsServerVendorSupported(uint32_t vendorId)
{
    switch (vendorId) {
    case 674:    // Dell
    case 47196:  // HPE
    case 19046:  // Lenovo
    case 10368:  // Fujitsu
        return true;
    default:
        QUARN_LOG("OEM Server VendorID: %u Not Supported", vendorId);
        return false;
    }
}
