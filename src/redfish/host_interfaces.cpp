// SPDX-License-Identifier: Apache-2.0
// The first manager's first host interface (where credential bootstrapping is switched).
#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/member_path.h"
#include "redfish/member_text.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace {

constexpr quarn::ReadRow kManagersRead{nullptr, "lib_RedfishInit failed", quarn::status::kFailed, "GET %s failed",
                                       quarn::status::kGetSendFailed};

// The "Id" of a collection's first member; nullopt when it has none.
std::optional<std::string> firstMemberId(redfishPayload *collection)
{
    // Looks at index 0 only; an empty or unreadable collection gives nullopt, as does a first
    // member without a string Id.
    quarn::PayloadPtr first(redfish::getPayloadByIndex(collection, 0));
    return first ? quarn::redfish_text::member(first.get(), quarn::redfish_text::kId) : std::nullopt;
}

}  // namespace

// Each buffer is written only when its id is found, cut to QUARN_NAME_SIZE bytes. A host
// interfaces collection with no usable first Id still succeeds and leaves hostInterfaceId as the
// caller passed it.
QuarnStatus Quarnlib_RedfishGetHostInterfaceID(char *managerId, char *hostInterfaceId)
{
    const quarn::Fetched managers = quarn::fetch(__func__, kManagersRead, "/Managers");
    if (!managers) {
        return managers.status;
    }
    // With no usable manager Id, no second request is made, and the failure is logged and returned
    // as a failed HostInterfaces GET with an empty id.
    const auto manager = firstMemberId(managers.payload.get());
    if (manager) {
        quarn::copyBounded(managerId, QUARN_NAME_SIZE, *manager);
    }
    // Reads through the service that the Managers fetch returned.
    quarn::PayloadPtr interfaces =
        manager ? quarn::getPayload(managers.service.get(), quarn::redfish_path::hostInterfaces(manager->c_str()).steps())
                : nullptr;
    if (!interfaces) {
        QUARN_LOG("GET /Managers[Id=%s]/HostInterfaces failed", manager ? manager->c_str() : "");
        return quarn::status::kGetSendFailed;
    }
    if (const auto hostInterface = firstMemberId(interfaces.get())) {
        quarn::copyBounded(hostInterfaceId, QUARN_NAME_SIZE, *hostInterface);
    }
    return quarn::status::kSuccess;
}
