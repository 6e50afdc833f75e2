// SPDX-License-Identifier: Apache-2.0
#include "dpu/linked_resources.h"

#include <chrono>
#include <cstdio>
#include <string_view>

#include "core/clock.h"
#include "dpu/inventory_fields.h"
#include "redfish/exchange_detail.h"

namespace quarn::dpu {
namespace {


constexpr std::chrono::seconds kLinkRetryPause{2};

// Where any Redfish service links a system's PCI device, in the order they are tried.
constexpr const char *kStandardPciPlaces[] = {"PCIeDevices", "Links/PCIeDevice"};
constexpr char kChassisPath[] = "Links/Chassis[0]";
// A PCIe device's functions; the first is the DPU's own.
constexpr char kFunctions[] = "PCIeFunctions";

template <class Fetch>
redfish::Outcome fetchWithRetries(Fetch fetch)
{
    for (int attempt = 1;; ++attempt) {
        redfish::Outcome found = fetch();
        if (found.payload || attempt == kLinkTries) {
            return found;
        }
        clock::sleepFor(kLinkRetryPause);
    }
}

template <class Fetch>
Linked linkedWithRetries(Fetch fetch)
{
    redfish::Outcome found = fetchWithRetries(fetch);
    Linked linked;
    linked.resource = std::move(found.payload);
    if (!linked.resource) {
        linked.detail = found.exchange.failureDetail();
    }
    return linked;
}

// Whether the JSON names something at path: a link, or a list with members.
bool names(json_t *value, std::string_view path)
{
    while (!path.empty() && json_is_object(value)) {
        const size_t slash = path.find('/');
        value = json_object_getn(value, path.data(), path.substr(0, slash).size());
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return path.empty() && value != nullptr && !json_is_null(value) &&
           !(json_is_array(value) && json_array_size(value) == 0);
}

bool isList(const redfishPayload *payload)
{
    return json_is_array(payload->json) || json_object_get(payload->json, "Members") != nullptr;
}

// The resource at path below payload, or the first member when it is a list.
redfish::Outcome firstAt(redfishPayload *payload, const char *path)
{
    redfish::Outcome found = redfish_text::below(payload, path);
    if (!found.payload || !isList(found.payload.get())) {
        return found;
    }
    return redfish_text::memberAt(found.payload.get(), 0);
}

std::string oemPciListPath(const char *oemPath) { return std::string(oemPath) + "/Links/PCIDevices[0]"; }

const char *standardPciPlace(redfishPayload *system)
{
    for (const char *place : kStandardPciPlaces) {
        if (names(system->json, place)) {
            return place;
        }
    }
    return nullptr;
}

struct PciIdNames {
    const char *device, *vendor, *subDevice, *subVendor;
};

void readPciIds(redfishPayload *source, const PciIdNames &names, DpuInfo &record)
{
    readPciId(source, names.device, record.pciDeviceId, sizeof record.pciDeviceId);
    readPciId(source, names.vendor, record.pciVendorId, sizeof record.pciVendorId);
    readPciId(source, names.subDevice, record.pciSubDeviceId, sizeof record.pciSubDeviceId);
    readPciId(source, names.subVendor, record.pciSubVendorId, sizeof record.pciSubVendorId);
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

}  // namespace

Linked oemPciDevice(redfishPayload *system, const char *oemPath)
{
    // The link is followed once; only the fetch of the member is retried.
    const std::string listPath = oemPciListPath(oemPath);
    redfish::Outcome devices = redfish_text::below(system, listPath.c_str());
    if (!devices.payload) {
        Linked linked;
        linked.detail = devices.exchange.failureDetail();
        return linked;
    }
    return linkedWithRetries([&] { return redfish_text::memberAt(devices.payload.get(), 0); });
}

Linked standardPciDevice(redfishPayload *system)
{
    if (const char *place = standardPciPlace(system)) {
        return linkedWithRetries([&] { return firstAt(system, place); });
    }
    Linked none;
    none.named = false;
    return none;
}

Linked chassisOf(redfishPayload *system)
{
    return linkedWithRetries([&] { return redfish_text::below(system, kChassisPath); });
}

std::vector<std::string> linkedPaths(redfishPayload *system, const char *oemPath)
{
    std::vector<std::string> paths;
    if (oemPath != nullptr) {
        paths.push_back(oemPciListPath(oemPath) + "/[0]");
    } else if (const char *place = standardPciPlace(system)) {
        // firstAt: the place is a list, or a link to the device itself.
        const std::string functions = std::string("/") + kFunctions + "[0]";
        paths.push_back(place + ("[0]" + functions));
        paths.push_back(place + functions);
    }
    paths.emplace_back(kChassisPath);
    return paths;
}

void readOemPciDevice(redfishPayload *device, DpuInfo &record)
{
    readPciIds(device, {"DeviceID", "VendorID", "SubsystemDeviceID", "SubsystemVendorID"}, record);
    formatSbdf(device, record);
}

void readStandardPciDevice(redfishPayload *device, DpuInfo &record)
{
    // A PCIe device carries its ids in its functions.
    PayloadPtr function = firstAt(device, kFunctions).payload;
    if (function) {
        readPciIds(function.get(), {"DeviceId", "VendorId", "SubsystemId", "SubsystemVendorId"}, record);
    }
}

}  // namespace quarn::dpu
