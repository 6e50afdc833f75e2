// SPDX-License-Identifier: Apache-2.0
// Dell's virtual USB NIC: an OEM command reads its state and address and switches it on.
#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "ipmi/request.h"
#include "ipmi/vendor_id.h"
#include "ipmi/vusb.h"

namespace {

using namespace quarn::ipmi;
using namespace quarn::status;

// The same OEM command both reads the state and, from Quarnlib_IpmiDellVUSBEnable, switches the
// NIC on.
constexpr uint8_t kDellVusb = 0xCF;
// State code at byte 8; the address text occupies bytes 10 to 25.
constexpr size_t kStateCode = 8;
constexpr size_t kAddressText = 10;
constexpr size_t kAddressLength = 16;
constexpr int kLogInfo = 6;

// State codes: 0x15 and 0x45 enabled with DHCP, 0x25 enabled with a static address.
constexpr uint8_t kEnabledDhcp = 0x15;
constexpr uint8_t kEnabledDhcpAlt = 0x45;
constexpr uint8_t kEnabledStatic = 0x25;

}  // namespace

QuarnStatus quarn::ipmi::dellVusbState(VUSBInfo *info)
{
    if (info == nullptr) {
        return kInvalidInput;
    }
    const QuarnStatus gate = requireVendor(quarn::dellProfile());
    if (gate != kSuccess) {
        return gate;
    }
    // The read form of the command; the enable request below sends a different 48-byte layout.
    IpmiRequest request(kNetFnDellOem, kDellVusb, std::array<uint8_t, 7>{0x01, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00});
    const QuarnStatus status = exchange(request, kStateCode + 1);
    if (status != kSuccess) {
        return status;
    }
    const uint8_t code = request.byte(kStateCode);
    // Only the three listed codes count as on. When on, the answer must hold 26 bytes to carry the
    // address; when off, the length required is 0, which always passes.
    const bool enabled = code == kEnabledDhcp || code == kEnabledDhcpAlt || code == kEnabledStatic;
    // The address follows only when the NIC is on.
    if (const QuarnStatus complete = requireAnswerLength(request, enabled ? kAddressText + kAddressLength : 0);
        complete != kSuccess) {
        return complete;
    }
    if (enabled) {
        info->enabled = 1;
        info->isIPv4 = 1;
        // Only 0x15 and 0x45 set isDHCP; for the static code it keeps the caller's value.
        if (code != kEnabledStatic) {
            info->isDHCP = 1;
        }
        // Copies 16 bytes of text and writes the terminator at index 16, so bmcServerIp must hold
        // at least 17 bytes.
        std::memcpy(info->bmcServerIp, request.bytesFrom(kAddressText), kAddressLength);
        info->bmcServerIp[kAddressLength] = '\0';
    } else {
        // Only `enabled` is cleared; the address and the flags are left as they were.
        info->enabled = 0;
    }
    Log_vUSBInfo(kLogInfo, info);
    return kSuccess;
}

QuarnStatus Quarnlib_IpmiDellVUSBStateGet(VUSBInfo *info)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::dellVusbState(info);
}

QuarnStatus Quarnlib_IpmiDellVUSBEnable(void)
{
    QUARN_EXPORTED_CALL();
    const QuarnStatus gate = requireVendor(quarn::dellProfile());
    // requireVendor returns kFailed only when the vendor could not be read; any other non-success
    // is another vendor.
    if (gate == kFailed) {
        QUARN_LOG("Get IPMI vendor ID fail\n");
        return gate;
    }
    if (gate != kSuccess) {
        QUARN_LOG("Not Dell platform\n");
        return gate;
    }
    VUSBInfo current{};
    const QuarnStatus status = dellVusbState(&current);
    if (status != kSuccess) {
        QUARN_LOG("Get vUSB state fail\n");
        return status;
    }
    // An NIC that is already on is left alone and no set request is sent.
    if (current.enabled) {
        return kSuccess;
    }
    // The state byte at index 9 asks for DHCP, and the current address goes from index 10. Because
    // the NIC is off here, dellVusbState did not write an address, so those 16 bytes are the zeros
    // from `current{}`.
    std::array<uint8_t, 48> data{0x00, 0x00, 0x2A, 0x00, 0x00, 0x00, 0x2A, 0x00, 0x00, kEnabledDhcp};
    std::copy_n(current.bmcServerIp, kAddressLength, data.begin() + kAddressText);
    IpmiRequest request(kNetFnDellOem, kDellVusb, data);
    // Only the completion code of the set request is checked.
    return exchange(request);
}
