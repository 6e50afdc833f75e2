#include "core/vendor_profile.h"

#include <iterator>

namespace quarn {
namespace {

// Logged when the virtual USB NIC yields no URL (Dell's text has no status).
constexpr char kNoUrl[] = "Failed to get IP Address URL. Error: %s \n";

constexpr DpuRules kDellDpu{
    .dellInventory = true,
    .capabilitiesMember = "Capabilities",
    .secureBootReadable = true,
    .bootProgressReadable = false,
    .shutdownWithoutTask = false,
    .dellTaskReader = true,
    .dpuConfig = true,
};

constexpr DpuRules kHpeDpu{
    .capabilitiesMember = "EnabledSystemCapabilities",
    .secureBootReadable = false,
    .shutdownWithoutTask = true,
};

constexpr DpuRules kLenovoDpu{.shutdownWithoutTask = true};

const VendorProfile kProfiles[] = {
    {
        .ianaNumber = 674,
        .namePrefix = "Dell",
        .oemPath = "Oem/Dell/DPUConfig",
        .hostInitialisation = Quarnlib_Init_x86_Dell,
        .fixedHostUrl = nullptr,
        .noHostUrl = "failed to get BMC URL for Dell",
        .hostCredentials = HostCredentials::DellBootstrapAccount,
        .dpuCredentials = DpuCredentials::DellOAuthToken,
        .dpuFixedIpv4 = nullptr,
        .readBmcIpv6 = Quarnlib_DpuGetBmcIPv6AddrDell,
        .urlFromIpv6 = Quarnlib_DpuGetServerUrlFromIPv6Dell,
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
        .ianaNumber = 47196,
        .namePrefix = "HPE",
        .oemPath = "Oem/Hpe",
        .hostInitialisation = Quarnlib_Init_x86_HPE,
        // The BMC's address on HPE's virtual USB network.
        .fixedHostUrl = "https://16.1.15.1",
        .noHostUrl = nullptr,
        .hostCredentials = HostCredentials::HpeTpmRecord,
        .dpuCredentials = DpuCredentials::HpeKeyCacheRecord,
        .dpuFixedIpv4 = nullptr,
        .readBmcIpv6 = Quarnlib_DpuGetBmcIPv6AddrHpe,
        .urlFromIpv6 = Quarnlib_DpuGetServerUrlFromIPv6Hpe,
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
        .ianaNumber = 19046,
        .namePrefix = "Lenovo",
        .oemPath = "Oem/Lenovo",
        .hostInitialisation = Quarnlib_Init_x86_Lenovo,
        .fixedHostUrl = nullptr,
        .noHostUrl = kNoUrl,
        .hostCredentials = HostCredentials::LenovoServiceAccount,
        .dpuCredentials = DpuCredentials::LenovoSessionToken,
        .dpuFixedIpv4 = "192.168.11.9",
        .readBmcIpv6 = nullptr,
        .urlFromIpv6 = nullptr,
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
        .ianaNumber = 10368,
        .namePrefix = "ts_fujitsu",
        .oemPath = "Oem/ts_fujitsu",
        .hostInitialisation = Quarnlib_Init_x86_Fujitsu,
        .fixedHostUrl = nullptr,
        .noHostUrl = kNoUrl,
        .hostCredentials = HostCredentials::FujitsuServiceAccount,
        .dpuCredentials = DpuCredentials::FujitsuPlatformAccount,
        .dpuFixedIpv4 = "169.254.1.9",
        .readBmcIpv6 = nullptr,
        .urlFromIpv6 = nullptr,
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
    for (const VendorProfile &profile : kProfiles) {
        if (profile.ianaNumber == ianaNumber) {
            return &profile;
        }
    }
    return nullptr;
}

const VendorProfile *profileByName(const char *vendorName)
{
    if (vendorName == nullptr) {
        return nullptr;
    }
    for (const VendorProfile &profile : kProfiles) {
        if (std::string_view(vendorName).starts_with(profile.namePrefix)) {
            return &profile;
        }
    }
    return nullptr;
}

const VendorProfile *currentProfile()
{
    const VendorSpec *spec = vendorSpec;
    return spec != nullptr ? profileByIana(spec->vendorId) : nullptr;
}

const VendorProfile &dellProfile() { return kProfiles[0]; }
const VendorProfile &hpeProfile() { return kProfiles[1]; }
const VendorProfile &lenovoProfile() { return kProfiles[2]; }
const VendorProfile &fujitsuProfile() { return kProfiles[3]; }

static_assert(std::size(kProfiles) == 4);

}  // namespace quarn
