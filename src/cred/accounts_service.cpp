// SPDX-License-Identifier: Apache-2.0
// The library's own administrator account on Lenovo and Fujitsu BMCs: reuse
// the password kept in the key cache while the BMC accepts it, else create or
// re-key the account through a temporary IPMI bootstrap account.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/log.h"
#include "core/secrets.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "cred/accounts.h"
#include "cred/key_cache.h"
#include "cred/password.h"
#include "ipmi/bootstrap.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace {

// Every pass creates, validates and caches the password under this one user name.
constexpr char kServiceUser[] = "tvx-nimbrel-rf";
// The stored value is the password NUL-padded to exactly this many bytes.
constexpr uint32_t kStoredPasswordSize = 64;
// Size of each buffer that the IPMI bootstrap fills with the temporary account's name and
// password.
constexpr size_t kBootstrapFieldSize = 64;
// With a 5-second pause after every refused pass, ten refusals spend about 50 seconds paused
// before setup is abandoned.
constexpr int kSetupAttempts = 10;
constexpr auto kRetryPause = std::chrono::seconds(5);

void wipeAndFree(char *secret)
{
    if (secret != nullptr) {
        // Only the bytes up to the first NUL are wiped. A null pointer is ignored.
        explicit_bzero(secret, std::strlen(secret));
        std::free(secret);
    }
}

// Passwords are secrets: the old copy is wiped before it is released.
void clearCredentials()
{
    if (vendorSpec == nullptr) {
        return;
    }
    quarn::releaseOwned(vendorSpec->userName);
    wipeAndFree(vendorSpec->password);
    // Nulling the pointer stops a later clearCredentials from wiping and freeing the same memory
    // again.
    vendorSpec->password = nullptr;
}

// Copies of the credentials into the record; false when there is no record or memory.
bool storeCredentials(const char *userName, const char *password)
{
    if (vendorSpec == nullptr) {
        return false;
    }
    // The earlier pair is wiped first, so a failed copy never leaves the old password in place.
    clearCredentials();
    return quarn::replaceOwned(vendorSpec->userName, userName) && quarn::replaceOwned(vendorSpec->password, password);
}

// After the bootstrap account was accepted, every failure ends here.
QuarnStatus abandonSetup(const char *bootstrapUser)
{
    // A failed delete is only logged. Every caller gets kFailed, and the credentials are cleared
    // either way.
    if (quarn::accounts::deleteAccount(bootstrapUser) != quarn::status::kSuccess) {
        QUARN_LOG("Failed to delete account: %s \n", bootstrapUser);
    }
    clearCredentials();
    return quarn::status::kFailed;
}

// One pass: a new password, the account made to carry it, and a login with it.
// Abandon: a failure that another pass would not mend.
enum class Attempt { Accepted, Refused, Abandon };

Attempt tryServicePassword()
{
    char *generated = nullptr;
    if (const QuarnStatus status = quarn::cred::newServicePassword(&generated); status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to generate password for BMC account: %s\n", quarn::status::text(status));
        return Attempt::Abandon;
    }
    // The heap copy from the generator is moved into a 65-byte secret buffer (64 characters and a
    // NUL) and wiped at once, so only one copy lives on.
    quarn::SecretBuffer<kStoredPasswordSize + 1> password;
    quarn::copyBounded(password.data(), password.size(), generated);
    wipeAndFree(generated);

    // This runs with whatever credentials the record holds, which during setup are the bootstrap
    // account's.
    if (const QuarnStatus status = quarn::accounts::createPermanentAccount(kServiceUser, password.data());
        status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to add account/update password for Tanvexaccount: %s\n", quarn::status::text(status));
        return Attempt::Abandon;
    }
    clearCredentials();
    // On refusal, validateAccount clears the record, so the caller must put the bootstrap
    // credentials back before another pass.
    return quarn::accounts::validateAccount(kServiceUser, password.data()) == quarn::status::kSuccess ? Attempt::Accepted
                                                                                                   : Attempt::Refused;
}

}  // namespace

QuarnStatus quarn::accounts::validateAccount(const char *userName, const char *password)
{
    // The pair is stored before the check because the check uses the record. On failure it is
    // cleared, so unproven credentials never stay in use.
    if (storeCredentials(userName, password) && quarn::validateCredentials()) {
        return quarn::status::kSuccess;
    }
    QUARN_LOG("Failed to validate account credentials\n");
    clearCredentials();
    return quarn::status::kAuthFailed;
}

QuarnStatus Quarnlib_ValidateRFCredentials(const char *userName, const char *password)
{
    QUARN_EXPORTED_CALL();
    return quarn::accounts::validateAccount(userName, password);
}

QuarnStatus quarn::accounts::setupServiceAccount()
{
    quarn::SecretBuffer<kBootstrapFieldSize> bootstrapUser;
    quarn::SecretBuffer<kBootstrapFieldSize> bootstrapPassword;
    // The IPMI bootstrap fills both 64-byte buffers with a temporary account's name and password.
    if (const QuarnStatus status = quarn::ipmi::bootstrapAccountCredentials(bootstrapUser.data(), bootstrapPassword.data());
        status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to create IPMI bootstrap account: %s \n", quarn::status::text(status));
        return status;
    }
    // Validating the bootstrap pair makes it the record's credentials, so the account requests
    // that follow run as that account.
    if (const QuarnStatus status = quarn::accounts::validateAccount(bootstrapUser.data(), bootstrapPassword.data());
        status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to validate bootstrap account credentials: %s\n", quarn::status::text(status));
        return quarn::status::kAuthFailed;
    }
    // From here on requests run as the bootstrap account until the service account proves itself.
    for (int attempt = 1;; ++attempt) {
        const Attempt outcome = tryServicePassword();
        if (outcome == Attempt::Abandon) {
            return abandonSetup(bootstrapUser.data());
        }
        if (outcome == Attempt::Accepted) {
            break;
        }
        // After a refusal, validateAccount has emptied the record. Restoring the bootstrap pair
        // lets the next pass create the account again. For example, passes 1 to 9 are refused,
        // each restores and pauses, and pass 10 is refused, pauses, then abandons.
        storeCredentials(bootstrapUser.data(), bootstrapPassword.data());
        quarn::clock::sleepFor(kRetryPause);
        if (attempt == kSetupAttempts) {
            QUARN_LOG("Failed to get BMC Tanvex account credentials after %d tries, exiting\n", kSetupAttempts);
            return abandonSetup(bootstrapUser.data());
        }
    }
    // The record now holds the service account's credentials, so the bootstrap account is deleted
    // as the service account. If that fails, the credentials are cleared and kFailed is returned,
    // even though the service account exists.
    if (quarn::accounts::deleteAccount(bootstrapUser.data()) != quarn::status::kSuccess) {
        QUARN_LOG("Failed to delete account: %s \n", bootstrapUser.data());
        clearCredentials();
        return quarn::status::kFailed;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_SetupTanvexAccount(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::accounts::setupServiceAccount();
}

QuarnStatus quarn::accounts::validateAndUpdateServicePassword()
{
    char *stored = nullptr;
    uint32_t storedLength = 0;
    // The cache holds the password NUL-padded to 64 bytes, so a good read reports length 64
    // whatever the password's own length.
    if (quarn::keycache::getPassword(quarn::keycache::kServicePasswordKey, kStoredPasswordSize, &stored,
                                        &storedLength) == quarn::status::kSuccess) {
        // A length other than 64 means the value was not stored by this code. It is wiped and a
        // new account is set up.
        if (storedLength != kStoredPasswordSize) {
            QUARN_LOG("Expected and retrieved password lengths don't match.");
            wipeAndFree(stored);
        } else {
            // On success the record keeps the cached pair. Any other outcome goes on to
            // regenerate.
            const QuarnStatus status = quarn::accounts::validateAccount(kServiceUser, stored);
            wipeAndFree(stored);
            if (status == quarn::status::kSuccess) {
                return status;
            }
            QUARN_LOG("Failed to validate key cache credentials");
        }
    }
    // The stale key is removed before setup. kNotFound is accepted because no key exists on a
    // first run.
    if (const QuarnStatus status = quarn::keycache::removePassword(quarn::keycache::kServicePasswordKey);
        status != quarn::status::kSuccess && status != quarn::status::kNotFound) {
        QUARN_LOG("Failed to remove password from key cache: %s\n", quarn::status::text(status));
        return status;
    }
    if (const QuarnStatus status = quarn::accounts::setupServiceAccount(); status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to setup Tanvex BMC account: %s\n", quarn::status::text(status));
        return status;
    }
    quarn::SecretBuffer<kStoredPasswordSize> value;
    // The accepted password is taken from the record, which setupServiceAccount left holding it.
    // At most 64 bytes are copied, and strnlen keeps the copy inside the value.
    std::memcpy(value.data(), vendorSpec->password, strnlen(vendorSpec->password, kStoredPasswordSize));
    if (const QuarnStatus status =
            quarn::keycache::storePassword(quarn::keycache::kServicePasswordKey, kStoredPasswordSize, value.data());
        status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to store password in key cache: %s\n", quarn::status::text(status));
        // Without a cached copy the password could not be recovered later, so the credentials are
        // cleared and the error is returned.
        clearCredentials();
        return status;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_ValidateAndUpdateRFAccPasswd(void)
{
    QUARN_EXPORTED_CALL();
    return quarn::accounts::validateAndUpdateServicePassword();
}
