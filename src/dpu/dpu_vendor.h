// What the DPU calls do differently per server vendor: one row per vendor.
#pragma once

#include <cstdint>

namespace quarn::dpu {

struct VendorRules {
    uint32_t vendorId;
    bool dellInventory;          // DPU fields in one OEM object, no linked resources
    const char *capabilitiesMember;
    bool secureBootReadable;
    bool bootProgressReadable;   // Dell reports boot state in its OEM object only
    bool shutdownWithoutTask;    // graceful shutdown may start no task: follow boot progress
    bool dellTaskReader;         // task or job, with the task's message
    bool dpuConfig;              // DPUConfig settings (trust, boot sync, OS-ready in minutes)
};

// The row for the vendor in VendorSpec; unknown vendors get the generic behaviour.
const VendorRules &currentVendor();

}  // namespace quarn::dpu
