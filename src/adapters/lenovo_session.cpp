// SPDX-License-Identifier: Apache-2.0
// Lenovo DPU: a Redfish session for the platform account, and its token.
#include "adapters/adapters.h"
#include "core/json_body.h"
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/reads.h"
#include "redfish/writes.h"

namespace quarn::vendor {
namespace {

constexpr char kSessions[] = "/SessionService/Sessions";

QuarnStatus openSession(ProvisionalFields &fields, const PlatformAccount &account)
{
    SecretBuffer<QUARN_NAME_SIZE> sessionId;
    SecretBuffer<QUARN_TOKEN_SIZE> token;
    if (const QuarnStatus status = sessionToken(account.sharedSecret.data(), account.serialNumber,
                                                          sessionId.data(), token.data());
        status != status::kSuccess) {
        QUARN_LOG("Failed to get XAuthToken: %s \n", status::text(status));
        return status;
    }
    fields.set(&VendorSpec::token, token.data());
    fields.set(&VendorSpec::sessionId, sessionId.data());
    fields.spec().tokenType = kSessionTokenType;
    if (validateCredentials()) {
        return status::kSuccess;
    }
    // The next session request, and the deletion of the refused session,
    // authenticate like the first, not with a token the BMC has just refused.
    // Left open, refused sessions would use up the BMC's session limit.
    fields.release(&VendorSpec::token);
    redfish_collection::deleteSession(fields.spec().sessionId);
    fields.release(&VendorSpec::sessionId);
    return status::kAuthFailed;
}

}  // namespace

// Ends with a session token in use, or with the user name and password alone
// when no token the BMC accepts can be had.
QuarnStatus lenovoSessionToken(ProvisionalFields &fields)
{
    fields.release(&VendorSpec::userName);
    fields.release(&VendorSpec::password);
    PlatformAccount account;
    if (const QuarnStatus status = readPlatformAccount(account, kPlatformAccountMessages); status != status::kSuccess) {
        return status;
    }
    if (!useAccount(fields, account.serialNumber, account.sharedSecret.data())) {
        return status::kAuthFailed;
    }
    const QuarnStatus status = retry(kDpuTokenPlan, [&] { return openSession(fields, account); });
    if (status == status::kSuccess) {
        return status::kSuccess;
    }
    // No usable token: the user name and password alone (tokenType stays 2).
    return validateCredentials() ? status::kSuccess : status;
}

}  // namespace quarn::vendor

QuarnStatus quarn::vendor::sessionToken(const char *password, const char *userName, char *sessionId, char *token)
{
    using namespace quarn;
    if (password == nullptr || userName == nullptr || sessionId == nullptr || token == nullptr) {
        return status::kInvalidInput;
    }
    std::optional<std::string> body =
        renderJsonBody(JsonRef::adopt(json_pack("{s:s, s:s}", "UserName", userName, "Password", password)));
    if (!body) {
        // Jansson takes only UTF-8 texts.
        QUARN_LOG("Failed to build the session request body\n");
        return status::kInvalidInput;
    }
    const QuarnStatus status = quarn::redfish_write::openSession(vendor::kSessions, body->c_str(), sessionId, token);
    explicit_bzero(body->data(), body->size());
    if (status != status::kSuccess) {
        QUARN_LOG("Failed to post token extract. Error: %s", status::text(status));
    }
    return status;
}

QuarnStatus Quarnlib_XAuthTokenGen(const char *password, const char *userName, char *sessionId, char *token)
{
    QUARN_EXPORTED_CALL();
    return quarn::vendor::sessionToken(password, userName, sessionId, token);
}
