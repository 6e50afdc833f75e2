// The four vendors side by side, and the exported initialisations that run
// the shared flows on their rows.
#include "vendor/adapters.h"

namespace quarn::vendor {

// Logged when the virtual USB NIC yields no URL (Dell's text has no status).
constexpr char kNoUrl[] = "Failed to get IP Address URL. Error: %s \n";

const VendorAdapter kDell{
    .ianaNumber = 674,
    .oemPath = "Oem/Dell/DPUConfig",
    .fixedHostUrl = nullptr,
    .noHostUrl = "failed to get BMC URL for Dell",
    .hostCredentials = dellBootstrapAccount,
    .dpuCredentials = dellOAuthToken,
};

const VendorAdapter kHpe{
    .ianaNumber = 47196,
    .oemPath = "Oem/Hpe",
    // The BMC's address on HPE's virtual USB network.
    .fixedHostUrl = "https://16.1.15.1",
    .noHostUrl = nullptr,
    .hostCredentials = hpeTpmRecord,
    .dpuCredentials = hpeKeyCacheRecord,
};

const VendorAdapter kLenovo{
    .ianaNumber = 19046,
    .oemPath = "Oem/Lenovo",
    .fixedHostUrl = nullptr,
    .noHostUrl = kNoUrl,
    .hostCredentials = lenovoServiceAccount,
    .dpuCredentials = lenovoSessionToken,
};

const VendorAdapter kFujitsu{
    .ianaNumber = 10368,
    .oemPath = "Oem/ts_fujitsu",
    .fixedHostUrl = nullptr,
    .noHostUrl = kNoUrl,
    .hostCredentials = fujitsuServiceAccount,
    .dpuCredentials = fujitsuPlatformAccount,
};

}  // namespace quarn::vendor

using namespace quarn::vendor;

QuarnStatus Quarnlib_Init_x86_Dell(void) { return initialiseHost(kDell); }
QuarnStatus Quarnlib_Init_x86_HPE(void) { return initialiseHost(kHpe); }
QuarnStatus Quarnlib_Init_x86_Lenovo(void) { return initialiseHost(kLenovo); }
QuarnStatus Quarnlib_Init_x86_Fujitsu(void) { return initialiseHost(kFujitsu); }

QuarnStatus Quarnlib_Init_DPU_Dell(void) { return initialiseDpu(kDell); }
QuarnStatus Quarnlib_Init_DPU_HPE(void) { return initialiseDpu(kHpe); }
QuarnStatus Quarnlib_Init_DPU_Lenovo(void) { return initialiseDpu(kLenovo); }
QuarnStatus Quarnlib_Init_DPU_Fujitsu(void) { return initialiseDpu(kFujitsu); }
