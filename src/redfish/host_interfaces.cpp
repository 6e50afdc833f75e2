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

// The "Id" of a collection's first member; nullopt when it has none.
std::optional<std::string> firstMemberId(redfishPayload *collection)
{
    quarn::PayloadPtr first(redfish::getPayloadByIndex(collection, 0));
    return first ? quarn::redfish_text::member(first.get(), quarn::redfish_text::kId) : std::nullopt;
}

}  // namespace

QuarnStatus Quarnlib_RedfishGetHostInterfaceID(char *managerId, char *hostInterfaceId)
{
    quarn::ServicePtr service = quarn::openService();
    if (!service) {
        QUARN_LOG("lib_RedfishInit failed");
        return quarn::status::kFailed;
    }
    quarn::PayloadPtr managers = quarn::getPayload(service.get(), "/Managers");
    if (!managers) {
        QUARN_LOG("GET /Managers failed");
        return quarn::status::kGetSendFailed;
    }
    const auto manager = firstMemberId(managers.get());
    if (manager) {
        quarn::copyBounded(managerId, QUARN_NAME_SIZE, *manager);
    }
    quarn::PayloadPtr interfaces =
        manager ? quarn::getPayload(service.get(), quarn::redfish_path::hostInterfaces(manager->c_str()).steps())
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
