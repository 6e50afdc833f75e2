// SPDX-License-Identifier: Apache-2.0
// The DPU layouts the one inventory walk reads, a row each: systems of type
// "DPU" with their PCI device and chassis behind links (HPE, Lenovo, Fujitsu
// and any other Redfish service), and systems carrying every DPU field in their
// DPUConfig OEM object (Dell); with the exported enumeration of each.
#include <cstdlib>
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

// DPU inventory for HPE, Lenovo, Fujitsu and any other Redfish service:
// systems of type "DPU", with their PCI device and chassis behind links.
namespace quarn::dpu {
namespace {

bool typedDpu(redfishPayload *system, const VendorSpec & /*spec*/)
{
    return textOf(system, "SystemType") == "DPU";
}

// Without the vendor's OEM object, the standard places of any Redfish service hold the fields.
PayloadPtr oemObject(redfishPayload *system, const VendorSpec &spec)
{
    return redfish_text::below(system, spec.oemPath).payload;
}

std::vector<std::string> linksRead(redfishPayload *system, const VendorSpec &spec)
{
    return linkedPaths(system, oemObject(system, spec) ? spec.oemPath : nullptr);
}

std::optional<std::string> fillFromLinks(redfishPayload *system, const VendorSpec &spec, DpuInfo &record)
{
    PayloadPtr oem = oemObject(system, spec);
    readSystemIdentity(system, record);
    readText(oem.get(), currentVendor().capabilitiesMember, record.capabilities);
    readText(oem.get(), "OperatingSystem/Kernel/Version", record.osVersion);
    readText(oem.get(), "OperatingSystem/Kernel/Name", record.osName);
    if (std::strstr(record.osName, "DIDov") != nullptr) {
        copyBounded(record.osVendor, sizeof record.osVendor, "Tanvex");
    }
    readText(system, "BootProgress/LastState", record.bootStatus);
    readText(system, "BootProgress/OemLastState", record.osStatus);

    const Linked device = oem ? oemPciDevice(system, spec.oemPath) : standardPciDevice(system);
    if (device.named && !device.resource) {
        QUARN_LOG("Failed to get pciDevPayload after %d tries, exiting", kLinkTries);
        return withDetail("PCI device not read after " + std::to_string(kLinkTries) + " tries", device.detail);
    }
    if (device.resource) {
        (oem ? readOemPciDevice : readStandardPciDevice)(device.resource.get(), record);
    }
    const Linked chassis = chassisOf(system);
    if (!chassis.resource) {
        QUARN_LOG("Failed to get chassisPayload after %d tries, exiting", kLinkTries);
        return withDetail("chassis not read after " + std::to_string(kLinkTries) + " tries", chassis.detail);
    }
    if (textOf(chassis.resource.get(), "Location/PartLocation/LocationType") == "Slot") {
        record.slot =
            static_cast<uint8_t>(readInteger(chassis.resource.get(), "Location/PartLocation/LocationOrdinalValue"));
    }
    readText(system, "UUID", record.uuid);
    return std::nullopt;
}

}  // namespace

const InventoryLayout &typedSystemLayout()
{
    static constexpr InventoryLayout kGeneric{typedDpu, fillFromLinks, linksRead, true};
    return kGeneric;
}

}  // namespace quarn::dpu

QuarnStatus quarn::dpu::allDpusInfo(DpuInfoList *list)
{
    if (list == nullptr) {
        QUARN_LOG("Invalid pointer to di");
        return quarn::status::kInvalidInput;
    }
    return quarn::dpu::readIntoList(quarn::dpu::typedSystemLayout(), *list);
}

QuarnStatus Quarnlib_RedfishGetAllDPUsInfo(DpuInfoList *list)
{
    QUARN_EXPORTED_CALL();
    return quarn::dpu::allDpusInfo(list);
}

// DPU inventory for Dell BMCs: every DPU field sits in the system's DPUConfig
// OEM object, so no linked resources and no waits are needed.
namespace quarn::dpu {
namespace {

// "Slot" is a decimal text: leading blanks and a sign are accepted, parsing
// stops at the first non-digit, and only the low 8 bits are kept.
uint8_t slotNumber(const std::string &text)
{
    return static_cast<uint8_t>(std::strtoll(text.c_str(), nullptr, 10));
}

// Only DPUs carry the DPUConfig object; their SystemType is not consulted.
bool configuredDpu(redfishPayload *system, const VendorSpec &spec)
{
    return redfish_text::below(system, spec.oemPath).payload != nullptr;
}

std::optional<std::string> fillFromOemObject(redfishPayload *system, const VendorSpec &spec, DpuInfo &record)
{
    PayloadPtr config = redfish_text::below(system, spec.oemPath).payload;
    redfishPayload *oem = config.get();
    readSystemIdentity(system, record);
    readText(oem, "Capabilities", record.capabilities);
    readText(oem, "OSName", record.osName);
    readText(oem, "OSVersion", record.osVersion);
    readText(oem, "OSVendor", record.osVendor);
    readText(oem, "OSStatus", record.osStatus);
    readText(oem, "BootStatus", record.bootStatus);
    readText(oem, "DeviceID", record.pciDeviceId);
    readText(oem, "VendorID", record.pciVendorId);
    readText(oem, "SubDeviceID", record.pciSubDeviceId);
    readText(oem, "SubVendorID", record.pciSubVendorId);
    record.slot = slotNumber(textOf(oem, "Slot"));
    readText(oem, "IdenticalSBDF", record.sbdf);
    readText(system, "SKU", record.sku);
    readText(system, "UUID", record.uuid);
    readText(oem, "FQDD", record.fqdd);
    return std::nullopt;
}

}  // namespace

const InventoryLayout &oemObjectLayout()
{
    // Nothing is linked. The Dell enumeration leaves explaining its failures to its caller.
    static constexpr InventoryLayout kDell{configuredDpu, fillFromOemObject, nullptr, false};
    return kDell;
}

}  // namespace quarn::dpu

QuarnStatus quarn::dpu::allDpusInfoFromOemObject(DpuInfoList *list)
{
    if (list == nullptr) {
        return quarn::status::kInvalidInput;
    }
    return quarn::dpu::readIntoList(quarn::dpu::oemObjectLayout(), *list);
}

QuarnStatus Quarnlib_RedfishGetAllDPUsInfoDell(DpuInfoList *list)
{
    QUARN_EXPORTED_CALL();
    return quarn::dpu::allDpusInfoFromOemObject(list);
}
