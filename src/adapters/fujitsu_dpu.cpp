// SPDX-License-Identifier: Apache-2.0
// Fujitsu DPU: the platform account, checked once, without a session.
#include "core/status_codes.h"
#include "adapters/adapters.h"

namespace quarn::vendor {

QuarnStatus fujitsuPlatformAccount(ProvisionalFields &fields)
{
    PlatformAccount account;
    if (const QuarnStatus status = readPlatformAccount(account, kPlatformAccountMessages); status != status::kSuccess) {
        return status;
    }
    return useAccount(fields, account.serialNumber, account.sharedSecret.data()) ? status::kSuccess
                                                                                    : status::kAuthFailed;
}

}  // namespace quarn::vendor
