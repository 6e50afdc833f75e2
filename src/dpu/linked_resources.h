// SPDX-License-Identifier: Apache-2.0
// A DPU's PCI device and chassis: resources its system links, which a BMC
// may not serve yet the moment it lists the DPU.
#pragma once

#include <string>
#include <vector>

#include "redfish/service_init.h"
#include "zezodovo.h"

namespace quarn::dpu {

inline constexpr int kLinkTries = 5;

struct Linked {
    bool named = true;              // the system links one; false: there is none to read
    PayloadPtr resource;   // null when named but not read after kLinkTries
    std::string detail;             // what the BMC answered the last try, when it failed
};

// The first member of the PCI device list the vendor OEM object links.
Linked oemPciDevice(redfishPayload *system, const char *oemPath);

// Where any Redfish service puts it: the first of "PCIeDevices", else
// "Links/PCIeDevice". Not named when the system has neither.
Linked standardPciDevice(redfishPayload *system);

// The first of "Links/Chassis".
Linked chassisOf(redfishPayload *system);

// The paths below the system at which the lookups above follow links: the
// PCI device's in the OEM form (oemPath given) or the standard one, and the
// chassis's. Reading them ahead leaves the lookups' answers at hand.
std::vector<std::string> linkedPaths(redfishPayload *system, const char *oemPath);

// The PCI ids and location of a device found by either lookup.
void readOemPciDevice(redfishPayload *device, DpuInfo &record);
void readStandardPciDevice(redfishPayload *device, DpuInfo &record);

}  // namespace quarn::dpu
