// SPDX-License-Identifier: Apache-2.0
// Lenovo and Fujitsu hosts: the library's own service account on the BMC.
#include "core/status_codes.h"
#include "adapters/adapters.h"

namespace quarn::vendor {

QuarnStatus lenovoServiceAccount(ProvisionalFields &) { return useServiceAccount(); }

// The account is set up through a bootstrap account, so bootstrapping must be
// on; it stays on afterwards.
QuarnStatus fujitsuServiceAccount(ProvisionalFields &)
{
    if (const QuarnStatus status = switchOnBootstrapping(kFujitsuBootstrap); status != status::kSuccess) {
        return status;
    }
    return useServiceAccount();
}

}  // namespace quarn::vendor
