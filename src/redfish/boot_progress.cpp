// SPDX-License-Identifier: Apache-2.0
// A system's boot progress as the BMC reports it.
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/member_path.h"
#include "redfish/member_text.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace {
// Failing to open the service gives kRedfishInit. Failing to get the system's payload gives
// kTaskStatusGet.
constexpr quarn::ReadRow kSystemRead{nullptr, "Quarnlib_RedfishInit failed", quarn::status::kRedfishInit,
                                     "Failed to get payload of %s", quarn::status::kTaskStatusGet};
}  // namespace

// Reads one system and copies BootProgress/LastState and BootProgress/OemLastState into the two
// caller buffers.
QuarnStatus Quarnlib_RedfishGetBootProgress(const char *systemId, char *lastState, char *oemLastState)
{
    const quarn::Fetched system = quarn::fetch(__func__, kSystemRead, quarn::redfish_path::system(systemId));
    if (!system) {
        return system.status;
    }
    quarn::redfish_text::copyMember(system.payload.get(), {"BootProgress/LastState"}, lastState, QUARN_NAME_SIZE);
    // Each buffer gets at most QUARN_NAME_SIZE bytes, the same bound as the first copy.
    quarn::redfish_text::copyMember(system.payload.get(), {"BootProgress/OemLastState"}, oemLastState,
                                    QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}
