// SPDX-License-Identifier: Apache-2.0
// The members the calling thread's last DPU inventory could not read, for
// Quarnlib_DPUsInfoFailuresGet.
#pragma once

#include <string>

namespace quarn::dpu {

void forgetInventoryFailures();

// "what: detail", or what alone when the BMC said nothing.
std::string withDetail(const std::string &what, const std::string &detail);

// Logs the member's URI and the reason, and keeps them for the caller.
void noteInventoryFailure(const std::string &member, const std::string &reason);

}  // namespace quarn::dpu
