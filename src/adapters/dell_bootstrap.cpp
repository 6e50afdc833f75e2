// SPDX-License-Identifier: Apache-2.0
// Dell host: the IPMI bootstrap account is the library's Redfish account.
#include "core/log.h"
#include "core/status_codes.h"
#include "adapters/adapters.h"
#include "adapters/bmc_certificate_pin.h"
#include "adapters/retry.h"

using namespace std::chrono_literals;

namespace quarn::vendor {
namespace {

constexpr size_t kAccountFieldSize = 64;

// The BMC may still be switching bootstrapping on: ask again while it says it is off.
constexpr RetryPlan kBootstrapPlan{12, 5s, nullptr, nullptr};

bool bootstrappingDisabled(QuarnStatus status) { return status == status::kBootstrapDisabled; }

}  // namespace

QuarnStatus dellBootstrapAccount(ProvisionalFields &fields)
{
    SecretBuffer<kAccountFieldSize> userName;
    SecretBuffer<kAccountFieldSize> password;
    if (const QuarnStatus status = dellGenerateCredentials(userName.data(), password.data());
        status != status::kSuccess) {
        QUARN_LOG("failed to generate credentials for Dell");
        return status;
    }
    // Bootstrapping is on now, and with it the BMC's fingerprint: the
    // account is checked over a pinned connection.
    if (!bmcCertificatePinned(vendorSpec->serverUrl)) {
        pinBmcCertificate(vendorSpec->serverUrl, PinAttempt::Early);
    }
    if (useAccount(fields, userName.data(), password.data())) {
        // Bootstrapping stays on until the last holder of the library leaves.
        return status::kSuccess;
    }
    QUARN_LOG("Failed to validate IPMI Bootstrap account credentials. \n");
    fields.release(&VendorSpec::userName);
    fields.release(&VendorSpec::password);
    if (ipmi::dellBootstrapStateSet(0) != status::kSuccess) {
        QUARN_LOG("Failed to Disable IPMI Bootstrap State \n");
    }
    return status::kAuthFailed;
}

}  // namespace quarn::vendor

QuarnStatus quarn::vendor::dellGenerateCredentials(char *userName, char *password)
{
    using namespace quarn;
    if (userName == nullptr || password == nullptr) {
        return status::kInvalidInput;
    }
    return vendor::retry(
        vendor::kBootstrapPlan,
        [&] {
            if (const QuarnStatus status = vendor::switchOnBootstrapping(vendor::kDellBootstrap);
                status != status::kSuccess) {
                return status;
            }
            const QuarnStatus status = quarn::ipmi::bootstrapAccountCredentials(userName, password);
            if (status != status::kSuccess && status != status::kBootstrapDisabled) {
                QUARN_LOG("Failed to Get Ipmi Bootstrap account credentials:%s \n", status::text(status));
            }
            return status;
        },
        vendor::bootstrappingDisabled);
}

QuarnStatus Quarnlib_Dell_Generate_Credentials(char *userName, char *password)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::dellGenerateCredentials(userName, password);
}
