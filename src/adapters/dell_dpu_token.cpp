// SPDX-License-Identifier: Apache-2.0
// Dell DPU: an OAuth bearer token for the DPU's platform account.
#include "adapters/adapters.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/reads.h"

namespace quarn::vendor {
namespace {

constexpr PlatformAccountMessages kMessages{
    "Failed to get UEFI shared secret: %s\n",
    "Failed to get serial number ret:%s \n",
};

}  // namespace

// The token alone authenticates: userName and password stay as they are.
QuarnStatus dellOAuthToken(ProvisionalFields &fields)
{
    PlatformAccount account;
    if (const QuarnStatus status = readPlatformAccount(account, kMessages); status != status::kSuccess) {
        return status;
    }
    return retry(kDpuTokenPlan, [&] {
        SecretBuffer<QUARN_TOKEN_SIZE> token;
        if (const QuarnStatus status =
                dellOAuthTokenGen(account.sharedSecret.data(), account.serialNumber, token.data());
            status != status::kSuccess) {
            QUARN_LOG("Failed to Get OAuthToken: %s \n", status::text(status));
            return status;
        }
        fields.set(&VendorSpec::token, token.data());
        if (validateCredentials()) {
            return status::kSuccess;
        }
        fields.release(&VendorSpec::token);
        return status::kAuthFailed;
    });
}

}  // namespace quarn::vendor
