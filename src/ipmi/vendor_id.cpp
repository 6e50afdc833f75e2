// SPDX-License-Identifier: Apache-2.0
#include "ipmi/vendor_id.h"
#include "core/log.h"

#include "core/status_codes.h"
#include "ipmi/request.h"

namespace {

constexpr uint8_t kGetDeviceId = 0x01;
// Manufacturer ID bytes sit at 7, 8 and 9, so the answer must hold at least 10 bytes.
constexpr size_t kManufacturerId = 7;  // three bytes, least significant first

}  // namespace

QuarnStatus quarn::ipmi::readVendorId(uint32_t *vendorId)
{
    using namespace quarn::ipmi;
    IpmiRequest request(kNetFnApp, kGetDeviceId);
    const QuarnStatus status = exchange(request, kManufacturerId + 3);
    if (status != quarn::status::kSuccess) {
        return status;
    }
    // All 24 bits, as the BMC sent them.
    *vendorId = static_cast<uint32_t>(request.byte(kManufacturerId)) |
                static_cast<uint32_t>(request.byte(kManufacturerId + 1)) << 8 |
                static_cast<uint32_t>(request.byte(kManufacturerId + 2)) << 16;
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_IpmiVendorIDGet(uint32_t *vendorId)
{
    QUARN_EXPORTED_CALL();
    return quarn::ipmi::readVendorId(vendorId);
}

namespace quarn::ipmi {

QuarnStatus requireVendor(const VendorProfile &vendor)
{
    uint32_t reported = 0;
    // Every kind of read failure collapses to kFailed here, whereas readVendor passes the read's
    // own status on.
    if (readVendorId(&reported) != status::kSuccess) {
        return status::kFailed;
    }
    // Compares the full 24-bit value with the profile's IANA number; any difference is
    // kNotSupported.
    return reported == vendor.ianaNumber ? status::kSuccess : status::kNotSupported;
}

QuarnStatus readVendor(const VendorProfile *&vendor)
{
    uint32_t reported = 0;
    const QuarnStatus status = readVendorId(&reported);
    // On failure the pointer is set to nullptr, so no caller reads a stale profile; a successful
    // read may also yield nullptr for an unknown number.
    vendor = status == status::kSuccess ? profileByIana(reported) : nullptr;
    return status;
}

}  // namespace quarn::ipmi
