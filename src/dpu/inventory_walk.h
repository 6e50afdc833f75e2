// SPDX-License-Identifier: Apache-2.0
// The one walk over the systems collection that every DPU inventory call
// makes; what differs between BMC families is the layout it is given.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "redfish/members.h"
#include "zezodovo.h"

namespace quarn::dpu {

// How one family of BMCs describes its DPUs.
struct InventoryLayout {
    // Whether the systems member is a DPU at all.
    bool (*isDpu)(redfishPayload *system, const VendorSpec &spec);
    // Fills the zeroed record of a DPU; why it had to be left out, or nullopt.
    std::optional<std::string> (*fill)(redfishPayload *system, const VendorSpec &spec, DpuInfo &record);
    // The paths below the system at which fill follows links, so that every
    // DPU's are read together before the first is filled; nullptr: none.
    std::vector<std::string> (*linkedPaths)(redfishPayload *system, const VendorSpec &spec);
    // Whether a walk that stops before the first member says why.
    bool logsEarlyFailures;
};

const InventoryLayout &typedSystemLayout();  // systems of type "DPU", linked PCI device and chassis
const InventoryLayout &oemObjectLayout();     // systems carrying the DPUConfig OEM object
const InventoryLayout &currentLayout();  // by the vendor in VendorSpec

struct Inventory {
    QuarnStatus status = 0;
    bool listed = false;              // the collection was read; records and counts hold
    size_t recorded = 0;              // records filled at the front of the array
    size_t dpus = 0;                  // systems judged DPUs, recorded or not
    std::vector<std::string> beyond;  // Ids of the DPUs that came after the array was full
};

// Reads the systems collection once, judges every member, reads the links of
// the DPUs it will record together, then fills records in collection order;
// once they are full, the further members are only judged. Every member that
// cannot be read, or DPU left out, makes the status 1 and is kept for
// Quarnlib_DPUsInfoFailuresGet. Records are untouched until the collection is read.
Inventory readInventory(const InventoryLayout &layout, std::span<DpuInfo> records);

// The walk into the fixed list of MAX_DPUS records; DPUs that do not fit are
// logged by Id. count is set only once the collection was read.
QuarnStatus readIntoList(const InventoryLayout &layout, DpuInfoList &list);

// The fixed list by one layout; 2 for a null list.
QuarnStatus allDpusInfo(DpuInfoList *list);
QuarnStatus allDpusInfoFromOemObject(DpuInfoList *list);

}  // namespace quarn::dpu
