// SPDX-License-Identifier: Apache-2.0
// Redfish credential bootstrapping, switched on the first manager's first host interface.
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "cred/accounts_bodies.h"
#include "redfish/member_path.h"
#include "zezodovo.h"

namespace {
constexpr size_t kLongestPath = 1023;
}  // namespace

QuarnStatus Quarnlib_RedfishCredBootstrapSet(bool enable)
{
    char managerId[QUARN_NAME_SIZE] = {};
    char hostInterfaceId[QUARN_NAME_SIZE] = {};
    if (const QuarnStatus status = Quarnlib_RedfishGetHostInterfaceID(managerId, hostInterfaceId);
        status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to GET HostInterface ID. Error: %s", quarn::status::text(status));
        return status;
    }
    // Both ids are the BMC's texts: a path either of them would bend is not sent.
    const auto manager = quarn::redfish_path::memberById("/Managers", managerId, "/HostInterfaces");
    const auto path = quarn::redfish_path::memberById(manager.text, hostInterfaceId);
    const bool sendable = manager.sendable && path.sendable && path.text.size() <= kLongestPath;
    const auto body = quarn::accounts::credentialBootstrappingBody(enable);
    const QuarnStatus status = sendable && body ? Quarnlib_RedfishPatchAsync(path.text.c_str(), body->c_str(), nullptr)
                                                : quarn::status::kPatchSendFailed;
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to PATCH Credential Bootstrapping at %s. Error: %s", path.text.c_str(),
                  quarn::status::text(status));
    }
    return status;
}
