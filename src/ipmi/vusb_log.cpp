// SPDX-License-Identifier: Apache-2.0
#include <cstddef>

#include "core/log.h"
#include "zezodovo.h"

namespace {

constexpr int32_t kLogErr = 3;

const char *yesNo(uint8_t flag) { return flag ? "true" : "false"; }

}  // namespace

// The queries log at information priority, so by default this writes nothing.
void Log_vUSBInfo(int32_t priority, const VUSBInfo *info)
{
    if (priority > kLogErr) {
        return;
    }
    QUARN_LOG("vUSB is %s, BMC Server ip:%s isIPv4:%s isDHCP:%s ClientIp:%s SubnetMask:%s \n",
              info->enabled ? "Enabled" : "Disabled", info->bmcServerIp, yesNo(info->isIPv4), yesNo(info->isDHCP),
              info->clientIp, info->subnetMask);
}

// VUSBInfo is part of the interface: its layout is fixed byte for byte.
static_assert(sizeof(VUSBInfo) == 195);
static_assert(offsetof(VUSBInfo, enabled) == 64);
static_assert(offsetof(VUSBInfo, isIPv4) == 65);
static_assert(offsetof(VUSBInfo, isDHCP) == 66);
static_assert(offsetof(VUSBInfo, clientIp) == 67);
static_assert(offsetof(VUSBInfo, subnetMask) == 131);
