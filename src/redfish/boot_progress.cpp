// SPDX-License-Identifier: Apache-2.0
// A system's boot progress as the BMC reports it.
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/member_path.h"
#include "redfish/member_text.h"
#include "redfish/reads.h"
#include "zezodovo.h"

QuarnStatus Quarnlib_RedfishGetBootProgress(const char *systemId, char *lastState, char *oemLastState)
{
    quarn::ServicePtr service = quarn::openService();
    if (!service) {
        QUARN_LOG("Quarnlib_RedfishInit failed");
        return quarn::status::kRedfishInit;
    }
    const auto path = quarn::redfish_path::system(systemId);
    quarn::PayloadPtr system = quarn::getPayload(service.get(), path.steps());
    if (!system) {
        QUARN_LOG("Failed to get payload of %s", path.text().c_str());
        return quarn::status::kTaskStatusGet;
    }
    quarn::redfish_text::copyMember(system.get(), {"BootProgress/LastState"}, lastState,
                                    QUARN_NAME_SIZE);
    quarn::redfish_text::copyMember(system.get(), {"BootProgress/OemLastState"}, oemLastState,
                                    QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}
