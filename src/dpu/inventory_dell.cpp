// SPDX-License-Identifier: Apache-2.0
// DPU inventory for Dell BMCs: every DPU field sits in the system's DPUConfig
// OEM object, so no linked resources and no waits are needed.
#include <cstdlib>
#include <optional>
#include <string>

#include "core/status_codes.h"
#include "dpu/inventory_fields.h"
#include "dpu/inventory_walk.h"
#include "zezodovo.h"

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
    return redfish_text::below(system, spec.oemPath) != nullptr;
}

std::optional<std::string> fillRecord(redfishPayload *system, const VendorSpec &spec, DpuInfo &record)
{
    PayloadPtr config = redfish_text::below(system, spec.oemPath);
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
    static constexpr InventoryLayout kDell{configuredDpu, fillRecord, nullptr, false};
    return kDell;
}

}  // namespace quarn::dpu

QuarnStatus Quarnlib_RedfishGetAllDPUsInfoDell(DpuInfoList *list)
{
    if (list == nullptr) {
        return quarn::status::kInvalidInput;
    }
    return quarn::dpu::readIntoList(quarn::dpu::oemObjectLayout(), *list);
}
