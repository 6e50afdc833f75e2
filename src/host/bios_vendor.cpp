// SPDX-License-Identifier: Apache-2.0
// The DPU's vendor, named by the first character of the BIOS's SKU number.
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "host/kix.h"
#include "host/kix_records.h"
#include "zezodovo.h"

QuarnStatus Quarnlib_DpuVendorNameGetFromBios(char *vendorName)
{
    QUARN_EXPORTED_CALL();
    quarn::kix::DmiInfo dmi = {};
    if (quarn::kix::checkSignature() != quarn::status::kSuccess) {
        QUARN_LOG("KIX signature check failed\n");
        return quarn::status::kFailed;
    }
    if (const TVK_ReturnStatus status = KIX_Get(KIX_NODE_hardware_bios_dmiInfo, nullptr, &dmi, sizeof dmi);
        status != TVK_OK) {
        QUARN_LOG("Failed to get dmiInfo kix node: %s", TVK_ReturnStatusToString(status));
        return quarn::status::kFailed;
    }
    const char vendorDigit = dmi.skuNumber[0];
    if (vendorDigit == '\0') {
        QUARN_LOG("Invalid skuNumber, Null pointer or zero len");
        return quarn::status::kFailed;
    }
    // Characters below "0" wrap to large values, which name no vendor either.
    const char *name = SidOemVendorValEnumToStr(static_cast<uint32_t>(vendorDigit - '0'));
    if (std::strncmp(name, "Unknown", 7) == 0) {
        QUARN_LOG("DPU Vendor from BIOS: Unknown");
        return quarn::status::kFailed;
    }
    std::strcpy(vendorName, name);
    return quarn::status::kSuccess;
}
