// SPDX-License-Identifier: Apache-2.0
// What differs between the vendors' initialisations: one row per vendor, and
// a small function where the way credentials are obtained truly differs.
#pragma once

#include <cstdint>

#include "adapters/provisional_fields.h"
#include "adapters/retry.h"
#include "core/secrets.h"
#include "core/vendor_profile.h"
#include "ipmi/bootstrap.h"
#include "zezodovo.h"

namespace quarn::vendor {

// Fills the record's credentials (the URL and OEM path are already set).
// Fields written through `fields` are cleared again on failure.
using CredentialStep = QuarnStatus (*)(ProvisionalFields &fields);

// The step each kind of credentials names.
CredentialStep hostCredentialStep(HostCredentials kind);
CredentialStep dpuCredentialStep(DpuCredentials kind);

// The vendor's exported host initialisation, which the lifecycle runs.
using HostInitialisation = QuarnStatus (*)(void);
HostInitialisation hostInitialisation(Vendor vendor);

// The shared flows around a profile.
QuarnStatus initialiseHost(const VendorProfile &profile);
QuarnStatus initialiseDpu(const VendorProfile &profile);

// ---- Steps shared by several vendors -----------------------------------------

// Stores the account in the record and asks the BMC whether it accepts it.
bool useAccount(ProvisionalFields &fields, const char *userName, const char *password);

// The library's own service account (Lenovo, Fujitsu): 12 when it cannot be set up.
QuarnStatus useServiceAccount();

// The DPU's BMC account as the platform provisions it.
struct PlatformAccount {
    SecretBuffer<64> sharedSecret;  // Base64, the password
    char serialNumber[65] = {};     // the user name
};

struct PlatformAccountMessages {
    const char *noSharedSecret;  // with the status text
    const char *noSerialNumber;  // with the status text
};

// What Lenovo and Fujitsu log (Dell words them slightly differently).
inline constexpr PlatformAccountMessages kPlatformAccountMessages{
    "Failed to get UEFI shared secret:%s \n",
    "Failed to get serial number ret: %s \n",
};

QuarnStatus readPlatformAccount(PlatformAccount &account, const PlatformAccountMessages &messages);

// Credential bootstrapping over IPMI, the vendor's own state commands.
struct BootstrapSwitch {
    QuarnStatus (*get)(uint8_t *state);
    QuarnStatus (*set)(int32_t state);
};

inline constexpr BootstrapSwitch kDellBootstrap{ipmi::dellBootstrapStateGet,
                                                ipmi::dellBootstrapStateSet};
inline constexpr BootstrapSwitch kFujitsuBootstrap{ipmi::fujitsuBootstrapStateGet,
                                                   ipmi::fujitsuBootstrapStateSet};

// Reads the state and switches bootstrapping on when it is off.
QuarnStatus switchOnBootstrapping(const BootstrapSwitch &bootstrap);

// Dell and Lenovo DPUs: obtaining a token and having it accepted.
inline constexpr RetryPlan kDpuTokenPlan{12, std::chrono::seconds(5),
                                         "Getting Secret or Token Validation failed. Retrying:%d \n",
                                         "Failed with max retry %d. \n"};

// ---- The vendors' own credential steps ------------------------------------------

QuarnStatus dellBootstrapAccount(ProvisionalFields &fields);
QuarnStatus dellOAuthToken(ProvisionalFields &fields);
QuarnStatus hpeTpmRecord(ProvisionalFields &fields);
QuarnStatus hpeKeyCacheRecord(ProvisionalFields &fields);
QuarnStatus lenovoServiceAccount(ProvisionalFields &fields);
QuarnStatus lenovoSessionToken(ProvisionalFields &fields);
QuarnStatus fujitsuServiceAccount(ProvisionalFields &fields);
QuarnStatus fujitsuPlatformAccount(ProvisionalFields &fields);

// ---- What the vendors' exported functions do ------------------------------------

QuarnStatus initialiseDellHost();
QuarnStatus initialiseHpeHost();
QuarnStatus initialiseLenovoHost();
QuarnStatus initialiseFujitsuHost();

// The host's BMC URL from the virtual USB NIC's address.
QuarnStatus hostBmcServerUrl(char *serverUrl);
// The DPU's BMC URL from an address, and where the DPU reads that address.
QuarnStatus serverUrlFromIpv4(char *serverUrl, const char *ipv4Address);
QuarnStatus dellBmcIpv6Address(char *ipv6Address);
QuarnStatus dellServerUrlFromIpv6(char *serverUrl, const char *ipv6Address);
QuarnStatus hpeBmcIpv6Address(char *ipv6Address);
QuarnStatus hpeServerUrlFromIpv6(char *serverUrl, const char *ipv6Address);

// Dell: the IPMI bootstrap account, asked for again while bootstrapping is off.
QuarnStatus dellGenerateCredentials(char *userName, char *password);
// Dell DPU: the OAuth token for the platform account.
QuarnStatus dellOAuthTokenGen(const char *clientSecret, const char *clientId, char *token);
// Lenovo DPU: a Redfish session for the platform account.
QuarnStatus sessionToken(const char *password, const char *userName, char *sessionId, char *token);

}  // namespace quarn::vendor
