// SPDX-License-Identifier: Apache-2.0
// The host-side lifecycle's internals that tests reach.
#pragma once

#include <cstdint>
#include <string>

namespace quarn::lifecycle {

// "<folder>/.quarn.lock", the host-wide holder count.
std::string lockFilePath();
// "<folder>/.quarn.holders", the records of who the count is made of.
std::string holdersFilePath();

// Firewall clients that processes now gone left registered, removed.
void removeDeadFirewallClients();

// Test seam: the lock file's folder instead of "/var/lock"; "" restores it.
void setLockDirectoryForTesting(const std::string &directory);

// The holders of this process not yet matched by a clean-up.
int32_t initCountForTesting();

}  // namespace quarn::lifecycle
