// SPDX-License-Identifier: Apache-2.0
// The host-side lifecycle's internals that tests reach.
#pragma once

#include <cstdint>
#include <string>

#include "zezodovo.h"

namespace quarn::lifecycle {

// "<folder>/.quarn.lock", the host-wide holder count.
std::string lockFilePath();
// "<folder>/.quarn.holders", the records of who the count is made of.
std::string holdersFilePath();

// Firewall clients that processes now gone left registered, removed.
void removeDeadFirewallClients();

// The host-wide holder count, lowered dead holders' share; and its changes.
QuarnStatus holderCountRead(uint8_t *count);
QuarnStatus holderCountInc();
QuarnStatus holderCountDec();

// This host's HTTP client in the firewall's ruleset.
QuarnStatus addFirewallHttpClient();
QuarnStatus removeFirewallHttpClient();

// The vendor's host initialisation, by the vendor ID the BMC reports.
QuarnStatus initialiseX86Host();

// Test seam: the lock file's folder instead of "/var/lock"; "" restores it.
void setLockDirectoryForTesting(const std::string &directory);

// The holders of this process not yet matched by a clean-up.
int32_t initCountForTesting();

}  // namespace quarn::lifecycle
