// SPDX-License-Identifier: Apache-2.0
#include "dpu/inventory_walk.h"

#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "dpu/dpu_vendor.h"
#include "dpu/inventory_failures.h"
#include "dpu/inventory_fields.h"
#include "redfish/client/payload.h"
#include "redfish/exchange_detail.h"
#include "redfish/service_init.h"

namespace quarn::dpu {
namespace {

// The member's URI as the collection names it, for the caller to find it again.
std::string memberUri(redfishPayload *systems, size_t index)
{
    json_t *members = json_object_get(systems->json, "Members");
    const char *uri = ::redfish::linkUri(json_array_get(members, index));
    return uri != nullptr ? uri : "/Systems member " + std::to_string(index);
}

std::string systemId(redfishPayload *system)
{
    char id[sizeof DpuInfo::id] = {};
    readSystemId(system, id, sizeof id);
    return id;
}

void leaveOut(Inventory &inventory, const std::string &member, const std::string &reason)
{
    noteInventoryFailure(member, reason);
    inventory.status = status::kFailed;
}

void visitMember(const InventoryLayout &layout, const VendorSpec &spec, redfishPayload *systems, size_t index,
                 std::span<DpuInfo> records, Inventory &inventory)
{
    const redfish_exchange::ExchangeWatch watch;
    PayloadPtr system(::redfish::getPayloadByIndex(systems, index));
    if (!system) {
        // It may be a DPU: the inventory is incomplete.
        leaveOut(inventory, memberUri(systems, index), withDetail("not readable", watch.detail()));
        return;
    }
    if (!layout.isDpu(system.get(), spec)) {
        return;
    }
    ++inventory.dpus;
    if (inventory.recorded == records.size()) {
        inventory.beyond.push_back(systemId(system.get()));
        return;
    }
    DpuInfo &record = records[inventory.recorded];
    std::memset(&record, 0, sizeof record);
    if (const std::optional<std::string> reason = layout.fill(system.get(), spec, record)) {
        leaveOut(inventory, memberUri(systems, index), *reason);
        return;
    }
    ++inventory.recorded;
}

}  // namespace

const InventoryLayout &currentLayout()
{
    return currentVendor().dellInventory ? dellLayout() : genericLayout();
}

Inventory readInventory(const InventoryLayout &layout, std::span<DpuInfo> records)
{
    forgetInventoryFailures();
    Inventory inventory;
    const VendorSpec *spec = vendorSpec;
    if (spec == nullptr || spec->oemPath == nullptr) {
        if (layout.logsEarlyFailures) {
            QUARN_LOG("smartNicInvPath is invalid");
        }
        inventory.status = status::kFailed;
        return inventory;
    }
    ServicePtr service = openService();
    if (!service) {
        if (layout.logsEarlyFailures) {
            QUARN_LOG("lib_RedfishInit failed");
        }
        inventory.status = status::kFailed;
        return inventory;
    }
    PayloadPtr systems = getPayload(service.get(), "/Systems");
    if (!systems) {
        if (layout.logsEarlyFailures) {
            QUARN_LOG("GET /Systems failed");
        }
        inventory.status = status::kGetSendFailed;
        return inventory;
    }
    inventory.listed = true;
    // One system is the server itself; a DPU is always one more.
    const size_t members = ::redfish::getCollectionSize(systems.get());
    for (size_t index = 0; members >= 2 && index < members; ++index) {
        visitMember(layout, *spec, systems.get(), index, records, inventory);
    }
    return inventory;
}

}  // namespace quarn::dpu
