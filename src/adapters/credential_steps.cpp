// SPDX-License-Identifier: Apache-2.0
// Credential steps that several vendors share.
#include "core/log.h"
#include "core/status_codes.h"
#include "adapters/adapters.h"
#include "cred/accounts.h"
#include "cred/key_cache.h"
#include "host/platform_data.h"
#include "redfish/reads.h"

namespace quarn::vendor {

// Both fields are written through fields, so a caller that gets false can release them again; the
// result is validateCredentials' verdict with them in place.
bool useAccount(ProvisionalFields &fields, const char *userName, const char *password)
{
    fields.set(&VendorSpec::userName, userName);
    fields.set(&VendorSpec::password, password);
    return validateCredentials();
}

QuarnStatus useServiceAccount()
{
    // Every failure becomes kAuthFailed, and the original status appears only in the log.
    if (const QuarnStatus status = accounts::validateAndUpdateServicePassword(); status != status::kSuccess) {
        QUARN_LOG("Failed to setup Tanvex account on BMC: %s \n", status::text(status));
        return status::kAuthFailed;
    }
    return status::kSuccess;
}

QuarnStatus readPlatformAccount(PlatformAccount &account, const PlatformAccountMessages &messages)
{
    // The shared secret is read first, bounded by its buffer's size; each failure is logged with
    // the caller's format and the status text, and the status is returned unchanged.
    if (const QuarnStatus status =
            keycache::dpuSharedSecret(account.sharedSecret.data(), static_cast<int32_t>(account.sharedSecret.size()));
        status != status::kSuccess) {
        QUARN_LOG(messages.noSharedSecret, status::text(status));
        return status;
    }
    if (const QuarnStatus status = kix::dpuSerialNumber(account.serialNumber); status != status::kSuccess) {
        QUARN_LOG(messages.noSerialNumber, status::text(status));
        return status;
    }
    return status::kSuccess;
}

QuarnStatus switchOnBootstrapping(const BootstrapSwitch &bootstrap)
{
    uint8_t state = 0;
    if (const QuarnStatus status = bootstrap.get(&state); status != status::kSuccess) {
        QUARN_LOG("Failed to Get Boot strap credential state.Error:%s \n", status::text(status));
        return status;
    }
    // Only state 0 leads to setting 1; any nonzero state counts as already on and is left as it
    // is.
    if (state == 0) {
        if (const QuarnStatus status = bootstrap.set(1); status != status::kSuccess) {
            QUARN_LOG("Failed to Set Boot strap credential state.Error:%s \n", status::text(status));
            return status;
        }
    }
    return status::kSuccess;
}

}  // namespace quarn::vendor
