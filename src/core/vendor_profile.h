// SPDX-License-Identifier: Apache-2.0
// Everything that differs between the server vendors, one row per vendor.
// Every other place looks its vendor up here; no IANA number is written elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "zezodovo.h"

namespace quarn {

// How an initialisation obtains the record's credentials; the adapters map
// each kind to its step.
enum class HostCredentials { DellBootstrapAccount, HpeTpmRecord, LenovoServiceAccount, FujitsuServiceAccount };
enum class DpuCredentials { DellOAuthToken, HpeKeyCacheRecord, LenovoSessionToken, FujitsuPlatformAccount };

// Which vendor a row is: the adapters map it to the vendor's exported entry points.
enum class Vendor { Dell, Hpe, Lenovo, Fujitsu };

// Where the DPU finds its BMC: a fixed IPv4 address, or an IPv6 address read
// over the DPU's own link (Dell) or from the key cache (HPE).
enum class DpuBmcAddress { FixedIpv4, DellIpv6Link, HpeKeyCacheIpv6 };

// How the host reads the virtual USB NIC over IPMI.
enum class VusbCommand { DellOem, HpeFixed, LanConfiguration };

// Which OEM commands switch credential bootstrapping, if any.
enum class BootstrapCommand { None, DellOem, FujitsuOem };

// What the DPU calls do differently.
struct DpuRules {
    bool dpuFieldsInOemObject = false;  // every DPU field in the system's OEM object: no links to follow
    const char *capabilitiesMember = "SystemCapabilities";
    bool secureBootReadable = true;
    bool bootProgressReadable = true;   // Dell reports boot state in its OEM object only
    bool shutdownWithoutTask = false;   // graceful shutdown may start no task: follow boot progress
    bool taskFallsBackToJobService = false;  // an id the task service lacks is a job; the task's message too
    bool dpuConfig = false;             // DPUConfig settings (trust, boot sync, OS-ready in minutes)
};

struct VendorProfile {
    Vendor vendor;
    uint32_t ianaNumber;
    // The start of the vendor's name as the BIOS and the BMC give it ("Dell Inc." is Dell).
    std::string_view namePrefix;
    // How people and the vendor's Redfish texts (ServiceRoot.Vendor, a
    // Manufacturer) name it; "" ends the list.
    const char *displayName;
    std::array<std::string_view, 2> redfishNames;
    const char *oemPath;

    // Host side: a fixed BMC URL or nullptr to ask the virtual USB NIC, and
    // what is logged (with the status text) when it yields none.
    const char *fixedHostUrl;
    const char *noHostUrl;
    HostCredentials hostCredentials;
    DpuCredentials dpuCredentials;

    // DPU side: where the BMC's address comes from (dpuFixedIpv4 for FixedIpv4).
    DpuBmcAddress dpuBmcAddress;
    const char *dpuFixedIpv4;

    // Accounts: created exempt from the password change interval; made anew
    // rather than given a new password.
    bool accountOemNoPasswordChange;
    bool recreateAccountForNewPassword;

    // IPMI: how the virtual USB NIC is read, the vendor's own Get LAN
    // Configuration selectors (0 where the standard ones hold), and the
    // bootstrapping commands.
    VusbCommand vusbCommand;
    uint8_t vusbStateParameter;
    std::array<uint8_t, 2> vusbAddressQuery;  // channel, parameter
    bool vusbStateByOem;                      // the state through the vendor's OEM command
    BootstrapCommand bootstrapCommand;

    DpuRules dpu;
};

// The row for an IANA number, or nullptr.
const VendorProfile *profileByIana(uint32_t ianaNumber);
// The row whose name prefix starts `vendorName`, or nullptr.
const VendorProfile *profileByName(const char *vendorName);
// The row whose Redfish name appears in `text`, case ignored, or nullptr.
const VendorProfile *profileByRedfishName(std::string_view text);
// The row for the vendor in VendorSpec, or nullptr.
const VendorProfile *currentProfile();

const VendorProfile &dellProfile();
const VendorProfile &hpeProfile();
const VendorProfile &lenovoProfile();
const VendorProfile &fujitsuProfile();

// The IANA number as IPMI OEM group requests carry it, least significant byte first.
constexpr std::array<uint8_t, 3> ianaBytes(uint32_t ianaNumber)
{
    return {static_cast<uint8_t>(ianaNumber), static_cast<uint8_t>(ianaNumber >> 8),
            static_cast<uint8_t>(ianaNumber >> 16)};
}

}  // namespace quarn
