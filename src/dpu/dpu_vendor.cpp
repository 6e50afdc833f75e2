#include "dpu/dpu_vendor.h"

#include "ipmi/vendor_id.h"
#include "zezodovo.h"

namespace quarn::dpu {
namespace {

using quarn::ipmi::kVendorDell;
using quarn::ipmi::kVendorFujitsu;
using quarn::ipmi::kVendorHpe;
using quarn::ipmi::kVendorLenovo;

constexpr VendorRules kGeneric = {
    .vendorId = 0,
    .dellInventory = false,
    .capabilitiesMember = "SystemCapabilities",
    .secureBootReadable = true,
    .bootProgressReadable = true,
    .shutdownWithoutTask = false,
    .dellTaskReader = false,
    .dpuConfig = false,
};

constexpr VendorRules withVendor(VendorRules rules, uint32_t vendorId)
{
    rules.vendorId = vendorId;
    return rules;
}

constexpr VendorRules dell()
{
    VendorRules rules = withVendor(kGeneric, kVendorDell);
    rules.dellInventory = true;
    rules.capabilitiesMember = "Capabilities";
    rules.bootProgressReadable = false;
    rules.dellTaskReader = true;
    rules.dpuConfig = true;
    return rules;
}

constexpr VendorRules hpe()
{
    VendorRules rules = withVendor(kGeneric, kVendorHpe);
    rules.capabilitiesMember = "EnabledSystemCapabilities";
    rules.secureBootReadable = false;
    rules.shutdownWithoutTask = true;
    return rules;
}

constexpr VendorRules lenovo()
{
    VendorRules rules = withVendor(kGeneric, kVendorLenovo);
    rules.shutdownWithoutTask = true;
    return rules;
}

constexpr VendorRules kRules[] = {dell(), hpe(), lenovo(), withVendor(kGeneric, kVendorFujitsu)};

}  // namespace

const VendorRules &currentVendor()
{
    const VendorSpec *spec = vendorSpec;
    const uint32_t vendorId = spec != nullptr ? spec->vendorId : 0;
    for (const VendorRules &rules : kRules) {
        if (rules.vendorId == vendorId) {
            return rules;
        }
    }
    return kGeneric;
}

}  // namespace quarn::dpu
