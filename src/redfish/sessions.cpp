// SPDX-License-Identifier: Apache-2.0
// Opening a Redfish session and reading its token: from the vendor's OEM part,
// else from the X-Auth-Token header every Redfish service sends.
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/client/payload.h"
#include "redfish/member_text.h"
#include "redfish/plain_uri.h"
#include "redfish/service_init.h"
#include "redfish/write_stages.h"
#include "zezodovo.h"

namespace {

// The token from the answer's OEM part at the record's oemPath, else from
// the header. token is zeroed first.
QuarnStatus readToken(redfishPayload *session, const std::string &headerToken, char *token)
{
    if (token != nullptr) {
        std::memset(token, 0, QUARN_TOKEN_SIZE);
    }
    const char *oemPath = vendorSpec != nullptr ? vendorSpec->oemPath : nullptr;
    quarn::PayloadPtr oem(oemPath != nullptr && session != nullptr
                              ? redfish::getPayloadForPathString(session, oemPath)
                              : nullptr);
    if (oem) {
        quarn::redfish_text::copyMember(oem.get(), {"TokenID"}, token, QUARN_TOKEN_SIZE);
    }
    if (token != nullptr && token[0] == '\0' && !headerToken.empty()) {
        quarn::copyBounded(token, QUARN_TOKEN_SIZE, headerToken.c_str());
    }
    if (!oem && headerToken.empty()) {
        QUARN_LOG("POST: Failed to get Token OEM Payload");
        return quarn::status::kFailed;
    }
    if (token == nullptr || token[0] == '\0') {
        QUARN_LOG("POST: Failed to get Token ID : Zero len");
        return quarn::status::kPostError;
    }
    return quarn::status::kSuccess;
}

// The session's Id from its body, else the last segment of its Location.
bool readSessionId(redfishPayload *session, const std::string &location, char *sessionId)
{
    if (session != nullptr && quarn::redfish_text::extractId(session, sessionId, QUARN_NAME_SIZE)) {
        return true;
    }
    std::string trimmed = location;
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.rfind('/');
    const std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (sessionId == nullptr || last.empty()) {
        return false;
    }
    std::memset(sessionId, 0, QUARN_NAME_SIZE);
    quarn::copyBounded(sessionId, QUARN_NAME_SIZE, last.c_str());
    return true;
}

// Open sessions are a scarce resource on a BMC: one whose token could not be
// had is deleted, by its Location when the answer gave one, else by its Id.
void closeSession(quarn::redfish_write::Target &target, const char *sessionsPath, const std::string &location,
                  const char *sessionId)
{
    if (!location.empty() && target.service) {
        const quarn::PayloadPtr session = quarn::plain_uri::target(target.service.get(), location.c_str());
        if (session && redfish::deletePayload(session.get())) {
            return;
        }
        QUARN_LOG("POST: Failed to delete the unusable session at %s", location.c_str());
        return;
    }
    if (sessionId != nullptr && sessionId[0] != '\0') {
        Quarnlib_RedfishBmcDeleteFromCollection(sessionsPath, sessionId);
    }
}

// The header's copy of the token is a secret like the caller's.
struct HeaderTokenWipe {
    std::string &token;
    ~HeaderTokenWipe() { explicit_bzero(token.data(), token.size()); }
};

}  // namespace

QuarnStatus Quarnlib_RedfishBMCTokenGet(const char *sessionsPath, const char *jsonBody, char *sessionId,
                                        char *token)
{
    quarn::redfish_write::Target target;
    redfish::WriteOutcome outcome;
    const HeaderTokenWipe wipe{outcome.authToken};
    quarn::redfish_write::Completion posted =
        quarn::redfish_write::sendKeepingHeaders(sessionsPath, jsonBody, target, outcome);
    if (posted.status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to post token extract. Error: %s", quarn::status::text(posted.status));
        if (!outcome.location.empty()) {
            closeSession(target, sessionsPath, outcome.location, nullptr);  // created, then its answer failed
        }
        return posted.status;
    }
    if (!posted.response && outcome.authToken.empty()) {
        QUARN_LOG("POST: Failed to get Token Payload");
        closeSession(target, sessionsPath, outcome.location, nullptr);
        return quarn::status::kFailed;
    }
    if (!readSessionId(posted.response.get(), outcome.location, sessionId)) {
        QUARN_LOG("POST: Failed to get Session ID: Zero len");
        closeSession(target, sessionsPath, outcome.location, nullptr);
        return quarn::status::kFailed;
    }
    const QuarnStatus status = readToken(posted.response.get(), outcome.authToken, token);
    if (status != quarn::status::kSuccess) {
        closeSession(target, sessionsPath, outcome.location, sessionId);
    }
    return status;
}
