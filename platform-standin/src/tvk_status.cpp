// SPDX-License-Identifier: Apache-2.0
#include "kovsys.h"

// Each listed status maps to a fixed string literal that lives for the whole program and must not
// be freed; any other value gives "Unknown status".
extern "C" const char *TVK_ReturnStatusToString(TVK_ReturnStatus status)
{
    switch (status) {
    case TVK_OK: return "Success";
    case TVK_FAILURE: return "Failure";
    case TVK_BAD_PARAM: return "Bad parameter";
    case TVK_NOT_FOUND: return "Not found";
    case TVK_NO_MEMORY: return "Out of memory";
    case TVK_LIMIT_EXCEEDED: return "Limit exceeded";
    case TVK_NOT_SUPPORTED: return "Not supported";
    case TVK_SIGNATURE_MISMATCH: return "Signature mismatch";
    case TVK_NOT_AVAILABLE: return "Not available";
    case TVK_BAD_DESCRIPTION: return "Simulated host description unreadable";
    case TVK_NO_TPM: return "No TPM device";
    default: return "Unknown status";
    }
}
