// SPDX-License-Identifier: Apache-2.0
// The suite's own network namespace: loopback up, with the BMC addresses the
// host initialisations reach. Nothing the suite sends leaves it.
#pragma once

#include <string>

namespace vendors_test {

// The BMC's address on HPE's virtual USB network (fixed in the library).
inline constexpr char kHpeBmcAddress[] = "16.1.15.1";
// The address the simulated BMC reports for its virtual USB NIC.
inline constexpr char kUsbNicBmcAddress[] = "169.254.0.1";

// Moves this process into a new network namespace holding those addresses.
// Call before any thread starts. Empty on success, else why it failed.
std::string enterPrivateNetwork();

// The result of enterPrivateNetwork(), for tests that need the namespace.
const std::string &privateNetworkProblem();

}  // namespace vendors_test
