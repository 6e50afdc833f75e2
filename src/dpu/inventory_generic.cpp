// SPDX-License-Identifier: Apache-2.0
// DPU inventory for HPE, Lenovo and Fujitsu BMCs: systems of type "DPU", with
// their PCI device and chassis behind links.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/clock.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "dpu/dpu_vendor.h"
#include "dpu/inventory_fields.h"
#include "redfish/service_init.h"
#include "zezodovo.h"

namespace {

using quarn::PayloadPtr;
using quarn::dpu::readInteger;
using quarn::dpu::readPciId;
using quarn::dpu::readText;

// A DPU's linked resources may not be ready the moment the BMC lists it.
constexpr int kLinkTries = 5;
constexpr std::chrono::seconds kLinkRetryPause{2};

template <class Fetch>
PayloadPtr fetchWithRetries(Fetch fetch)
{
    for (int attempt = 1;; ++attempt) {
        PayloadPtr found = fetch();
        if (found || attempt == kLinkTries) {
            return found;
        }
        quarn::clock::sleepFor(kLinkRetryPause);
    }
}

// The OEM object links the DPU's PCI device collection; its first member is
// the device. The link is followed once; only the fetch of the member is retried.
PayloadPtr pciDevice(redfishPayload *system, const std::string &oemPath)
{
    const std::string listPath = oemPath + "/Links/PCIDevices[0]";
    PayloadPtr devices(redfish::getPayloadForPathString(system, listPath.c_str()));
    return fetchWithRetries([&] { return PayloadPtr(redfish::getPayloadByIndex(devices.get(), 0)); });
}

PayloadPtr chassisOf(redfishPayload *system)
{
    return fetchWithRetries([&] { return PayloadPtr(redfish::getPayloadForPathString(system, "Links/Chassis[0]")); });
}

// Each number as decimal text of at most 6 characters, joined by ':'.
void formatSbdf(redfishPayload *device, DpuInfo &record)
{
    const char *const parts[] = {"SegmentNumber", "BusNumber", "DeviceNumber", "FunctionNumber"};
    char text[4][7];
    for (size_t i = 0; i < 4; ++i) {
        std::snprintf(text[i], sizeof text[i], "%s%d", "", readInteger(device, parts[i]));
    }
    std::snprintf(record.sbdf, sizeof record.sbdf, "%s:%s:%s:%s", text[0], text[1], text[2], text[3]);
}

// Fills the record; false when the DPU has to be left out (logged).
bool fillRecord(redfishPayload *system, const VendorSpec &spec, DpuInfo &record)
{
    PayloadPtr oem(redfish::getPayloadForPathString(system, spec.oemPath));
    std::memset(&record, 0, sizeof record);
    quarn::dpu::readSystemIdentity(system, record);
    readText(oem.get(), quarn::dpu::currentVendor().capabilitiesMember, record.capabilities);
    readText(oem.get(), "OperatingSystem/Kernel/Version", record.osVersion);
    readText(oem.get(), "OperatingSystem/Kernel/Name", record.osName);
    if (std::strstr(record.osName, "DIDov") != nullptr) {
        quarn::copyBounded(record.osVendor, sizeof record.osVendor, "Tanvex");
    }
    readText(system, "BootProgress/LastState", record.bootStatus);
    readText(system, "BootProgress/OemLastState", record.osStatus);

    PayloadPtr device = pciDevice(system, spec.oemPath);
    if (!device) {
        QUARN_LOG("Failed to get pciDevPayload after %d tries, exiting", kLinkTries);
        return false;
    }
    readPciId(device.get(), "DeviceID", record.pciDeviceId, sizeof record.pciDeviceId);
    readPciId(device.get(), "VendorID", record.pciVendorId, sizeof record.pciVendorId);
    readPciId(device.get(), "SubsystemDeviceID", record.pciSubDeviceId, sizeof record.pciSubDeviceId);
    readPciId(device.get(), "SubsystemVendorID", record.pciSubVendorId, sizeof record.pciSubVendorId);

    PayloadPtr chassis = chassisOf(system);
    if (!chassis) {
        QUARN_LOG("Failed to get chassisPayload after %d tries, exiting", kLinkTries);
        return false;
    }
    if (quarn::dpu::textOf(chassis.get(), "Location/PartLocation/LocationType") == "Slot") {
        record.slot = static_cast<uint8_t>(readInteger(chassis.get(), "Location/PartLocation/LocationOrdinalValue"));
    }
    formatSbdf(device.get(), record);
    readText(system, "UUID", record.uuid);
    return true;
}

}  // namespace

QuarnStatus Quarnlib_RedfishGetAllDPUsInfo(DpuInfoList *list)
{
    if (list == nullptr) {
        QUARN_LOG("Invalid pointer to di");
        return quarn::status::kInvalidInput;
    }
    const VendorSpec *spec = vendorSpec;
    if (spec == nullptr || spec->oemPath == nullptr) {
        QUARN_LOG("smartNicInvPath is invalid");
        return quarn::status::kFailed;
    }
    quarn::ServicePtr service = quarn::openService();
    if (!service) {
        QUARN_LOG("lib_RedfishInit failed");
        return quarn::status::kFailed;
    }
    PayloadPtr systems = quarn::getPayload(service.get(), "/Systems");
    if (!systems) {
        QUARN_LOG("GET /Systems failed");
        return quarn::status::kGetSendFailed;
    }
    // One system is the server itself; a DPU is always one more.
    const size_t members = redfish::getCollectionSize(systems.get());
    QuarnStatus result = quarn::status::kSuccess;
    uint16_t count = 0;
    for (size_t index = 0; members >= 2 && index < members && count < MAX_DPUS; ++index) {
        PayloadPtr system = quarn::dpu::systemMember(systems.get(), index);
        if (!system) {
            result = quarn::status::kFailed;
            continue;
        }
        if (quarn::dpu::textOf(system.get(), "SystemType") != "DPU") {
            continue;
        }
        if (fillRecord(system.get(), *spec, list->dpus[count])) {
            ++count;
        } else {
            result = quarn::status::kFailed;
        }
    }
    list->count = count;
    return result;
}
