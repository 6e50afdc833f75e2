// SPDX-License-Identifier: Apache-2.0
// DPU inventory for Dell BMCs: every DPU field sits in the system's DPUConfig
// OEM object, so no linked resources and no waits are needed.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/status_codes.h"
#include "dpu/inventory_fields.h"
#include "redfish/service_init.h"
#include "zezodovo.h"

namespace {

using quarn::PayloadPtr;
using quarn::dpu::readText;

// "Slot" is a decimal text: leading blanks and a sign are accepted, parsing
// stops at the first non-digit, and only the low 8 bits are kept.
uint8_t slotNumber(const std::string &text)
{
    return static_cast<uint8_t>(std::strtoll(text.c_str(), nullptr, 10));
}

void fillRecord(redfishPayload *system, redfishPayload *oem, DpuInfo &record)
{
    std::memset(&record, 0, sizeof record);
    quarn::dpu::readSystemIdentity(system, record);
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
    record.slot = slotNumber(quarn::dpu::textOf(oem, "Slot"));
    readText(oem, "IdenticalSBDF", record.sbdf);
    readText(system, "SKU", record.sku);
    readText(system, "UUID", record.uuid);
    readText(oem, "FQDD", record.fqdd);
}

}  // namespace

QuarnStatus Quarnlib_RedfishGetAllDPUsInfoDell(DpuInfoList *list)
{
    if (list == nullptr) {
        return quarn::status::kInvalidInput;
    }
    const VendorSpec *spec = vendorSpec;
    if (spec == nullptr || spec->oemPath == nullptr) {
        return quarn::status::kFailed;
    }
    quarn::ServicePtr service = quarn::openService();
    if (!service) {
        return quarn::status::kFailed;
    }
    PayloadPtr systems = quarn::getPayload(service.get(), "/Systems");
    if (!systems) {
        return quarn::status::kGetSendFailed;
    }
    const size_t members = redfish::getCollectionSize(systems.get());
    QuarnStatus result = quarn::status::kSuccess;
    uint16_t count = 0;
    for (size_t index = 0; members >= 2 && index < members && count < MAX_DPUS; ++index) {
        PayloadPtr system = quarn::dpu::systemMember(systems.get(), index);
        if (!system) {
            result = quarn::status::kFailed;
            continue;
        }
        PayloadPtr oem(redfish::getPayloadForPathString(system.get(), spec->oemPath));
        // Only DPUs carry the DPUConfig object; its SystemType is not consulted.
        if (!oem) {
            continue;
        }
        fillRecord(system.get(), oem.get(), list->dpus[count]);
        ++count;
    }
    list->count = count;
    return result;
}
