// Opening a Redfish session and reading its token from the vendor's OEM part.
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/member_text.h"
#include "redfish/service_init.h"
#include "zezodovo.h"

namespace {
constexpr size_t kSessionIdSize = 64;
constexpr size_t kTokenSize = 2048;

// The token from the answer's OEM part at the record's oemPath.
QuarnStatus readToken(redfishPayload *session, char *token)
{
    const char *oemPath = vendorSpec != nullptr ? vendorSpec->oemPath : nullptr;
    quarn::PayloadPtr oem(oemPath != nullptr ? redfish::getPayloadForPathString(session, oemPath) : nullptr);
    if (!oem) {
        QUARN_LOG("POST: Failed to get Token OEM Payload");
        return quarn::status::kFailed;
    }
    if (token != nullptr) {
        std::memset(token, 0, kTokenSize);
    }
    quarn::redfish_text::copyMember(oem.get(), "TokenID", "TokenID", token, kTokenSize);
    if (token == nullptr || token[0] == '\0') {
        QUARN_LOG("POST: Failed to get Token ID : Zero len");
        return quarn::status::kPostError;
    }
    return quarn::status::kSuccess;
}

}  // namespace

QuarnStatus Quarnlib_RedfishBMCTokenGet(const char *sessionsPath, const char *jsonBody, char *sessionId,
                                        char *token)
{
    redfishPayload *answer = nullptr;
    const QuarnStatus posted = Quarnlib_RedfishPostAsync(sessionsPath, jsonBody, &answer);
    quarn::PayloadPtr session(answer);
    if (posted != quarn::status::kSuccess) {
        QUARN_LOG("Failed to post token extract. Error: %s", quarn::status::text(posted));
        return posted;
    }
    if (!session) {
        QUARN_LOG("POST: Failed to get Token Payload");
        return quarn::status::kFailed;
    }
    if (!quarn::redfish_text::extractId(session.get(), "Id", sessionId, kSessionIdSize)) {
        QUARN_LOG("POST: Failed to get Session ID: Zero len");
        return quarn::status::kFailed;
    }
    const QuarnStatus status = readToken(session.get(), token);
    if (status != quarn::status::kSuccess) {
        // Open sessions are a scarce resource on a BMC: do not leave behind
        // the one whose token could not be had.
        Quarnlib_RedfishBmcDeleteFromCollection(sessionsPath, sessionId);
    }
    return status;
}
