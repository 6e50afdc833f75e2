// SPDX-License-Identifier: Apache-2.0
// The fixed records the kernel answers KIX reads with. Only the fields named
// here are read; the rest is the kernel's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kovsys.h"

namespace quarn::kix {

// How an IPv6 address was obtained, in the summary of the address node.
struct Ipv6AddressSummary {
    uint8_t reserved[60];
    uint32_t origin;  // host byte order
    uint8_t tail[4];
};
static_assert(sizeof(Ipv6AddressSummary) == 68);
static_assert(offsetof(Ipv6AddressSummary, origin) == 60);

inline constexpr uint32_t kIpv6OriginDhcp = 0x100;

// The BIOS's DMI information; the SKU number's first character names the vendor.
struct DmiInfo {
    uint8_t reserved[273];
    char skuNumber[128];
};
static_assert(sizeof(DmiInfo) == 401);
static_assert(offsetof(DmiInfo, skuNumber) == 273);

// The TPM driver's answer to an NV index read.
struct TpmNvRecord {
    uint32_t dataLength;  // host byte order
    uint8_t data[512];
};
static_assert(sizeof(TpmNvRecord) == 516);
static_assert(offsetof(TpmNvRecord, data) == 4);

// The TPM driver's node: a number of the driver, not an exported identifier.
inline constexpr KIX_NodeId kTpmDriverNode = 5006;
inline constexpr char kTpmDriverInstance[] = "tpmdriver";

// The kernel's status for a host without a TPM module.
inline constexpr TVK_ReturnStatus kStatusNoTpm = 0xBAD00EA;

}  // namespace quarn::kix
