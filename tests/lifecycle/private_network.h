// SPDX-License-Identifier: Apache-2.0
// The suite's own network namespace: the BMC's fixed addresses on its
// loopback, so a simulated BMC can answer there on port 443 and nothing
// leaves the machine's own namespace.
#pragma once

#include <string>

namespace lifecycle_test {

// Enters a new network namespace with lo up and the fixed BMC addresses on it.
// Call before any thread starts. Returns "" on success, else why not.
std::string enterPrivateNetwork();

// Whether enterPrivateNetwork succeeded, and why not.
bool privateNetworkReady();
const std::string &privateNetworkProblem();

}  // namespace lifecycle_test
