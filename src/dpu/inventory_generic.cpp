// SPDX-License-Identifier: Apache-2.0
// DPU inventory for HPE, Lenovo, Fujitsu and any other Redfish service:
// systems of type "DPU", with their PCI device and chassis behind links.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "dpu/dpu_vendor.h"
#include "dpu/inventory_failures.h"
#include "dpu/inventory_fields.h"
#include "dpu/inventory_walk.h"
#include "dpu/linked_resources.h"
#include "zezodovo.h"

namespace quarn::dpu {
namespace {

// Only SystemType exactly "DPU" counts; the spec is not consulted.
bool typedDpu(redfishPayload *system, const VendorSpec & /*spec*/)
{
    return textOf(system, "SystemType") == "DPU";
}

// Without the vendor's OEM object, the standard places of any Redfish service hold the fields.
PayloadPtr oemObject(redfishPayload *system, const VendorSpec &spec)
{
    // Null when the vendor's OEM object is absent; that null selects the standard places for every
    // read below.
    return redfish_text::below(system, spec.oemPath);
}

std::vector<std::string> linksRead(redfishPayload *system, const VendorSpec &spec)
{
    // The OEM path is passed only when the object exists; otherwise only the standard links are
    // followed.
    return linkedPaths(system, oemObject(system, spec) ? spec.oemPath : nullptr);
}

std::optional<std::string> fillRecord(redfishPayload *system, const VendorSpec &spec, DpuInfo &record)
{
    PayloadPtr oem = oemObject(system, spec);
    readSystemIdentity(system, record);
    // The member name comes from the vendor rules; with a null oem the field stays zeroed.
    readText(oem.get(), currentVendor().capabilitiesMember, record.capabilities);
    readText(oem.get(), "OperatingSystem/Kernel/Version", record.osVersion);
    readText(oem.get(), "OperatingSystem/Kernel/Name", record.osName);
    // An OS name containing "DIDov" sets a fixed vendor name; otherwise osVendor stays empty.
    if (std::strstr(record.osName, "DIDov") != nullptr) {
        copyBounded(record.osVendor, sizeof record.osVendor, "Tanvex");
    }
    readText(system, "BootProgress/LastState", record.bootStatus);
    readText(system, "BootProgress/OemLastState", record.osStatus);

    // Taken from the OEM object's link when the object exists, otherwise from the standard link.
    const Linked device = oem ? oemPciDevice(system, spec.oemPath) : standardPciDevice(system);
    // A device that is named but cannot be read leaves the member out; a device that is not named
    // just leaves the PCI fields empty.
    if (device.named && !device.resource) {
        QUARN_LOG("Failed to get pciDevPayload after %d tries, exiting", kLinkTries);
        return withDetail("PCI device not read after " + std::to_string(kLinkTries) + " tries", device.detail);
    }
    // The reader is picked to match where the device link came from.
    if (device.resource) {
        (oem ? readOemPciDevice : readStandardPciDevice)(device.resource.get(), record);
    }
    const Linked chassis = chassisOf(system);
    // The chassis is required: without it the member is left out with the reason returned.
    if (!chassis.resource) {
        QUARN_LOG("Failed to get chassisPayload after %d tries, exiting", kLinkTries);
        return withDetail("chassis not read after " + std::to_string(kLinkTries) + " tries", chassis.detail);
    }
    // Slot is set only when the location type is "Slot"; the ordinal keeps its low 8 bits, so 257
    // gives 1, and slot stays 0 otherwise.
    if (textOf(chassis.resource.get(), "Location/PartLocation/LocationType") == "Slot") {
        record.slot =
            static_cast<uint8_t>(readInteger(chassis.resource.get(), "Location/PartLocation/LocationOrdinalValue"));
    }
    readText(system, "UUID", record.uuid);
    // nullopt tells the walk the record is complete.
    return std::nullopt;
}

}  // namespace

const InventoryLayout &typedSystemLayout()
{
    // The last true makes the walk log failures that stop it before the first member.
    static constexpr InventoryLayout kGeneric{typedDpu, fillRecord, linksRead, true};
    return kGeneric;
}

}  // namespace quarn::dpu

QuarnStatus Quarnlib_RedfishGetAllDPUsInfo(DpuInfoList *list)
{
    // A null list is refused, with a log, before the walk starts.
    if (list == nullptr) {
        QUARN_LOG("Invalid pointer to di");
        return quarn::status::kInvalidInput;
    }
    return quarn::dpu::readIntoList(quarn::dpu::typedSystemLayout(), *list);
}
