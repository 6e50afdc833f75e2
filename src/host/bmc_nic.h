// SPDX-License-Identifier: Apache-2.0
// The host's NICs that reach the BMC: the physical NIC with the BMC
// capability, the kernel NIC on its uplink and that kernel NIC's addresses.
#pragma once

#include <cstdint>

#include "zezodovo.h"

namespace quarn::kix {

QuarnStatus bmcNicName(char *nicName);
QuarnStatus bmcTvkNicName(const char *uplinkName, char *tvknicName);
QuarnStatus ipv6AddressFromTvknic(const char *tvknicName, char *ipv6Address);

}  // namespace quarn::kix
