// SPDX-License-Identifier: Apache-2.0
// Vendors whose virtual USB NIC has fixed addresses: nothing to ask the BMC.
#include <cstring>

#include "core/status_codes.h"
#include "core/log.h"
#include "core/text.h"
#include "ipmi/vusb.h"

namespace {

struct FixedLink {
    const char *bmcServerIp;
    const char *clientIp;
    const char *subnetMask;
};

constexpr FixedLink kHpeLink{"16.1.15.1", "16.1.15.2", "255.255.255.0"};
constexpr FixedLink kFujitsuLink{"169.254.0.2", "169.254.0.1", "255.255.255.0"};
constexpr int kLogInfo = 6;

// Clears all 64 bytes before the bounded copy, so whatever the field held past the new text reads
// as zero.
void writeText(char (&field)[64], const char *text)
{
    std::memset(field, 0, sizeof field);
    quarn::copyBounded(field, sizeof field, text);
}

// A null info returns kInvalidInput with nothing written or logged. Otherwise all three addresses
// are copied and the link is reported as enabled, IPv4 and not DHCP, whatever the BMC's actual
// state.
QuarnStatus fill(VUSBInfo *info, const FixedLink &link)
{
    if (info == nullptr) {
        return quarn::status::kInvalidInput;
    }
    writeText(info->bmcServerIp, link.bmcServerIp);
    writeText(info->clientIp, link.clientIp);
    writeText(info->subnetMask, link.subnetMask);
    info->enabled = 1;
    info->isIPv4 = 1;
    info->isDHCP = 0;
    // Priority 6 is above the error level Log_vUSBInfo prints at, so this usually writes nothing.
    Log_vUSBInfo(kLogInfo, info);
    return quarn::status::kSuccess;
}

}  // namespace

QuarnStatus quarn::ipmi::hpeVusbInfo(VUSBInfo *info)
{
    return fill(info, kHpeLink);
}

QuarnStatus Quarnlib_IpmiVUSBInfoGetHpe(VUSBInfo *info)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::hpeVusbInfo(info);
}

QuarnStatus Quarnlib_IpmiVUSBInfoGetFujitsu(VUSBInfo *info)
{
    QUARN_EXPORTED_CALL();
    return fill(info, kFujitsuLink);
}
