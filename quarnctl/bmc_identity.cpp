// SPDX-License-Identifier: Apache-2.0
// Who the BMC is, for any Redfish service: ServiceRoot.Vendor is optional.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "commands.h"
#include "core/vendor_profile.h"
#include "output.h"

namespace quarnctl {
namespace {

struct FreeDeleter {
    void operator()(char *text) const { std::free(text); }
};
using HeapText = std::unique_ptr<char, FreeDeleter>;

std::string valueAt(const char *path)
{
    const HeapText value(Quarnlib_RedfishGetValueString(path));
    return value ? value.get() : "";
}

// As the library's name buffers keep a name.
std::string bounded(const char *name) { return std::string(name).substr(0, QUARN_NAME_SIZE - 1); }

// Without a vendor from the root, a manufacturer the BMC gives; then the id
// the library picks its DPU behaviour by.
void completeVendor(BmcIdentity &identity)
{
    for (const char *path : {"/Managers[0]/Manufacturer", "/Systems[0]/Manufacturer"}) {
        if (identity.vendor.empty()) {
            identity.vendor = valueAt(path);
        }
    }
    if (const quarn::VendorProfile *profile = quarn::profileByRedfishName(identity.vendor)) {
        identity.vendorId = profile->ianaNumber;
    }
}

// The resource at path, parsed; none when it cannot be read.
JsonPtr resourceAt(const char *path)
{
    const HeapText text(Quarnlib_RedfishGetPayloadString(path));
    return JsonPtr(text ? json_loads(text.get(), 0, nullptr) : nullptr);
}

// The first member of the resource's Oem object: the name the BMC's
// extensions go by; "" when it has none.
std::string oemName(json_t *resource)
{
    json_t *oem = json_object_get(resource, "Oem");
    void *first = json_is_object(oem) ? json_object_iter(oem) : nullptr;
    return first != nullptr ? bounded(json_object_iter_key(first)) : "";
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
    if (Quarnlib_RedfishBmcVendorNameGet(vendor) == 0) {
        identity.vendor = vendor;
    }
    completeVendor(identity);
    return 0;
}

QuarnStatus identifyBmcByRoot(BmcIdentity &identity)
{
    // One read of the root, which the library keeps for the calls that follow.
    const JsonPtr root = resourceAt("/");
    if (!root) {
        return QUARN_STATUS_FAILED;
    }
    if (const char *vendor = json_string_value(json_object_get(root.get(), "Vendor"))) {
        identity.vendor = bounded(vendor);
    }
    identity.oem = oemName(root.get());
    if (identity.oem.empty()) {
        const JsonPtr system = resourceAt("/Systems[0]");
        if (!system) {
            return QUARN_STATUS_FAILED;
        }
        identity.oem = oemName(system.get());
    }
    completeVendor(identity);
    return 0;
}

}  // namespace quarnctl
