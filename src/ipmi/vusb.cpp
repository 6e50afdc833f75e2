// The BMC's virtual USB NIC: the vendor dispatch, the standard LAN
// configuration queries and the Fujitsu state query.
#include <cstdio>

#include "core/status_codes.h"
#include "ipmi/request.h"
#include "ipmi/vendor_id.h"

namespace {

using namespace quarn::ipmi;
using namespace quarn::status;

constexpr uint8_t kGetLanConfiguration = 0x02;
constexpr uint8_t kFujitsuOem = 0xE0;
constexpr int kLogInfo = 6;

// Get LAN Configuration Parameters: channel, parameter, set and block selectors.
using LanQuery = std::array<uint8_t, 4>;

LanQuery stateQuery(uint32_t vendor)
{
    return vendor == kVendorLenovo ? LanQuery{0x01, 0xC1, 0x00, 0x00} : LanQuery{0x01, 0xC9, 0x00, 0x00};
}

LanQuery addressQuery(uint32_t vendor)
{
    switch (vendor) {
    case kVendorFujitsu:
        return {0x07, 0x03, 0x00, 0x00};
    case kVendorLenovo:
        return {0x01, 0xCB, 0x00, 0x00};
    default:
        return {0x01, 0x03, 0x00, 0x00};
    }
}

constexpr size_t kLanValue = 2;
constexpr size_t kFujitsuValue = 5;

}  // namespace

QuarnStatus Quarnlib_IpmiVUSBInfoGet(VUSBInfo *info)
{
    if (info == nullptr) {
        return kInvalidInput;
    }
    uint32_t vendor = 0;
    if (Quarnlib_IpmiVendorIDGet(&vendor) != kSuccess) {
        return kFailed;
    }
    if (vendor == kVendorDell) {
        return Quarnlib_IpmiDellVUSBStateGet(info);
    }
    if (vendor == kVendorHpe) {
        return Quarnlib_IpmiVUSBInfoGetHpe(info);
    }

    uint8_t enabled = 0;
    QuarnStatus status = Quarnlib_IpmiVUSBStateGet(&enabled);
    if (status != kSuccess) {
        return status;
    }
    info->enabled = enabled;
    if (enabled == 1) {
        info->isIPv4 = 1;
        info->isDHCP = 1;
    }

    // The address is read even when the NIC is off.
    IpmiRequest request(kNetFnTransport, kGetLanConfiguration, addressQuery(vendor));
    status = exchange(request, kLanValue + 4);
    if (status != kSuccess) {
        return status;
    }
    std::snprintf(info->bmcServerIp, 16, "%d.%d.%d.%d", request.byte(kLanValue), request.byte(kLanValue + 1),
                  request.byte(kLanValue + 2), request.byte(kLanValue + 3));
    Log_vUSBInfo(kLogInfo, info);
    return kSuccess;
}

QuarnStatus Quarnlib_IpmiVUSBStateGet(uint8_t *enabled)
{
    uint32_t vendor = 0;
    if (Quarnlib_IpmiVendorIDGet(&vendor) != kSuccess) {
        return kFailed;
    }
    if (vendor == kVendorFujitsu) {
        return Quarnlib_IpmiFujitsuVUSBStateGet(enabled);
    }
    IpmiRequest request(kNetFnTransport, kGetLanConfiguration, stateQuery(vendor));
    const QuarnStatus status = exchange(request, kLanValue + 1);
    if (status == kSuccess && request.byte(kLanValue) == 1) {
        *enabled = 1;
    }
    return status;
}

QuarnStatus Quarnlib_IpmiFujitsuVUSBStateGet(uint8_t *enabled)
{
    const QuarnStatus gate = requireVendor(kVendorFujitsu);
    if (gate != kSuccess) {
        return gate;
    }
    // Fujitsu's IANA number first, then get (01), the item and its selector.
    IpmiRequest request(kNetFnOemGroup, kFujitsuOem, std::array<uint8_t, 7>{0x80, 0x28, 0x00, 0x01, 0x00, 0x20, 0x18});
    const QuarnStatus status = exchange(request, kFujitsuValue + 1);
    if (status == kSuccess) {
        *enabled = request.byte(kFujitsuValue) == 1 ? 1 : 0;
    }
    return status;
}
