// SPDX-License-Identifier: Apache-2.0
// Who the BMC is, for any Redfish service: ServiceRoot.Vendor is optional.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "commands.h"
#include "core/vendor_profile.h"

namespace quarnctl {
namespace {

struct FreeDeleter {
    void operator()(char *text) const { std::free(text); }
};

std::string valueAt(const char *path)
{
    const std::unique_ptr<char, FreeDeleter> value(Quarnlib_RedfishGetValueString(path));
    return value ? value.get() : "";
}

}  // namespace

QuarnStatus identifyBmc(BmcIdentity &identity)
{
    char oem[QUARN_NAME_SIZE] = {};
    // Also the proof that the service answers at all.
    if (const QuarnStatus status = Quarnlib_RedfishBmcOemNameGet(oem); status != 0) {
        return status;
    }
    identity.oem = oem;
    char vendor[QUARN_NAME_SIZE] = {};
    if (Quarnlib_RedfishBmcVendorNameGet(vendor) == 0 && vendor[0] != '\0') {
        identity.vendor = vendor;
    }
    for (const char *path : {"/Managers[0]/Manufacturer", "/Systems[0]/Manufacturer"}) {
        if (identity.vendor.empty()) {
            identity.vendor = valueAt(path);
        }
    }
    // The library picks its DPU behaviour by vendor id.
    if (const quarn::VendorProfile *profile = quarn::profileByRedfishName(identity.vendor)) {
        identity.vendorId = profile->ianaNumber;
    }
    return 0;
}

}  // namespace quarnctl
