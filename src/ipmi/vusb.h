// SPDX-License-Identifier: Apache-2.0
// The BMC's virtual USB NIC: its state and address by the vendor's own command.
#pragma once

#include <cstdint>

#include "zezodovo.h"

namespace quarn::ipmi {

// The state and address by the vendor's command (Dell's OEM command, HPE's
// fixed link or the standard LAN configuration queries).
QuarnStatus vusbInfo(VUSBInfo *info);
// 1 in `enabled` when the NIC is on; Fujitsu answers through its OEM command.
QuarnStatus vusbState(uint8_t *enabled);
QuarnStatus fujitsuVusbState(uint8_t *enabled);
QuarnStatus dellVusbState(VUSBInfo *info);
QuarnStatus hpeVusbInfo(VUSBInfo *info);

}  // namespace quarn::ipmi
