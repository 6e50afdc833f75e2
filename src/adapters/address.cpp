// SPDX-License-Identifier: Apache-2.0
// The BMC's Redfish base URL: on the host from the virtual USB NIC over IPMI,
// on the DPU by the server vendor's name (fixed address, key cache, or the
// DPU's own IPv6 network towards the BMC).
#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

#include "adapters/adapters.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "core/vendor_profile.h"
#include "cred/key_cache.h"
#include "host/bmc_nic.h"
#include "ipmi/vusb.h"
#include "zezodovo.h"

namespace {

constexpr size_t kIpv4UrlSize = 72;
// The bound for bracketed IPv6 URLs; callers of the IPv6 converters must provide at least this
// many bytes.
constexpr size_t kIpv6UrlSize = 256;
// Both the size of the IPv6 text buffer and the exact length the key cache must report for the
// stored address.
constexpr size_t kIpv6TextSize = 135;
// With the 5-second pause below, 60 attempts mean up to about five minutes before giving up, in
// both the host loop and the DPU loop.
constexpr int kAttempts = 60;
constexpr auto kRetryPause = std::chrono::seconds(5);

// Without a known vendor the DPU tries Fujitsu's address.
const char *fallbackIpv4() { return quarn::fujitsuProfile().dpuFixedIpv4; }

// A reader fills the IPv6 text and the converter turns that text into the URL; the DPU lookup uses
// them as a pair.
struct Ipv6Readers {
    QuarnStatus (*readBmcIpv6)(char *ipv6Address);
    QuarnStatus (*urlFromIpv6)(char *serverUrl, const char *ipv6Address);
};

// Where the DPU reads its BMC's IPv6 address from; nothing for a fixed address.
std::optional<Ipv6Readers> ipv6Readers(quarn::DpuBmcAddress address)
{
    // FixedIpv4 yields nullopt, which tells the caller to use the profile's fixed address instead
    // of reading one.
    switch (address) {
    case quarn::DpuBmcAddress::DellIpv6Link:
        return Ipv6Readers{quarn::vendor::dellBmcIpv6Address, quarn::vendor::dellServerUrlFromIpv6};
    case quarn::DpuBmcAddress::HpeKeyCacheIpv6:
        return Ipv6Readers{quarn::vendor::hpeBmcIpv6Address, quarn::vendor::hpeServerUrlFromIpv6};
    case quarn::DpuBmcAddress::FixedIpv4:
        break;
    }
    return std::nullopt;
}

bool isIpv4(const char *text)
{
    in_addr parsed{};
    // inet_pton returns 1 only for a full dotted quad, so a hostname, trailing text, or "1.2.3" is
    // rejected.
    return inet_pton(AF_INET, text, &parsed) == 1;
}

}  // namespace

QuarnStatus quarn::vendor::hostBmcServerUrl(char *serverUrl)
{
    VUSBInfo info = {};
    QuarnStatus status = quarn::status::kSuccess;
    // The counter advances only on an empty or non-IPv4 answer; an IPMI failure or a disabled NIC
    // returns at once without any retry.
    for (int emptyAnswers = 0; emptyAnswers < kAttempts;) {
        status = quarn::ipmi::vusbInfo(&info);
        if (status != quarn::status::kSuccess) {
            QUARN_LOG("Failed to get IPMI vUSB Info. \n");
            return status;
        }
        if (info.enabled == 0) {
            QUARN_LOG("BMC vUSB NIC is not enabled. \n");
            return quarn::status::kBmcNicDisabled;
        }
        // Forcing a NUL into the last byte keeps the text inside the field even when the BMC fills
        // every byte.
        info.bmcServerIp[sizeof info.bmcServerIp - 1] = '\0';
        // The BMC's text becomes the URL's host: only a plain address may.
        if (info.bmcServerIp[0] != '\0' && isIpv4(info.bmcServerIp)) {
            std::snprintf(serverUrl, kIpv4UrlSize, "https://%s", info.bmcServerIp);
            return quarn::status::kSuccess;
        }
        ++emptyAnswers;
        QUARN_LOG("Failed to get Host IPv4 adddress:%s. Retrying:%d\n", quarn::status::text(status), emptyAnswers);
        quarn::clock::sleepFor(kRetryPause);
    }
    // Reached after 60 unusable answers, roughly five minutes of pauses.
    QUARN_LOG("BMC IP Address is NULL \n");
    return quarn::status::kBmcIpNull;
}

QuarnStatus Quarnlib_RuzuGetBmcServerUrl(char *serverUrl)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::hostBmcServerUrl(serverUrl);
}

QuarnStatus Quarnlib_DpuGetBmcServerUrl(char *serverUrl, const char *vendorName)
{
    QUARN_EXPORTED_CALL();
    char ipv6Address[kIpv6TextSize] = {};
    // An unknown name yields no profile and falls back to the default fixed address, as does any
    // profile whose address is fixed.
    const quarn::VendorProfile *vendor = quarn::profileByName(vendorName);
    const std::optional<Ipv6Readers> readers =
        vendor != nullptr ? ipv6Readers(vendor->dpuBmcAddress) : std::nullopt;
    if (!readers) {
        return quarn::vendor::serverUrlFromIpv4(serverUrl, vendor != nullptr ? vendor->dpuFixedIpv4 : fallbackIpv4());
    }
    // Only the read is retried: once it succeeds, the converter's result is returned as it is,
    // failure included.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QuarnStatus status = readers->readBmcIpv6(ipv6Address);
        if (status == quarn::status::kSuccess) {
            return readers->urlFromIpv6(serverUrl, ipv6Address);
        }
        // vendor cannot be null here, because readers exist only when a profile was found.
        QUARN_LOG("Failed to get IPv6 for %.*s: %s. retry count: %d\n", static_cast<int>(vendor->namePrefix.size()),
                  vendor->namePrefix.data(), quarn::status::text(status), attempt);
        quarn::clock::sleepFor(kRetryPause);
    }
    QUARN_LOG("failed to get server IPv4/IPv6 after %d tries", kAttempts);
    return quarn::status::kFailed;
}

QuarnStatus quarn::vendor::serverUrlFromIpv4(char *serverUrl, const char *ipv4Address)
{
    if (ipv4Address == nullptr || ipv4Address[0] == '\0') {
        QUARN_LOG("Cannot convert empty IPv4 to server URL\n");
        return quarn::status::kFailed;
    }
    std::snprintf(serverUrl, kIpv4UrlSize, "https://%s", ipv4Address);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_DpuGetServerUrlFromIPv4(char *serverUrl, const char *ipv4Address)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::serverUrlFromIpv4(serverUrl, ipv4Address);
}

QuarnStatus quarn::vendor::dellBmcIpv6Address(char *ipv6Address)
{
    char nicName[QUARN_NAME_SIZE] = {};
    // Three chained lookups: the BMC NIC's name, the tvknic name derived from it, then the address
    // read from that tvknic; the first failure is returned with its own status.
    if (const QuarnStatus status = quarn::kix::bmcNicName(nicName); status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to get BMC NIC name: %s", quarn::status::text(status));
        return status;
    }
    char tvknicName[QUARN_NAME_SIZE] = {};
    if (const QuarnStatus status = quarn::kix::bmcTvkNicName(nicName, tvknicName); status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to get tvkNic name using BMC NIC %s: %s", nicName, quarn::status::text(status));
        return status;
    }
    if (const QuarnStatus status = quarn::kix::ipv6AddressFromTvknic(tvknicName, ipv6Address);
        status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to get BMC IPv6 addr from tvknic %s: %s", tvknicName, quarn::status::text(status));
        return status;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_DpuGetBmcIPv6AddrDell(char *ipv6Address)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::dellBmcIpv6Address(ipv6Address);
}

QuarnStatus quarn::vendor::dellServerUrlFromIpv6(char *serverUrl, const char *ipv6Address)
{
    if (ipv6Address == nullptr || ipv6Address[0] == '\0') {
        QUARN_LOG("Cannot convert empty IPv6 to server URL\n");
        return quarn::status::kFailed;
    }
    // The BMC is host 1 of the DPU's /64. Working on the address rather than its
    // text keeps that true for prefixes written with "::" or without leading zeros.
    in6_addr address{};
    // Text that does not parse as an IPv6 address fails here, before any bytes are changed.
    if (inet_pton(AF_INET6, ipv6Address, &address) != 1) {
        QUARN_LOG("Cannot convert IPv6 address %s to server URL\n", ipv6Address);
        return quarn::status::kFailed;
    }
    std::memset(&address.s6_addr[8], 0, 8);
    address.s6_addr[15] = 1;
    char bmcAddress[INET6_ADDRSTRLEN] = {};
    // inet_ntop writes the compressed form, and INET6_ADDRSTRLEN is enough for any address.
    inet_ntop(AF_INET6, &address, bmcAddress, sizeof bmcAddress);
    std::snprintf(serverUrl, kIpv6UrlSize, "https://[%s]", bmcAddress);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_DpuGetServerUrlFromIPv6Dell(char *serverUrl, const char *ipv6Address)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::dellServerUrlFromIpv6(serverUrl, ipv6Address);
}

QuarnStatus quarn::vendor::hpeBmcIpv6Address(char *ipv6Address)
{
    uint32_t length = 0;
    // The key cache writes at most kIpv6TextSize bytes into ipv6Address and reports through length
    // how many it wrote.
    if (const TVK_ReturnStatus status =
            quarn::keycache::get(quarn::keycache::kHpeBmcIpv6Key, ipv6Address, kIpv6TextSize, &length);
        status != TVK_OK) {
        QUARN_LOG("Failed to get HPE iLO IPV6 from tvkernel keycache using key ID %s: %s\n",
                  quarn::keycache::kHpeBmcIpv6Key, TVK_ReturnStatusToString(status));
        return quarn::status::kFailed;
    }
    // Only a value of exactly kIpv6TextSize bytes is accepted; anything shorter or longer fails.
    if (length != kIpv6TextSize) {
        QUARN_LOG("key length: %d is not equal to expected ipv6 len %d", static_cast<int>(length),
                  static_cast<int>(kIpv6TextSize));
        return quarn::status::kFailed;
    }
    // The text is used as a C string: a value without its NUL would be read past.
    if (std::memchr(ipv6Address, '\0', kIpv6TextSize) == nullptr) {
        QUARN_LOG("HPE iLO IPV6 from key ID %s is not terminated within %d bytes", quarn::keycache::kHpeBmcIpv6Key,
                  static_cast<int>(kIpv6TextSize));
        return quarn::status::kFailed;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_DpuGetBmcIPv6AddrHpe(char *ipv6Address)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::hpeBmcIpv6Address(ipv6Address);
}

QuarnStatus quarn::vendor::hpeServerUrlFromIpv6(char *serverUrl, const char *ipv6Address)
{
    if (ipv6Address == nullptr || ipv6Address[0] == '\0') {
        QUARN_LOG("Cannot convert empty IPv6 to server URL\n");
        return quarn::status::kFailed;
    }
    // The stored address is used as it is, with no prefix rewriting, inside the brackets that an
    // IPv6 literal in a URL requires.
    std::snprintf(serverUrl, kIpv6UrlSize, "https://[%s]", ipv6Address);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_DpuGetServerUrlFromIPv6Hpe(char *serverUrl, const char *ipv6Address)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::hpeServerUrlFromIpv6(serverUrl, ipv6Address);
}
