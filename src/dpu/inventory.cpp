// SPDX-License-Identifier: Apache-2.0
// The DPU inventory entry points: the fixed list and the caller-sized array,
// each enumerated by the server's vendor.
#include <cstddef>
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "dpu/dpu_path.h"
#include "dpu/dpu_vendor.h"
#include "dpu/inventory_walk.h"
#include "zezodovo.h"

// Callers on both sides of the C boundary rely on this exact layout.
static_assert(sizeof(DpuInfo) == 1857);
// Any change to a field's width or order fails these checks at compile time; for example slot is
// the single byte at 1472 and sbdf starts right after it at 1473.
static_assert(offsetof(DpuInfo, capabilities) == 384);
static_assert(offsetof(DpuInfo, osName) == 896);
static_assert(offsetof(DpuInfo, slot) == 1472);
static_assert(offsetof(DpuInfo, sbdf) == 1473);
static_assert(offsetof(DpuInfo, reserved) == 1665);
static_assert(offsetof(DpuInfo, fqdd) == 1729);
static_assert(offsetof(DpuInfoList, dpus) == 2);
// A 2-byte count, then MAX_DPUS records with no padding.
static_assert(sizeof(DpuInfoList) == 2 + MAX_DPUS * 1857);

namespace quarn::dpu {
namespace {

void logFailure(QuarnStatus result)
{
    if (result != status::kSuccess) {
        QUARN_LOG("Failed to get DPU Inventory from BMC. Error: %s", status::text(result));
    }
}

}  // namespace

// Records go into the fixed list.dpus array; count is left untouched when /Systems could not be
// listed, and DPUs that did not fit are only logged by id.
QuarnStatus readIntoList(const InventoryLayout &layout, DpuInfoList &list)
{
    const Inventory inventory = readInventory(layout, list.dpus);
    if (!inventory.listed) {
        return inventory.status;
    }
    // recorded never exceeds the array size, MAX_DPUS, so it fits in 16 bits.
    list.count = static_cast<uint16_t>(inventory.recorded);
    if (!inventory.beyond.empty()) {
        std::string ids;
        for (const std::string &id : inventory.beyond) {
            // Joins the ids with ", ": "5" and "6" give "5, 6".
            ids += (ids.empty() ? "" : ", ") + id;
        }
        // inventory.dpus counts every DPU judged, whether it was recorded, did not fit or failed
        // to fill.
        QUARN_LOG("The BMC lists %zu DPUs; the list holds %d, left out: %s", inventory.dpus, MAX_DPUS, ids.c_str());
    }
    return inventory.status;
}

}  // namespace quarn::dpu

QuarnStatus Quarnlib_GetDPUsInfo(DpuInfoList *list)
{
    QUARN_EXPORTED_CALL();
    // The vendor rules pick the walk: the OEM-object layout or the typed-system layout.
    const QuarnStatus status = quarn::dpu::currentVendor().dpuFieldsInOemObject ? quarn::dpu::allDpusInfoFromOemObject(list)
                                                                          : quarn::dpu::allDpusInfo(list);
    quarn::dpu::logFailure(status);
    return status;
}

QuarnStatus Quarnlib_GetDPUsInfoArray(DpuInfo *records, unsigned capacity, unsigned *found)
{
    QUARN_EXPORTED_CALL();
    // records may be null only with capacity 0, a sizing call that reports the count in found.
    if (found == nullptr || (records == nullptr && capacity > 0)) {
        return quarn::dpu::missingArgument();
    }
    const quarn::dpu::Inventory inventory =
        quarn::dpu::readInventory(quarn::dpu::currentLayout(), std::span<DpuInfo>(records, capacity));
    if (inventory.listed) {
        *found = static_cast<unsigned>(inventory.recorded + inventory.beyond.size());
    }
    quarn::dpu::logFailure(inventory.status);
    return inventory.status;
}
