// SPDX-License-Identifier: Apache-2.0
// The host-side lifecycle: Quarnlib_Init and Quarnlib_Cleanup count their
// holders in this process (initCount) and on the whole host (the lock file);
// only the first holder of a process sets the library up, only the last one
// tears it down.
#include <cstdlib>
#include <mutex>

#include "core/log.h"
#include "core/secrets.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "adapters/adapters.h"
#include "core/vendor_profile.h"
#include "ipmi/bootstrap.h"
#include "ipmi/vendor_id.h"
#include "lifecycle/holder_records.h"
#include "lifecycle/lifecycle.h"
#include "redfish/exchange_detail.h"
#include "redfish/reads.h"
#include "redfish/writes.h"
#include "adapters/bmc_certificate_pin.h"
#include "kovsys.h"
#include "zezodovo.h"

namespace {

// The host-wide count as last read from the lock file.
uint8_t holderCount = 0;
// Holders in this process; guarded by initMutex alone, and never below 0.
int32_t initCount = 0;
std::mutex initMutex;

// Releases the record and every string still in it.
void releaseVendorSpec()
{
    if (vendorSpec == nullptr) {
        return;
    }
    char **strings[] = {&vendorSpec->serverUrl, &vendorSpec->oemPath,    &vendorSpec->userName,
                        &vendorSpec->password,  &vendorSpec->token,      &vendorSpec->vendorName,
                        &vendorSpec->oemName,   &vendorSpec->sessionId};
    for (char **field : strings) {
        quarn::releaseOwned(*field);
    }
    std::free(vendorSpec);
    vendorSpec = nullptr;
}

// Taken off this process's record first: kovcli runs to its end even when
// this process dies meanwhile, so nobody else removes the client again.
void removeFirewallClient()
{
    quarn::lifecycle::holders::recordFirewallClient(-1);
    if (const QuarnStatus status = quarn::lifecycle::removeFirewallHttpClient(); status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to decrease HTTP ruleset client count, status %s", quarn::status::text(status));
    }
}

// Takes back this holder's counts after a failed first initialisation.
QuarnStatus undoInit(QuarnStatus status, bool firewallClientAdded)
{
    quarn::vendor::forgetBmcCertificate();
    releaseVendorSpec();
    if (firewallClientAdded) {
        removeFirewallClient();
    }
    {
        const std::lock_guard<std::mutex> guard(initMutex);
        --initCount;
    }
    quarn::lifecycle::holderCountDec();
    return status;
}

// Ends the Redfish session the record's token belongs to; its deletion's status.
QuarnStatus endSession()
{
    QuarnStatus status = quarn::status::kSuccess;
    if (vendorSpec->sessionId != nullptr && vendorSpec->tokenType == quarn::kSessionTokenType) {
        // The deletion authenticates with user name and password, not the token it ends.
        quarn::releaseOwned(vendorSpec->token);
        const quarn::redfish_write::Completion deleted = quarn::redfish_collection::deleteSession(vendorSpec->sessionId);
        status = deleted.status;
        if (status != quarn::status::kSuccess) {
            QUARN_LOG_DETAIL(deleted.exchange.failureDetail(), "Failed to delete session %s\n", vendorSpec->sessionId);
        }
    }
    quarn::releaseOwned(vendorSpec->sessionId);
    return status;
}

}  // namespace

namespace quarn::lifecycle {

int32_t initCountForTesting()
{
    const std::lock_guard<std::mutex> guard(initMutex);
    return initCount;
}

}  // namespace quarn::lifecycle

QuarnStatus quarn::lifecycle::initialiseX86Host(void)
{
    if (vendorSpec == nullptr) {
        QUARN_LOG("VendorSpec is not allocated \n");
        return quarn::status::kFailed;
    }
    if (const QuarnStatus status = quarn::ipmi::readVendorId(&vendorSpec->vendorId);
        status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to get IPMI Vendor ID Error: %s \n", quarn::status::text(status));
        return status;
    }
    const quarn::VendorProfile *vendor = quarn::profileByIana(vendorSpec->vendorId);
    if (vendor == nullptr) {
        QUARN_LOG("Unknown vendor ID %d.\n", static_cast<int>(vendorSpec->vendorId));
        return quarn::status::kNotSupported;
    }
    const quarn::vendor::HostInitialisation initialiseHost = quarn::vendor::hostInitialisation(vendor->vendor);
    if (const QuarnStatus status = initialiseHost(); status != quarn::status::kSuccess) {
        QUARN_LOG("vendor-specific initializaiton of QUARN failed");
        return status;
    }
    // The vendor name is informational: a BMC that does not give it is no failure.
    char vendorName[QUARN_NAME_SIZE] = {};
    if (quarn::bmcVendorName(vendorName) == quarn::status::kSuccess) {
        quarn::replaceOwned(vendorSpec->vendorName, vendorName);
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_Init_x86(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::lifecycle::initialiseX86Host();
}

QuarnStatus Quarnlib_Init(void)
{
    QUARN_EXPORTED_CALL();
    Kovsys_FeatureStateInit();
    if (const QuarnStatus status = quarn::lifecycle::holderCountRead(&holderCount); status != quarn::status::kSuccess) {
        QUARN_LOG("failed to read Quarnlib_HolderCount!");
        return status;
    }
    // A count that was not raised would let another process's clean-up take
    // the last holder's work away from under this one.
    if (const QuarnStatus status = quarn::lifecycle::holderCountInc(); status != quarn::status::kSuccess) {
        QUARN_LOG("failed to raise Quarnlib_HolderCount!");
        return status;
    }
    quarn::lifecycle::removeDeadFirewallClients();
    {
        const std::lock_guard<std::mutex> guard(initMutex);
        if (initCount++ > 0) {
            return quarn::status::kSuccess;
        }
    }
    // Recorded before kovcli runs: should this process die meanwhile, its
    // child may still register the client, and whoever finds the record
    // removes it.
    quarn::lifecycle::holders::recordFirewallClient(+1);
    if (const QuarnStatus status = quarn::lifecycle::addFirewallHttpClient(); status != quarn::status::kSuccess) {
        quarn::lifecycle::holders::recordFirewallClient(-1);
        QUARN_LOG("Failed to increase HTTP ruleset client count, status %s", quarn::status::text(status));
        return undoInit(status, false);
    }
    vendorSpec = static_cast<VendorSpec *>(std::calloc(1, sizeof(VendorSpec)));
    if (vendorSpec == nullptr) {
        QUARN_LOG("Failed to allocate memory for VendorSpec \n");
        return undoInit(quarn::status::kNoMemory, true);
    }
    if (const QuarnStatus status = quarn::lifecycle::initialiseX86Host(); status != quarn::status::kSuccess) {
        QUARN_LOG("QUARN initialization failed!");
        return undoInit(status, true);
    }
    char oemName[QUARN_NAME_SIZE] = {};
    if (const QuarnStatus status = quarn::bmcOemName(oemName); status != quarn::status::kSuccess) {
        QUARN_LOG("QUARN Init failed to get Redfish Oem object!");
        return undoInit(status, true);
    }
    quarn::replaceOwned(vendorSpec->oemName, oemName);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_Cleanup(void)
{
    QUARN_EXPORTED_CALL();
    // Whether this is the last holder on the host is decided on a count that
    // was just lowered and read, never on an older one.
    bool countKnown = true;
    if (quarn::lifecycle::holderCountDec() != quarn::status::kSuccess) {
        QUARN_LOG("failed to lower Quarnlib_HolderCount!");
        countKnown = false;
    }
    if (quarn::lifecycle::holderCountRead(&holderCount) != quarn::status::kSuccess) {
        QUARN_LOG("failed to read Quarnlib_HolderCount!");
        countKnown = false;
    }
    quarn::lifecycle::removeDeadFirewallClients();
    const QuarnStatus countStatus = countKnown ? quarn::status::kSuccess : quarn::status::kFailed;
    {
        const std::lock_guard<std::mutex> guard(initMutex);
        // A clean-up without a matching initialisation has nothing of this
        // process to undo: a second tear-down would remove the firewall client
        // twice and make the next two initialisations both set up.
        if (initCount == 0) {
            return countStatus;
        }
        if (--initCount > 0) {
            return countStatus;
        }
    }
    QuarnStatus status = quarn::status::kSuccess;
    if (vendorSpec != nullptr) {
        status = endSession();
        releaseVendorSpec();
    }
    quarn::vendor::forgetBmcCertificate();
    // The last holder on the host takes back what a Dell BMC was allowed. With
    // the count unknown, switching it off could pull the bootstrap account
    // from under a holder that is still alive.
    if (!countKnown) {
        QUARN_LOG("Quarnlib_Cleanup: holder count unknown, IPMI Bootstrap account creation left as it is \n");
    } else if (holderCount == 0) {
        const QuarnStatus disabled = quarn::ipmi::dellBootstrapStateSet(0);
        if (disabled != quarn::status::kSuccess && disabled != quarn::status::kNotSupported) {
            QUARN_LOG("Quarnlib_Cleanup: Failed to Disable IPMI Bootstrap  account creation \n");
        }
    }
    removeFirewallClient();
    return status != quarn::status::kSuccess ? status : countStatus;
}
