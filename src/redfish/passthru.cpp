// SPDX-License-Identifier: Apache-2.0
// Pass-through reads and the credential check.
#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/exchange_detail.h"
#include "redfish/plain_uri.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace {
// The capacity handed to copyBounded for the caller's resultString, so the caller's buffer must
// hold at least this many bytes.
constexpr size_t kPassthruBufferSize = 8192;

// A plain URI is read as it is, in one GET; anything else is the path syntax.
char *payloadText(const char *path)
{
    // Only a path beginning with "/redfish/" counts as plain; any other text, such as "/Systems",
    // goes to the path-syntax read.
    if (!quarn::plain_uri::isPlainUri(path)) {
        return Quarnlib_RedfishGetPayloadString(path);
    }
    // For a plain URI the service is opened with the URI itself, and the GET below asks for "/" of
    // it instead of resolving a path.
    quarn::ServicePtr service(Quarnlib_RedfishInitAt(path));
    if (!service) {
        return nullptr;
    }
    quarn::PayloadPtr payload = quarn::getPayload(service.get(), "/");
    // Rendered with the same flag as the path-syntax reads, so both kinds of path give the same
    // style of text.
    return payload ? redfish::payloadToString(payload.get(), true) : nullptr;
}
}  // namespace

QuarnStatus Quarnlib_Passthru(const char *path, char *resultString)
{
    // An empty path is refused before any service is opened.
    if (path == nullptr || path[0] == '\0' || resultString == nullptr) {
        QUARN_LOG("Invalid input Command or resultString is NULL");
        return quarn::status::kInvalidInput;
    }
    // The watch is created before payloadText runs, so the failure line logged through it can
    // cover that read's exchange.
    const quarn::redfish_exchange::ExchangeWatch watch;
    quarn::CString text(payloadText(path));
    if (!text) {
        QUARN_LOG_WATCHED(watch, "Failed to get redfish payload for command:%s ", path);
        return quarn::status::kFailed;
    }
    quarn::copyBounded(resultString, kPassthruBufferSize, text.get());
    return quarn::status::kSuccess;
}

bool Quarnlib_Validate_Redfish_Credentials(void)
{
    // The credential check is one read of "/Systems". Any failure to get that text returns false,
    // not only a refused login.
    quarn::CString systems(Quarnlib_RedfishGetPayloadString("/Systems"));
    if (!systems) {
        QUARN_LOG("Failed to Authenticate with BMC \n");
        return false;
    }
    return true;
}
