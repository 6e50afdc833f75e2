// SPDX-License-Identifier: Apache-2.0
#include "zezodovo.h"
#include "core/log.h"
#include "core/status_codes.h"

#include <array>

// Indexed directly by a QuarnStatus value in text(), so entry n must be the message for the status
// whose value is n. A new status needs its string inserted at the matching position, or every
// later message shifts by one. If this list were shorter than QUARN_STATUS_COUNT, the slots left
// over would hold null pointers.
const char *const QuarnStatusStrs[QUARN_STATUS_COUNT] = {
    "Success",
    "Failed",
    "Not found",
    "Memory allocation failed",
    "Not supported",
    "Invalid input parameters",
    "Invalid task ID",
    "Install already in progress",
    "Task in-progress failed with error or timeout",
    "No connection to BMC, retry",
    "BMC NIC is disabled, consult OEM server document and enable",
    "BMC IP address is NULL, consult OEM server document and set IP",
    "Failed to authenticate with BMC",
    "Failed to Encode OAUTH Data",
    "Requested REST method not available",
    "Failed to send POST command to BMC",
    "Failed to send PATCH command to BMC",
    "Failed to send GET command to BMC",
    "Failed to send DELETE command to BMC",
    "POST command to BMC returned error, retry",
    "PATCH command to BMC returned error, retry",
    "GET command to BMC returned error, retry",
    "DELETE command to BMC returned error, retry",
    "Command timeout error at BMC, its possible that BMC failed to process command, retry",
    "Failed to open IPMI char device",
    "Failed to send IPMI command",
    "Failed to poll IPMI char device",
    "Receive failed from IPMI char device",
    "MsgID in IPMI response not matching with request",
    "NFC in IPMI response not matching with request",
    "CMD in IPMI response not matching with request",
    "Completion error code in IPMI response",
    "Credential bootstrapping via IPMI command is disabled",
    "Certificate number is invalid.",
    "Fingerprint hash algorithm error",
    "Failed to fetch URL",
    "HTTP response ERROR",
    "Failed to parse JSON",
    "System command returned error, retry",
    "Failed to activate httpClient firewall rule, retry",
    "Failed to deactivate httpClient firewall rule",
    "Failed to GET task status, retry",
    "Failed to initialize redfish service, retry",
    "File not found",
    "DPU not found",
    "DPU Unspecified Serial Number",
    "TPM Module not present or enabled",
    "TPM data not present or zero data",
    "Account not present in BMC",
    "Object not present in BMC",
};

const char *quarn::status::text(QuarnStatus code)
{
    // A code past the table, such as QUARN_STATUS_COUNT itself, gets a fixed text rather than an
    // out-of-range read. Every result is a static string that the caller must not free.
    if (code >= QUARN_STATUS_COUNT) {
        return "Unknown status";
    }
    return QuarnStatusStrs[code];
}

const char *Quarnlib_ReturnStatusToString(QuarnStatus status)
{
    // The marker comes first, so any line logged while this runs is attributed to
    // Quarnlib_ReturnStatusToString.
    QUARN_EXPORTED_CALL();
    return quarn::status::text(status);
}
