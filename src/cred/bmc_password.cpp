// SPDX-License-Identifier: Apache-2.0
// A new service-account password within the limits the BMC reports.
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "cred/password.h"
#include "redfish/reads.h"
#include "zezodovo.h"

QuarnStatus quarn::cred::newServicePassword(char **password)
{
    uint32_t bmcMinimum = 0;
    uint32_t bmcMaximum = 0;
    // The BMC's limits come first. A minimum below 8 is raised to 8, and a missing or larger
    // maximum becomes 64.
    if (const QuarnStatus status = quarn::passwordLengths(&bmcMinimum, &bmcMaximum); status != 0) {
        QUARN_LOG("Failed to retrieve required min/max password lengths.");
        return status;
    }
    const quarn::cred::PasswordLimits limits = quarn::cred::passwordLimits(bmcMinimum, bmcMaximum);
    // The generator draws maximum + 4 random bytes into this same buffer, the last 4 choosing the
    // forced characters. For BMC limits 0/0 the buffer is 68 bytes, and the NUL at index 64 fits.
    const size_t size = static_cast<size_t>(limits.maximum) + 4;
    char *buffer = static_cast<char *>(std::calloc(size, 1));
    if (buffer == nullptr) {
        QUARN_LOG("Failed to allocate mem. for pass. buffer.");
        return quarn::status::kNoMemory;
    }
    *password = buffer;
    // The caller already owns the buffer here, so a failure has to wipe and free it itself.
    if (quarn::cred::generatePassword(limits.minimum, limits.maximum, buffer) != quarn::status::kSuccess) {
        QUARN_LOG("Failed to generate random password.");
        explicit_bzero(buffer, size);
        std::free(buffer);
        // Leave the caller nothing to free twice.
        *password = nullptr;
        return quarn::status::kFailed;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_BMCGetPassword(char **password)
{
    QUARN_EXPORTED_CALL();
    return quarn::cred::newServicePassword(password);
}
