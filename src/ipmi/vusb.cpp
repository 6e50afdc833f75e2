// SPDX-License-Identifier: Apache-2.0
// The BMC's virtual USB NIC: the vendor dispatch, the standard LAN
// configuration queries and the Fujitsu state query.
#include <cstdio>

#include "core/status_codes.h"
#include "core/log.h"
#include "ipmi/request.h"
#include "ipmi/vendor_id.h"
#include "ipmi/vusb.h"

namespace {

using namespace quarn::ipmi;
using namespace quarn::status;

// Get LAN Configuration Parameters, sent with the transport netfn.
constexpr uint8_t kGetLanConfiguration = 0x02;
constexpr uint8_t kFujitsuOem = 0xE0;
// Log level passed to Log_vUSBInfo.
constexpr int kLogInfo = 6;

// Get LAN Configuration Parameters: channel, parameter, set and block selectors.
using LanQuery = std::array<uint8_t, 4>;

constexpr uint8_t kStandardChannel = 0x01;
constexpr uint8_t kStandardStateParameter = 0xC9;
constexpr uint8_t kStandardAddressParameter = 0x03;

LanQuery stateQuery(const quarn::VendorProfile *vendor)
{
    // A profile parameter of 0 means the vendor has none of its own, and the standard 0xC9 is
    // used.
    const uint8_t parameter =
        vendor != nullptr && vendor->vusbStateParameter != 0 ? vendor->vusbStateParameter : kStandardStateParameter;
    return {kStandardChannel, parameter, 0x00, 0x00};
}

LanQuery addressQuery(const quarn::VendorProfile *vendor)
{
    // A first entry of 0 means no vendor address query; otherwise the two entries replace channel
    // and parameter.
    if (vendor != nullptr && vendor->vusbAddressQuery[0] != 0) {
        return {vendor->vusbAddressQuery[0], vendor->vusbAddressQuery[1], 0x00, 0x00};
    }
    return {kStandardChannel, kStandardAddressParameter, 0x00, 0x00};
}

// The LAN value starts at answer byte 2 (3 bytes needed for the state, 6 for the address);
// Fujitsu's state is at byte 5.
constexpr size_t kLanValue = 2;
constexpr size_t kFujitsuValue = 5;

}  // namespace

QuarnStatus quarn::ipmi::vusbInfo(VUSBInfo *info)
{
    if (info == nullptr) {
        return kInvalidInput;
    }
    const quarn::VendorProfile *vendor = nullptr;
    // Any read failure becomes kFailed; an unknown vendor (nullptr) takes the standard path below.
    if (readVendor(vendor) != kSuccess) {
        return kFailed;
    }
    // Dell and HPE fill `info` entirely through their own functions and return their result
    // directly.
    if (vendor != nullptr && vendor->vusbCommand == quarn::VusbCommand::DellOem) {
        return dellVusbState(info);
    }
    if (vendor != nullptr && vendor->vusbCommand == quarn::VusbCommand::HpeFixed) {
        return hpeVusbInfo(info);
    }

    uint8_t enabled = 0;
    // vusbState reads the vendor again, one more Get Device ID exchange.
    QuarnStatus status = vusbState(&enabled);
    if (status != kSuccess) {
        return status;
    }
    info->enabled = enabled;
    // When the NIC is off, isIPv4 and isDHCP keep whatever the caller put there.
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

QuarnStatus Quarnlib_IpmiVUSBInfoGet(VUSBInfo *info)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::vusbInfo(info);
}

QuarnStatus quarn::ipmi::vusbState(uint8_t *enabled)
{
    const quarn::VendorProfile *vendor = nullptr;
    if (readVendor(vendor) != kSuccess) {
        return kFailed;
    }
    // The Fujitsu function checks the vendor once more through requireVendor before sending.
    if (vendor != nullptr && vendor->vusbStateByOem) {
        return fujitsuVusbState(enabled);
    }
    IpmiRequest request(kNetFnTransport, kGetLanConfiguration, stateQuery(vendor));
    const QuarnStatus status = exchange(request, kLanValue + 1);
    // `enabled` is written only when the byte is 1; any other value leaves it as the caller set
    // it, so vusbInfo presets 0.
    if (status == kSuccess && request.byte(kLanValue) == 1) {
        *enabled = 1;
    }
    return status;
}

QuarnStatus Quarnlib_IpmiVUSBStateGet(uint8_t *enabled)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::vusbState(enabled);
}

QuarnStatus quarn::ipmi::fujitsuVusbState(uint8_t *enabled)
{
    const quarn::VendorProfile &fujitsu = quarn::fujitsuProfile();
    const QuarnStatus gate = requireVendor(fujitsu);
    if (gate != kSuccess) {
        return gate;
    }
    // Fujitsu's IANA number first, then get (01), the item and its selector.
    const auto iana = quarn::ianaBytes(fujitsu.ianaNumber);
    IpmiRequest request(kNetFnOemGroup, kFujitsuOem,
                        std::array<uint8_t, 7>{iana[0], iana[1], iana[2], 0x01, 0x00, 0x20, 0x18});
    // Fujitsu's state byte is at position 5, so 6 bytes are required.
    const QuarnStatus status = exchange(request, kFujitsuValue + 1);
    // Any value other than 1 is reported as 0.
    if (status == kSuccess) {
        *enabled = request.byte(kFujitsuValue) == 1 ? 1 : 0;
    }
    return status;
}

QuarnStatus Quarnlib_IpmiFujitsuVUSBStateGet(uint8_t *enabled)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::fujitsuVusbState(enabled);
}
