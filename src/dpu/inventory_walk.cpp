// SPDX-License-Identifier: Apache-2.0
#include "dpu/inventory_walk.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "dpu/dpu_vendor.h"
#include "dpu/inventory_failures.h"
#include "dpu/inventory_fields.h"
#include "redfish/exchange_detail.h"
#include "redfish/reads.h"

namespace quarn::dpu {
namespace {

// A walk that stops before the first member says why only where its layout does.
constexpr ReadRow kLoggedSystemsRead{nullptr,         "lib_RedfishInit failed",      status::kFailed,
                                     "GET %s failed", status::kGetSendFailed, false,
                                     ReadKind::Collection};
// The same statuses as the logged row, with every message null.
constexpr ReadRow kQuietSystemsRead{nullptr, nullptr, status::kFailed, nullptr, status::kGetSendFailed, false,
                                    ReadKind::Collection};

// The member's URI as the collection names it, for the caller to find it again.
std::string memberUri(redfishPayload *systems, size_t index)
{
    // A member without a link gets a made-up name from its index: index 4 gives "/Systems member
    // 4".
    json_t *members = json_object_get(systems->json, "Members");
    const char *uri = redfish_text::linkOf(json_array_get(members, index));
    return uri != nullptr ? uri : "/Systems member " + std::to_string(index);
}

std::string systemId(redfishPayload *system)
{
    // Sized like DpuInfo::id, so the id matches what a record would hold, and zeroed, so a missing
    // Id gives "".
    char id[sizeof DpuInfo::id] = {};
    readSystemId(system, id, sizeof id);
    return id;
}

void leaveOut(Inventory &inventory, const std::string &member, const std::string &reason)
{
    noteInventoryFailure(member, reason);
    // One left-out member turns the whole result into kFailed, while the records already made are
    // kept.
    inventory.status = status::kFailed;
}

// A systems member as the first pass over the collection found it.
struct JudgedMember {
    PayloadPtr system;        // null when it could not be read
    std::string unreadable;   // then what the BMC said
    bool dpu = false;
};

std::vector<JudgedMember> judgeMembers(const InventoryLayout &layout, const VendorSpec &spec, redfishPayload *systems,
                                       size_t members)
{
    // Pre-sized so judged[index] lines up with the collection index used later by recordMember.
    std::vector<JudgedMember> judged(members);
    for (size_t index = 0; index < members; ++index) {
        JudgedMember &member = judged[index];
        redfish::Outcome read = redfish_text::memberAt(systems, index);
        member.system = std::move(read.payload);
        if (!member.system) {
            // The BMC's failure detail is kept so the left-out reason can quote it.
            member.unreadable = read.exchange.failureDetail();
            continue;
        }
        // Only readable members are judged; unreadable ones stay non-DPU here and are handled in
        // recordMember.
        member.dpu = layout.isDpu(member.system.get(), spec);
    }
    return judged;
}

// The links below the DPUs that will be recorded, read together; each path once.
void readLinksAhead(const InventoryLayout &layout, const VendorSpec &spec, const std::vector<JudgedMember> &judged,
                    size_t capacity, Fetched &systems)
{
    // A layout without linkedPaths, like the OEM-object one, reads nothing ahead.
    if (layout.linkedPaths == nullptr) {
        return;
    }
    std::vector<redfishPayload *> dpus;
    std::vector<std::string> paths;
    for (const JudgedMember &member : judged) {
        // Only the first capacity DPUs, the ones that will be recorded, have their links gathered.
        if (!member.dpu || dpus.size() == capacity) {
            continue;
        }
        dpus.push_back(member.system.get());
        for (std::string &path : layout.linkedPaths(member.system.get(), spec)) {
            // A linear search that keeps each path once, so a path shared by several DPUs is read
            // a single time.
            if (std::find(paths.begin(), paths.end(), path) == paths.end()) {
                paths.push_back(std::move(path));
            }
        }
    }
    // All the gathered paths for these DPUs are handed over together with the systems fetch.
    followAhead(systems, dpus, paths);
}

void recordMember(const InventoryLayout &layout, const VendorSpec &spec, redfishPayload *systems, size_t index,
                  const JudgedMember &member, std::span<DpuInfo> records, Inventory &inventory)
{
    // An unreadable member cannot be judged, so it is reported whether or not it is a DPU.
    if (!member.system) {
        // It may be a DPU: the inventory is incomplete.
        leaveOut(inventory, memberUri(systems, index), withDetail("not readable", member.unreadable));
        return;
    }
    if (!member.dpu) {
        return;
    }
    // Counted before the capacity check, so DPUs that do not fit and those whose fill fails are
    // included.
    ++inventory.dpus;
    // Once the records are full, only the id is kept; with capacity 0 every DPU's id goes to
    // beyond.
    if (inventory.recorded == records.size()) {
        inventory.beyond.push_back(systemId(member.system.get()));
        return;
    }
    DpuInfo &record = records[inventory.recorded];
    // Zeroed so that fields the layout does not find stay empty, and so that a failed fill's
    // partial writes are cleared before the next DPU reuses the same slot.
    std::memset(&record, 0, sizeof record);
    if (const std::optional<std::string> reason = layout.fill(member.system.get(), spec, record)) {
        leaveOut(inventory, memberUri(systems, index), *reason);
        return;
    }
    ++inventory.recorded;
}

}  // namespace

const InventoryLayout &currentLayout()
{
    // The same vendor choice that Quarnlib_GetDPUsInfo makes.
    return currentVendor().dpuFieldsInOemObject ? oemObjectLayout() : typedSystemLayout();
}

Inventory readInventory(const InventoryLayout &layout, std::span<DpuInfo> records)
{
    // Cleared first, even when the walk stops early, so old failures are never reported.
    forgetInventoryFailures();
    Inventory inventory;
    const VendorSpec *spec = vendorSpec;
    // Without a spec or its OEM path no layout can judge systems; the reason is logged only by
    // layouts that log early failures.
    if (spec == nullptr || spec->oemPath == nullptr) {
        if (layout.logsEarlyFailures) {
            QUARN_LOG("smartNicInvPath is invalid");
        }
        inventory.status = status::kFailed;
        return inventory;
    }
    Fetched fetched = fetch(__func__, layout.logsEarlyFailures ? kLoggedSystemsRead : kQuietSystemsRead, "/Systems");
    if (!fetched) {
        inventory.status = fetched.status;
        return inventory;
    }
    redfishPayload *const systems = fetched.payload.get();
    // Set once /Systems was read, which lets callers set their counts even when some members
    // failed.
    inventory.listed = true;
    // One system is the server itself; a DPU is always one more.
    const size_t members = redfish_text::memberCount(systems);
    // A single member is only the server itself, so the walk returns with nothing recorded.
    if (members < 2) {
        return inventory;
    }
    const std::vector<JudgedMember> judged = judgeMembers(layout, *spec, systems, members);
    readLinksAhead(layout, *spec, judged, records.size(), fetched);
    // Members are recorded in collection order, so the records follow the BMC's listing.
    for (size_t index = 0; index < members; ++index) {
        recordMember(layout, *spec, systems, index, judged[index], records, inventory);
    }
    return inventory;
}

}  // namespace quarn::dpu
