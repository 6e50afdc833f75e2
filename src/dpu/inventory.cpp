// SPDX-License-Identifier: Apache-2.0
// The DPU inventory entry point: picks the enumeration by the server's vendor.
#include <cstddef>

#include "core/log.h"
#include "core/status_codes.h"
#include "dpu/dpu_vendor.h"
#include "zezodovo.h"

// Callers on both sides of the C boundary rely on this exact layout.
static_assert(sizeof(DpuInfo) == 1857);
static_assert(offsetof(DpuInfo, capabilities) == 384);
static_assert(offsetof(DpuInfo, osName) == 896);
static_assert(offsetof(DpuInfo, slot) == 1472);
static_assert(offsetof(DpuInfo, sbdf) == 1473);
static_assert(offsetof(DpuInfo, reserved) == 1665);
static_assert(offsetof(DpuInfo, fqdd) == 1729);
static_assert(offsetof(DpuInfoList, dpus) == 2);
static_assert(sizeof(DpuInfoList) == 2 + MAX_DPUS * 1857);

QuarnStatus Quarnlib_GetDPUsInfo(DpuInfoList *list)
{
    const QuarnStatus status = quarn::dpu::currentVendor().dellInventory ? Quarnlib_RedfishGetAllDPUsInfoDell(list)
                                                                          : Quarnlib_RedfishGetAllDPUsInfo(list);
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to get DPU Inventory from BMC. Error: %s", quarn::status::text(status));
    }
    return status;
}
