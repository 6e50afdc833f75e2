// SPDX-License-Identifier: Apache-2.0
// Single accounts on the BMC: add, re-key, delete, and make one exist with a
// given password. Requests run with vendorSpec's current credentials.
#include <string>

#include "core/log.h"
#include "core/secrets.h"
#include "core/status_codes.h"
#include "core/vendor_profile.h"
#include "cred/accounts_bodies.h"
#include "redfish/exchange_detail.h"
#include "redfish/member_path.h"
#include "redfish/write_stages.h"
#include "zezodovo.h"

namespace {

constexpr char kAccountsPath[] = "/AccountService/Accounts";

bool currentVendorHas(bool quarn::VendorProfile::*rule)
{
    const quarn::VendorProfile *profile = quarn::currentProfile();
    return profile != nullptr && profile->*rule;
}

}  // namespace

QuarnStatus Quarnlib_BMCAddAccount(const char *userName, const char *password)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    auto body = quarn::accounts::accountCreationBody(
        userName, password, currentVendorHas(&quarn::VendorProfile::accountOemNoPasswordChange));
    const QuarnStatus status = body ? Quarnlib_RedfishPostAsync(kAccountsPath, body->c_str(), nullptr)
                                    : quarn::status::kPostSendFailed;
    if (body) {
        quarn::wipe(*body);
    }
    if (status != quarn::status::kSuccess) {
        QUARN_LOG_WATCHED(watch, "Failed to POST Permanent Account Creation Task. Error: %s",
                          quarn::status::text(status));
    }
    return status;
}

QuarnStatus Quarnlib_BMCUpdateAccount(const char *accountId, const char *password)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    const auto path = quarn::redfish_path::account(accountId);
    const QuarnStatus status = quarn::redfish_write::patchProperty(path, "Password", password);
    if (status != quarn::status::kSuccess) {
        QUARN_LOG_WATCHED(watch, "Failed to PATCH update password at %s. Error: %s", path.text().c_str(),
                          quarn::status::text(status));
    }
    return status;
}

QuarnStatus Quarnlib_BMCDeleteAccount(const char *userName)
{
    char accountId[QUARN_NAME_SIZE] = {};
    QuarnStatus status = Quarnlib_RedfishBmcGetAccountId(userName, accountId);
    if (status == quarn::status::kAccountNotPresent) {
        QUARN_LOG("Failed to GET Account Id, account does not exist: %s \n", userName != nullptr ? userName : "");
        return status;
    }
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to GET Account Id. Error: %s", quarn::status::text(status));
        return status;
    }
    const auto path = quarn::redfish_path::account(accountId);
    const quarn::redfish_exchange::ExchangeWatch watch;
    status = quarn::redfish_write::sendForTaskId(quarn::redfish_write::kDelete, path, nullptr, nullptr);
    if (status != quarn::status::kSuccess) {
        QUARN_LOG_WATCHED(watch, "Failed to DELETE account with id: %s. Error: %s", path.text().c_str(),
                          quarn::status::text(status));
    }
    return status;
}

QuarnStatus Quarnlib_BMCCreatePermAccount(const char *userName, const char *password)
{
    const char *shownName = userName != nullptr ? userName : "";
    char accountId[QUARN_NAME_SIZE] = {};
    const QuarnStatus lookup = Quarnlib_RedfishBmcGetAccountId(userName, accountId);
    if (lookup != quarn::status::kSuccess && lookup != quarn::status::kAccountNotPresent) {
        QUARN_LOG("Failed to GET Account Id. Error: %s", quarn::status::text(lookup));
        return lookup;
    }
    // Fujitsu BMCs do not take a new password for an existing account: it is made anew.
    if (lookup == quarn::status::kSuccess && !currentVendorHas(&quarn::VendorProfile::recreateAccountForNewPassword)) {
        const QuarnStatus status = Quarnlib_BMCUpdateAccount(accountId, password);
        if (status != quarn::status::kSuccess) {
            QUARN_LOG("Failed to update password for user: %s. Error: %s", shownName, quarn::status::text(status));
        }
        return status;
    }
    if (lookup == quarn::status::kSuccess) {
        if (const QuarnStatus status = Quarnlib_BMCDeleteAccount(userName); status != quarn::status::kSuccess) {
            QUARN_LOG("Failed to delete account: %s \n", shownName);
            return status;
        }
    }
    const QuarnStatus status = Quarnlib_BMCAddAccount(userName, password);
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to add account for user: %s. Error: %s", shownName, quarn::status::text(status));
    }
    return status;
}
