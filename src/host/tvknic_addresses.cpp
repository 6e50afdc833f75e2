// SPDX-License-Identifier: Apache-2.0
// What the BMC's kernel NIC holds: its port group and its addresses.
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "host/bmc_nic.h"
#include "host/kix_records.h"
#include "host/kix_search.h"
#include "zezodovo.h"

namespace {

using quarn::kix::Probe;
using Verdict = Probe::Verdict;

// The buffer size the exported IPv6 call copies a winning address name into.
constexpr size_t kIpv6AddressSize = 135;

// The not-found and list-failure texts take the kernel NIC's name. The append and probe texts take
// the address name the search stopped at.
constexpr quarn::kix::SearchTexts kDhcpAddressTexts{
    "Failed to find DHCP ipv6 addr for %s",
    "Failed to get list of ipv6 addr for %s",
    "Failed to to add ipv6  %s to param list",
    "Failed to get summary of ipv6 addr %s",
};
// The size of the buffer the portgroup node is read into. Its last byte is forced to a terminator
// after the read.
constexpr size_t kPortgroupNodeSize = 128;

const char *text(TVK_ReturnStatus status) { return TVK_ReturnStatusToString(status); }

// The path (stack, tvknic) under which the tvknic's address nodes live.
QuarnStatus addTvknicPath(const char *function, KIX_ParamList *instance, const char *tvknicName)
{
    // The stack goes on first and the kernel NIC second. The caller's list needs room for both
    // plus anything appended after them.
    if (const TVK_ReturnStatus status = KIX_ParamListAddString(instance, quarn::kix::kDefaultStack);
        status != TVK_OK) {
        quarn::log::write(function, __LINE__, "Failed to add default stack string to param: %s", text(status));
        return quarn::status::kFailed;
    }
    if (const TVK_ReturnStatus status = KIX_ParamListAddString(instance, tvknicName); status != TVK_OK) {
        quarn::log::write(function, __LINE__, "Failed to add tvknic %s to param: %s", tvknicName, text(status));
        return quarn::status::kFailed;
    }
    return quarn::status::kSuccess;
}

}  // namespace

// Treats nicName as an uplink and finds the kernel NIC on it. It then reads that NIC's portgroup
// under the path (stack, kernel NIC) and copies it into portgroupName, cut to QUARN_NAME_SIZE.
QuarnStatus Quarnlib_GetBmcPGName(const char *nicName, char *portgroupName)
{
    QUARN_EXPORTED_CALL();
    char tvknicName[QUARN_NAME_SIZE] = {};
    // The search's status passes through unchanged. So 3 means no kernel NIC has nicName among its
    // uplinks, and 1 means a read failed.
    if (const QuarnStatus status = quarn::kix::bmcTvkNicName(nicName, tvknicName); status != 0) {
        QUARN_LOG("Failed to get BMC tvkNic using NIC name %s: status %s. Check if %s has BMC capability enabled",
                  nicName, quarn::status::text(status), nicName);
        return status;
    }
    quarn::kix::ParamList instance;
    // A fresh path is needed here because the list bmcTvkNicName built was released when it
    // returned.
    if (const QuarnStatus status = quarn::kix::openInstancePath(__func__, 2, instance); status != 0) {
        return status;
    }
    if (const TVK_ReturnStatus status = KIX_ParamListAddString(instance.get(), quarn::kix::kDefaultStack);
        status != TVK_OK) {
        QUARN_LOG("Failed to add network stack string to param: %s", text(status));
        return quarn::status::kFailed;
    }
    if (const TVK_ReturnStatus status = KIX_ParamListAddString(instance.get(), tvknicName); status != TVK_OK) {
        QUARN_LOG("Failed to tvkNic name %s string to param: %s", tvknicName, text(status));
        return quarn::status::kFailed;
    }
    char portgroup[kPortgroupNodeSize] = {};
    if (const TVK_ReturnStatus status =
            KIX_Get(KIX_NODE_net_tcpip_instances_vNics_portgroup, instance.get(), portgroup, sizeof portgroup);
        status != TVK_OK) {
        QUARN_LOG("Failed to get portgroup name of tvkNic %s: status %s", tvknicName, text(status));
        return quarn::status::kFailed;
    }
    // The read may fill all 128 bytes. Terminating the last one keeps copyBounded from reading
    // past the buffer.
    portgroup[kPortgroupNodeSize - 1] = '\0';
    quarn::copyBounded(portgroupName, QUARN_NAME_SIZE, portgroup);
    return quarn::status::kSuccess;
}

QuarnStatus quarn::kix::ipv6AddressFromTvknic(const char *tvknicName, char *ipv6Address)
{
    quarn::kix::ParamList instance;
    // Capacity 3 holds the stack, the kernel NIC and the address name that findFirst appends for
    // each candidate.
    if (const QuarnStatus status = quarn::kix::openInstancePath(__func__, 3, instance); status != 0) {
        return status;
    }
    if (const QuarnStatus status = addTvknicPath(__func__, instance.get(), tvknicName); status != 0) {
        return status;
    }
    // The first address, in the kernel's order, whose summary reports the DHCP origin wins. Its
    // name is copied, cut to 135 bytes.
    const auto outcome = quarn::kix::findFirst(
        KIX_NODE_net_tcpip_instances_vNics_v6_addresses, instance.get(), [](KIX_ParamList *path) {
            quarn::kix::Ipv6AddressSummary summary = {};
            const TVK_ReturnStatus status =
                KIX_Get(KIX_NODE_net_tcpip_instances_vNics_v6_addresses_summary, path, &summary, sizeof summary);
            if (status != TVK_OK) {
                return Probe{Verdict::Failed, status};
            }
            // The origin is read in host byte order and compared directly. Any other origin
            // rejects the address and the search moves on.
            return Probe{summary.origin == quarn::kix::kIpv6OriginDhcp ? Verdict::Qualifies : Verdict::Rejected};
        });
    return quarn::kix::settle(__func__, __LINE__, outcome, kDhcpAddressTexts, tvknicName, ipv6Address,
                              kIpv6AddressSize);
}

QuarnStatus Quarnlib_GetIPv6AddrFromTvknic(const char *tvknicName, char *ipv6Address)
{
    QUARN_EXPORTED_CALL();
    return quarn::kix::ipv6AddressFromTvknic(tvknicName, ipv6Address);
}

// Chains three lookups: the BMC-capable pNic, then the kernel NIC on that uplink, then that NIC's
// IPv4 address under (stack, kernel NIC).
QuarnStatus Quarnlib_GetBMCTvknicIpv4(uint32_t *ipv4Address)
{
    QUARN_EXPORTED_CALL();
    char nicName[QUARN_NAME_SIZE] = {};
    if (const QuarnStatus status = quarn::kix::bmcNicName(nicName); status != 0) {
        QUARN_LOG("Failed to get BMC NIC name: %s", quarn::status::text(status));
        return status;
    }
    char tvknicName[QUARN_NAME_SIZE] = {};
    if (const QuarnStatus status = quarn::kix::bmcTvkNicName(nicName, tvknicName); status != 0) {
        QUARN_LOG("Failed to get tvkNic name using BMC NIC %s: %s", nicName, quarn::status::text(status));
        return status;
    }
    // bmcNicName's openInstancePath has already run the signature check in this call, so only the
    // list is created here.
    const quarn::kix::ParamList instance = quarn::kix::createInstanceList(3);
    if (!instance) {
        QUARN_LOG("Failed to create param list instanceParam");
        return quarn::status::kNoMemory;
    }
    if (const QuarnStatus status = addTvknicPath(__func__, instance.get(), tvknicName); status != 0) {
        return status;
    }
    // The four bytes are copied into the caller's integer exactly as the kernel returned them,
    // with no byte-order conversion.
    uint8_t address[4] = {};
    if (const TVK_ReturnStatus status =
            KIX_Get(KIX_NODE_net_tcpip_instances_vNics_v4_ipaddr, instance.get(), address, sizeof address);
        status != TVK_OK) {
        QUARN_LOG("Failed to get ipv4 addr of tvkNic %s: %s", tvknicName, text(status));
        return quarn::status::kFailed;
    }
    std::memcpy(ipv4Address, address, sizeof address);
    return quarn::status::kSuccess;
}
