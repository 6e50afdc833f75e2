// SPDX-License-Identifier: Apache-2.0
#include "core/vendor_profile.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace quarn {
namespace {

// Logged when the virtual USB NIC yields no URL (Dell's text has no status).
constexpr char kNoUrl[] = "Failed to get IP Address URL. Error: %s \n";

// Members left out keep the DpuRules defaults, so this row states only where Dell differs. Its DPU
// fields are read from the system's OEM object, and boot progress is unreadable there. A task id
// the task service lacks is retried as a job, and the DPUConfig settings apply.
constexpr DpuRules kDellDpu{
    .dpuFieldsInOemObject = true,
    .capabilitiesMember = "Capabilities",
    .secureBootReadable = true,
    .bootProgressReadable = false,
    .shutdownWithoutTask = false,
    .taskFallsBackToJobService = true,
    .dpuConfig = true,
};

// HPE reads capabilities from a different member and cannot read secure boot. A graceful shutdown
// may start no task, so callers follow boot progress instead.
constexpr DpuRules kHpeDpu{
    .capabilitiesMember = "EnabledSystemCapabilities",
    .secureBootReadable = false,
    .shutdownWithoutTask = true,
};

// Lenovo keeps every default except the rule that shutdown may start no task.
constexpr DpuRules kLenovoDpu{.shutdownWithoutTask = true};

// Designated initialisers must follow VendorProfile's declaration order. The row order is also
// load-bearing, because dellProfile() through fujitsuProfile() pick rows by position and the
// lookups return the first match. The Fujitsu row's dpu = {} takes every DpuRules default. HPE's
// noHostUrl is null because its BMC URL is fixed. Dell and HPE leave the IPMI Get LAN
// Configuration selectors at zero because they read the NIC through other commands.
const VendorProfile kProfiles[] = {
    {
        .vendor = Vendor::Dell,
        .ianaNumber = 674,
        .namePrefix = "Dell",
        .displayName = "Dell",
        .redfishNames = {"Dell"},
        .oemPath = "Oem/Dell/DPUConfig",
        .fixedHostUrl = nullptr,
        .noHostUrl = "failed to get BMC URL for Dell",
        .hostCredentials = HostCredentials::DellBootstrapAccount,
        .dpuCredentials = DpuCredentials::DellOAuthToken,
        .dpuBmcAddress = DpuBmcAddress::DellIpv6Link,
        .dpuFixedIpv4 = nullptr,
        .accountOemNoPasswordChange = false,
        .recreateAccountForNewPassword = false,
        .vusbCommand = VusbCommand::DellOem,
        .vusbStateParameter = 0,
        .vusbAddressQuery = {},
        .vusbStateByOem = false,
        .bootstrapCommand = BootstrapCommand::DellOem,
        .dpu = kDellDpu,
    },
    {
        .vendor = Vendor::Hpe,
        .ianaNumber = 47196,
        .namePrefix = "HPE",
        .displayName = "HPE",
        .redfishNames = {"HPE", "Hewlett Packard"},
        .oemPath = "Oem/Hpe",
        // The BMC's address on HPE's virtual USB network.
        .fixedHostUrl = "https://16.1.15.1",
        .noHostUrl = nullptr,
        .hostCredentials = HostCredentials::HpeTpmRecord,
        .dpuCredentials = DpuCredentials::HpeKeyCacheRecord,
        .dpuBmcAddress = DpuBmcAddress::HpeKeyCacheIpv6,
        .dpuFixedIpv4 = nullptr,
        .accountOemNoPasswordChange = false,
        .recreateAccountForNewPassword = false,
        .vusbCommand = VusbCommand::HpeFixed,
        .vusbStateParameter = 0,
        .vusbAddressQuery = {},
        .vusbStateByOem = false,
        .bootstrapCommand = BootstrapCommand::None,
        .dpu = kHpeDpu,
    },
    {
        .vendor = Vendor::Lenovo,
        .ianaNumber = 19046,
        .namePrefix = "Lenovo",
        .displayName = "Lenovo",
        .redfishNames = {"Lenovo"},
        .oemPath = "Oem/Lenovo",
        .fixedHostUrl = nullptr,
        .noHostUrl = kNoUrl,
        .hostCredentials = HostCredentials::LenovoServiceAccount,
        .dpuCredentials = DpuCredentials::LenovoSessionToken,
        .dpuBmcAddress = DpuBmcAddress::FixedIpv4,
        .dpuFixedIpv4 = "192.168.11.9",
        .accountOemNoPasswordChange = true,
        .recreateAccountForNewPassword = false,
        .vusbCommand = VusbCommand::LanConfiguration,
        .vusbStateParameter = 0xC1,
        .vusbAddressQuery = {0x01, 0xCB},
        .vusbStateByOem = false,
        .bootstrapCommand = BootstrapCommand::None,
        .dpu = kLenovoDpu,
    },
    {
        .vendor = Vendor::Fujitsu,
        .ianaNumber = 10368,
        .namePrefix = "ts_fujitsu",
        .displayName = "Fujitsu",
        .redfishNames = {"Fujitsu"},
        .oemPath = "Oem/ts_fujitsu",
        .fixedHostUrl = nullptr,
        .noHostUrl = kNoUrl,
        .hostCredentials = HostCredentials::FujitsuServiceAccount,
        .dpuCredentials = DpuCredentials::FujitsuPlatformAccount,
        .dpuBmcAddress = DpuBmcAddress::FixedIpv4,
        .dpuFixedIpv4 = "169.254.1.9",
        .accountOemNoPasswordChange = false,
        .recreateAccountForNewPassword = true,
        .vusbCommand = VusbCommand::LanConfiguration,
        .vusbStateParameter = 0,
        .vusbAddressQuery = {0x07, 0x03},
        .vusbStateByOem = true,
        .bootstrapCommand = BootstrapCommand::FujitsuOem,
        .dpu = {},
    },
};

}  // namespace

const VendorProfile *profileByIana(uint32_t ianaNumber)
{
    // The four IANA numbers differ, so at most one row matches; for example, 19046 returns the
    // Lenovo row.
    for (const VendorProfile &profile : kProfiles) {
        if (profile.ianaNumber == ianaNumber) {
            return &profile;
        }
    }
    return nullptr;
}

const VendorProfile *profileByName(const char *vendorName)
{
    // A null name matches nothing, so it never reaches the string_view constructor.
    if (vendorName == nullptr) {
        return nullptr;
    }
    for (const VendorProfile &profile : kProfiles) {
        // The prefix match is case-sensitive, so "Dell Inc." gives Dell but "dell inc." gives
        // nullptr. "Hewlett Packard Enterprise" also gives nullptr here, because only
        // profileByRedfishName knows HPE's longer name.
        if (std::string_view(vendorName).starts_with(profile.namePrefix)) {
            return &profile;
        }
    }
    return nullptr;
}

const VendorProfile *profileByRedfishName(std::string_view text)
{
    // Each char is cast to unsigned char first, because std::tolower is undefined for negative
    // values other than EOF.
    const auto sameLetter = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    for (const VendorProfile &profile : kProfiles) {
        for (const std::string_view name : profile.redfishNames) {
            // Rows with one Redfish name leave the second array element empty. std::search with an
            // empty needle returns text.begin(), which would match every non-empty text, hence the
            // empty check. For example, "Hewlett Packard Enterprise" misses "HPE" but finds
            // "Hewlett Packard", giving the HPE row.
            if (!name.empty() &&
                std::search(text.begin(), text.end(), name.begin(), name.end(), sameLetter) != text.end()) {
                return &profile;
            }
        }
    }
    return nullptr;
}

const VendorProfile *currentProfile()
{
    // vendorSpec is read once into a local. No record gives nullptr, and so does a vendorId
    // missing from the table.
    const VendorSpec *spec = vendorSpec;
    return spec != nullptr ? profileByIana(spec->vendorId) : nullptr;
}

// These positions must follow the row order in kProfiles.
const VendorProfile &dellProfile() { return kProfiles[0]; }
const VendorProfile &hpeProfile() { return kProfiles[1]; }
const VendorProfile &lenovoProfile() { return kProfiles[2]; }
const VendorProfile &fujitsuProfile() { return kProfiles[3]; }

// This keeps all four accessors in range, though it cannot catch rows that were reordered.
static_assert(std::size(kProfiles) == 4);

}  // namespace quarn
