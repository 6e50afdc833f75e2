// SPDX-License-Identifier: Apache-2.0
// Redfish sessions the library opened, closed again at clean-up.
#include "core/log.h"
#include "zezodovo.h"

QuarnStatus Quarnlib_BMCDeleteSession(const char *sessionId)
{
    const QuarnStatus status = Quarnlib_RedfishBmcDeleteFromCollection("/SessionService/Sessions", sessionId);
    if (status != 0) {
        QUARN_LOG("Delete session: %s returned: %d\n", sessionId, static_cast<int>(status));
    }
    return status;
}
