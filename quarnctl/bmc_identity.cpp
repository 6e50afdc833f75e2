// SPDX-License-Identifier: Apache-2.0
// Who the BMC is, for any Redfish service: ServiceRoot.Vendor is optional.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "commands.h"

namespace quarnctl {
namespace {

// The library picks its DPU behaviour by vendor id.
struct KnownVendor {
    const char *word;  // as the vendor's own Redfish texts spell it
    uint32_t id;
};
constexpr KnownVendor kVendors[] = {{"Dell", 674},       {"HPE", 47196},     {"Hewlett Packard", 47196},
                                    {"Lenovo", 19046},   {"Fujitsu", 10368}};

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
    for (const KnownVendor &known : kVendors) {
        if (identity.vendorId == 0 && strcasestr(identity.vendor.c_str(), known.word) != nullptr) {
            identity.vendorId = known.id;
        }
    }
    return 0;
}

}  // namespace quarnctl
