// SPDX-License-Identifier: Apache-2.0
// Single accounts on the BMC: add, re-key, delete, and make one exist with a
// given password; and the switch of credential bootstrapping. Requests run
// with vendorSpec's current credentials.
#include <cstring>
#include <optional>
#include <string>

#include "core/json_body.h"
#include "core/log.h"
#include "core/secrets.h"
#include "core/status_codes.h"
#include "core/vendor_profile.h"
#include "cred/accounts.h"
#include "redfish/exchange_detail.h"
#include "redfish/members.h"
#include "redfish/reads.h"
#include "redfish/writes.h"
#include "zezodovo.h"

// The JSON bodies of the account requests. Built with Jansson, so a user name
// or password stays one JSON string value whatever characters it holds.
// None when a text is not valid UTF-8 (JSON cannot carry it) or memory runs out.
namespace quarn::accounts {
namespace {
constexpr char kRole[] = "Administrator";
}  // namespace

// Either text being null gives no body at all.
std::optional<std::string> accountCreationBody(const char *userName, const char *password, bool lenovo)
{
    if (userName == nullptr || password == nullptr) {
        return std::nullopt;
    }
    // "s" refuses texts that are not UTF-8, so nothing is sent half-built.
    JsonRef body = JsonRef::adopt(
        json_pack("{s:b, s:s, s:s, s:s}", "Enabled", 1, "RoleId", kRole, "UserName", userName, "Password", password));
    // For Lenovo, Oem.Lenovo.NoPasswordChangeInterval is added. json_object_set_new takes the new
    // value's reference even when it fails, and it also fails when the inner json_pack returned
    // NULL. A failed outer pack leaves body empty, and it goes straight to renderJsonBody.
    if (body && lenovo &&
        json_object_set_new(body.get(), "Oem", json_pack("{s:{s:b}}", "Lenovo", "NoPasswordChangeInterval", 1)) !=
            0) {
        return std::nullopt;
    }
    return renderJsonBody(body);
}

std::optional<std::string> credentialBootstrappingBody(bool enable)
{
    // The "b" format reads an int from the varargs, which is why the bool is converted to 1 or 0.
    return renderJsonBody(JsonRef::adopt(json_pack("{s:{s:b}}", "CredentialBootstrapping", "Enabled", enable ? 1 : 0)));
}

}  // namespace quarn::accounts

namespace {

constexpr char kAccountsPath[] = "/AccountService/Accounts";

// Takes a pointer to one bool rule of the profile. With no record, or a vendor missing from the
// table, the answer is false.
bool currentVendorHas(bool quarn::VendorProfile::*rule)
{
    const quarn::VendorProfile *profile = quarn::currentProfile();
    return profile != nullptr && profile->*rule;
}

}  // namespace

QuarnStatus quarn::accounts::addAccount(const char *userName, const char *password)
{
    auto body = quarn::accounts::accountCreationBody(
        userName, password, currentVendorHas(&quarn::VendorProfile::accountOemNoPasswordChange));
    quarn::redfish_write::Completion posted;
    // This default is what a body that could not be built reports, and in that case nothing is
    // sent.
    posted.status = quarn::status::kPostSendFailed;
    if (body) {
        posted = quarn::redfish_write::send(quarn::redfish_write::kPost, kAccountsPath, body->c_str());
        // The body holds the password in plain text, so it is overwritten as soon as the POST
        // returns.
        quarn::wipe(*body);
    }
    if (posted.status != quarn::status::kSuccess) {
        QUARN_LOG_DETAIL(posted.exchange.failureDetail(), "Failed to POST Permanent Account Creation Task. Error: %s",
                         quarn::status::text(posted.status));
    }
    return posted.status;
}

// All four Quarnlib_BMC* wrappers in this file mark the call for logging and forward; the internal
// functions call one another directly.
QuarnStatus Quarnlib_BMCAddAccount(const char *userName, const char *password)
{
    QUARN_EXPORTED_CALL();
    return quarn::accounts::addAccount(userName, password);
}

QuarnStatus quarn::accounts::updateAccount(const char *accountId, const char *password)
{
    // accountId is the BMC's account id, not the user name; deleteAccount resolves a name to the
    // id first.
    const auto path = quarn::redfish_path::account(accountId);
    const quarn::redfish_write::Completion patched = quarn::redfish_write::patchProperty(path, "Password", password);
    if (patched.status != quarn::status::kSuccess) {
        QUARN_LOG_DETAIL(patched.exchange.failureDetail(), "Failed to PATCH update password at %s. Error: %s",
                         path.text().c_str(), quarn::status::text(patched.status));
    }
    return patched.status;
}

QuarnStatus Quarnlib_BMCUpdateAccount(const char *accountId, const char *password)
{
    QUARN_EXPORTED_CALL();
    return quarn::accounts::updateAccount(accountId, password);
}

QuarnStatus quarn::accounts::deleteAccount(const char *userName)
{
    // findAccountId writes the id into this QUARN_NAME_SIZE buffer. An absent account is logged
    // apart from a failed lookup, and a null name is logged as "".
    char accountId[QUARN_NAME_SIZE] = {};
    QuarnStatus status = quarn::findAccountId(userName, accountId);
    if (status == quarn::status::kAccountNotPresent) {
        QUARN_LOG("Failed to GET Account Id, account does not exist: %s \n", userName != nullptr ? userName : "");
        return status;
    }
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to GET Account Id. Error: %s", quarn::status::text(status));
        return status;
    }
    const auto path = quarn::redfish_path::account(accountId);
    const quarn::redfish_write::Completion deleted =
        quarn::redfish_write::send(quarn::redfish_write::kDelete, path, nullptr);
    if (deleted.status != quarn::status::kSuccess) {
        QUARN_LOG_DETAIL(deleted.exchange.failureDetail(), "Failed to DELETE account with id: %s. Error: %s",
                         path.text().c_str(), quarn::status::text(deleted.status));
    }
    return deleted.status;
}

QuarnStatus Quarnlib_BMCDeleteAccount(const char *userName)
{
    QUARN_EXPORTED_CALL();
    return quarn::accounts::deleteAccount(userName);
}

QuarnStatus quarn::accounts::createPermanentAccount(const char *userName, const char *password)
{
    const char *shownName = userName != nullptr ? userName : "";
    char accountId[QUARN_NAME_SIZE] = {};
    const QuarnStatus lookup = quarn::findAccountId(userName, accountId);
    // A lookup that failed outright stops here. An absent account falls through, to be added.
    if (lookup != quarn::status::kSuccess && lookup != quarn::status::kAccountNotPresent) {
        QUARN_LOG("Failed to GET Account Id. Error: %s", quarn::status::text(lookup));
        return lookup;
    }
    // Fujitsu BMCs do not take a new password for an existing account: it is made anew.
    if (lookup == quarn::status::kSuccess && !currentVendorHas(&quarn::VendorProfile::recreateAccountForNewPassword)) {
        const QuarnStatus status = quarn::accounts::updateAccount(accountId, password);
        if (status != quarn::status::kSuccess) {
            QUARN_LOG("Failed to update password for user: %s. Error: %s", shownName, quarn::status::text(status));
        }
        return status;
    }
    // Reached only with recreateAccountForNewPassword set. deleteAccount looks the id up again,
    // and a failed delete stops before any add. For example, an existing Fujitsu account is
    // deleted, then added with the new password.
    if (lookup == quarn::status::kSuccess) {
        if (const QuarnStatus status = quarn::accounts::deleteAccount(userName); status != quarn::status::kSuccess) {
            QUARN_LOG("Failed to delete account: %s \n", shownName);
            return status;
        }
    }
    const QuarnStatus status = quarn::accounts::addAccount(userName, password);
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to add account for user: %s. Error: %s", shownName, quarn::status::text(status));
    }
    return status;
}

QuarnStatus Quarnlib_BMCCreatePermAccount(const char *userName, const char *password)
{
    QUARN_EXPORTED_CALL();
    return quarn::accounts::createPermanentAccount(userName, password);
}

// Switched on the first manager's first host interface.
QuarnStatus quarn::accounts::credentialBootstrapSet(bool enable)
{
    // The manager id and host interface id found here give the path to PATCH.
    char managerId[QUARN_NAME_SIZE] = {};
    char hostInterfaceId[QUARN_NAME_SIZE] = {};
    if (const QuarnStatus status = quarn::findHostInterfaceId(managerId, hostInterfaceId);
        status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to GET HostInterface ID. Error: %s", quarn::status::text(status));
        return status;
    }
    const auto path = quarn::redfish_path::hostInterfaces(managerId).member(hostInterfaceId);
    const auto body = quarn::accounts::credentialBootstrappingBody(enable);
    // A body that could not be built is reported as a PATCH send failure without contacting the
    // BMC.
    const QuarnStatus status =
        body ? quarn::redfish_write::send(quarn::redfish_write::kPatch, path, body->c_str()).status
             : quarn::status::kPatchSendFailed;
    if (status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to PATCH Credential Bootstrapping at %s. Error: %s", path.text().c_str(),
                  quarn::status::text(status));
    }
    return status;
}

QuarnStatus Quarnlib_RedfishCredBootstrapSet(bool enable)
{
    QUARN_EXPORTED_CALL();
    return quarn::accounts::credentialBootstrapSet(enable);
}
