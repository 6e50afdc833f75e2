// SPDX-License-Identifier: Apache-2.0
// HPE: the BMC account comes as a credential record the platform provisions.
#include "core/log.h"
#include "core/status_codes.h"
#include "adapters/adapters.h"
#include "adapters/hpe_record.h"

using namespace std::chrono_literals;

namespace quarn::vendor {
namespace {

constexpr RetryPlan kKeyCachePlan{12, 5s, "Failed to get HPE token, retrying %d",
                                  "Failed to get token for HPE after %d tries"};

struct HpeAccount {
    SecretBuffer<hpe::kUserNameSize> userName;
    SecretBuffer<hpe::kPasswordSize> password;
};

}  // namespace

QuarnStatus hpeTpmRecord(ProvisionalFields &fields)
{
    HpeAccount account;
    if (const QuarnStatus status = hpe::tpmCredentials(account.userName.data(), account.password.data());
        status != status::kSuccess) {
        return status;
    }
    if (useAccount(fields, account.userName.data(), account.password.data())) {
        return status::kSuccess;
    }
    QUARN_LOG("HPE: Failed to validate BMC credentials. \n");
    return status::kAuthFailed;
}

// The platform provisions the record once the DPU is up; until then, wait for it.
// The record is stored without asking the BMC.
QuarnStatus hpeKeyCacheRecord(ProvisionalFields &fields)
{
    return retry(kKeyCachePlan, [&] {
        SecretBuffer<hpe::kRecordSize> record;
        if (const QuarnStatus status = hpe::keyCacheToken(record.data()); status != status::kSuccess) {
            return status;
        }
        HpeAccount account;
        hpe::splitRecord(record.data(), account.userName.data(), account.password.data());
        fields.set(&VendorSpec::userName, account.userName.data());
        fields.set(&VendorSpec::password, account.password.data());
        return status::kSuccess;
    });
}

}  // namespace quarn::vendor
