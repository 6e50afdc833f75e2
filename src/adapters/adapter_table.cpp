// SPDX-License-Identifier: Apache-2.0
// The exported initialisations: the shared flows run on each vendor's profile,
// the credential step each kind of credentials names, and the entry point
// each vendor's host initialisation is.
#include "adapters/adapters.h"
#include "core/log.h"

namespace quarn::vendor {

// Maps a kind of host credentials to its step; a value outside these four cases falls through to
// nullptr, which callers must check before calling.
CredentialStep hostCredentialStep(HostCredentials kind)
{
    switch (kind) {
    case HostCredentials::DellBootstrapAccount:
        return dellBootstrapAccount;
    case HostCredentials::HpeTpmRecord:
        return hpeTpmRecord;
    case HostCredentials::LenovoServiceAccount:
        return lenovoServiceAccount;
    case HostCredentials::FujitsuServiceAccount:
        return fujitsuServiceAccount;
    }
    return nullptr;
}

// The same mapping for DPU credentials, with the same nullptr result for any value outside the
// four cases.
CredentialStep dpuCredentialStep(DpuCredentials kind)
{
    switch (kind) {
    case DpuCredentials::DellOAuthToken:
        return dellOAuthToken;
    case DpuCredentials::HpeKeyCacheRecord:
        return hpeKeyCacheRecord;
    case DpuCredentials::LenovoSessionToken:
        return lenovoSessionToken;
    case DpuCredentials::FujitsuPlatformAccount:
        return fujitsuPlatformAccount;
    }
    return nullptr;
}

// The table hands out the internal functions rather than the exported wrappers, so running them
// does not go through QUARN_EXPORTED_CALL again.
HostInitialisation hostInitialisation(Vendor vendor)
{
    switch (vendor) {
    case Vendor::Dell:
        return initialiseDellHost;
    case Vendor::Hpe:
        return initialiseHpeHost;
    case Vendor::Lenovo:
        return initialiseLenovoHost;
    case Vendor::Fujitsu:
        return initialiseFujitsuHost;
    }
    return nullptr;
}

}  // namespace quarn::vendor

using quarn::vendor::initialiseDpu;
using quarn::vendor::initialiseHost;

// Each host vendor has a pair of functions: an internal one that runs the shared host flow on its
// profile, and an exported C entry point that marks the call and delegates to it.
QuarnStatus quarn::vendor::initialiseDellHost(void)
{
    return initialiseHost(quarn::dellProfile());
}

QuarnStatus Quarnlib_Init_x86_Dell(void)
{
    // Every exported entry point in this file runs QUARN_EXPORTED_CALL first, before any work.
    QUARN_EXPORTED_CALL();
    return quarn::vendor::initialiseDellHost();
}
QuarnStatus quarn::vendor::initialiseHpeHost(void)
{
    return initialiseHost(quarn::hpeProfile());
}

QuarnStatus Quarnlib_Init_x86_HPE(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::initialiseHpeHost();
}
QuarnStatus quarn::vendor::initialiseLenovoHost(void)
{
    return initialiseHost(quarn::lenovoProfile());
}

QuarnStatus Quarnlib_Init_x86_Lenovo(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::initialiseLenovoHost();
}
QuarnStatus quarn::vendor::initialiseFujitsuHost(void)
{
    return initialiseHost(quarn::fujitsuProfile());
}

QuarnStatus Quarnlib_Init_x86_Fujitsu(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::initialiseFujitsuHost();
}

// The DPU entry points have no internal counterpart and no lookup table; each one passes its
// profile straight to initialiseDpu.
QuarnStatus Quarnlib_Init_DPU_Dell(void)
{
    QUARN_EXPORTED_CALL();
    return initialiseDpu(quarn::dellProfile());
}
QuarnStatus Quarnlib_Init_DPU_HPE(void)
{
    QUARN_EXPORTED_CALL();
    return initialiseDpu(quarn::hpeProfile());
}
QuarnStatus Quarnlib_Init_DPU_Lenovo(void)
{
    QUARN_EXPORTED_CALL();
    return initialiseDpu(quarn::lenovoProfile());
}
QuarnStatus Quarnlib_Init_DPU_Fujitsu(void)
{
    QUARN_EXPORTED_CALL();
    return initialiseDpu(quarn::fujitsuProfile());
}
