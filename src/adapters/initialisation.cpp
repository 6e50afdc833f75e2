// SPDX-License-Identifier: Apache-2.0
// The host and DPU initialisations, written once for every vendor's row.
#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "adapters/adapters.h"
#include "adapters/bmc_certificate_pin.h"

namespace quarn::vendor {
namespace {

constexpr size_t kHostUrlSize = 72;

VendorSpec *record()
{
    if (vendorSpec == nullptr) {
        QUARN_LOG("No VendorSpec record to initialise\n");
    }
    return vendorSpec;
}

QuarnStatus runCredentialStep(ProvisionalFields &fields, CredentialStep step)
{
    const QuarnStatus status = step(fields);
    if (status == status::kSuccess) {
        fields.keep();
    }
    return status;
}

}  // namespace

// vendorId is already set: the host dispatch chose this profile by it.
QuarnStatus initialiseHost(const VendorProfile &profile)
{
    VendorSpec *spec = record();
    if (spec == nullptr) {
        return status::kInvalidInput;
    }
    char url[kHostUrlSize] = {};
    if (profile.fixedHostUrl != nullptr) {
        copyBounded(url, sizeof url, profile.fixedHostUrl);
    } else if (const QuarnStatus status = hostBmcServerUrl(url); status != status::kSuccess) {
        QUARN_LOG(profile.noHostUrl, status::text(status));
        return status;
    }
    // Pinned before any credential goes to it. A BMC that hands out its
    // fingerprint only while bootstrapping is on is asked again by the step
    // that switches it on, and once more afterwards.
    pinBmcCertificate(url, PinAttempt::Early);
    ProvisionalFields fields(*spec);
    fields.set(&VendorSpec::serverUrl, url);
    fields.set(&VendorSpec::oemPath, profile.oemPath);
    const QuarnStatus status = runCredentialStep(fields, hostCredentialStep(profile.hostCredentials));
    if (status == status::kSuccess && !bmcCertificatePinned(url)) {
        pinBmcCertificate(url, PinAttempt::Final);
    }
    return status;
}

// serverUrl is the caller's; the vendor is known from the profile.
QuarnStatus initialiseDpu(const VendorProfile &profile)
{
    VendorSpec *spec = record();
    if (spec == nullptr) {
        return status::kInvalidInput;
    }
    spec->vendorId = profile.ianaNumber;
    ProvisionalFields fields(*spec);
    fields.set(&VendorSpec::oemPath, profile.oemPath);
    return runCredentialStep(fields, dpuCredentialStep(profile.dpuCredentials));
}

}  // namespace quarn::vendor
