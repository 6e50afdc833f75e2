// SPDX-License-Identifier: Apache-2.0
// Redfish credential bootstrapping, switched on the first manager's first host interface.
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "cred/accounts_bodies.h"
#include "redfish/member_path.h"
#include "redfish/write_stages.h"
#include "zezodovo.h"

// The IDs come from the BMC, so the manager and host interface are looked up before anything is
// sent. On a failed lookup, that lookup's own status is returned unchanged.
QuarnStatus Quarnlib_RedfishCredBootstrapSet(bool enable)
{
    char managerId[QUARN_NAME_SIZE] = {};
    char hostInterfaceId[QUARN_NAME_SIZE] = {};
    if (const QuarnStatus status = Quarnlib_RedfishGetHostInterfaceID(managerId, hostInterfaceId);
        status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to GET HostInterface ID. Error: %s", quarn::status::text(status));
        return status;
    }
    const auto path = quarn::redfish_path::hostInterfaces(managerId).member(hostInterfaceId);
    const auto body = quarn::accounts::credentialBootstrappingBody(enable);
    // A body that could not be rendered is reported as kPatchSendFailed, so the caller gets one
    // failure status whether building or sending failed.
    const QuarnStatus status =
        body ? quarn::redfish_write::sendForTaskId(quarn::redfish_write::kPatch, path, body->c_str(), nullptr)
             : quarn::status::kPatchSendFailed;
    if (status != quarn::status::kSuccess) {
        // Only the path and status are logged; the body is never logged.
        QUARN_LOG("Failed to PATCH Credential Bootstrapping at %s. Error: %s", path.text().c_str(),
                  quarn::status::text(status));
    }
    return status;
}
