// SPDX-License-Identifier: Apache-2.0
#include "redfish/payload_dup.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/client/payload.h"

QuarnStatus Quarnlib_RedfishPayloadDup(redfishPayload *source, redfishPayload **copy)
{
    // Both pointers are checked before anything is allocated, so *copy is untouched here.
    if (source == nullptr || copy == nullptr) {
        return quarn::status::kInvalidInput;
    }
    // calloc/malloc/strdup throughout: cleanupPayload frees the copy as any payload.
    redfish::PayloadPtr duplicate(static_cast<redfishPayload *>(std::calloc(1, sizeof(redfishPayload))));
    // PayloadPtr owns the partial copy, so each early return below releases whatever was already
    // built.
    if (!duplicate) {
        QUARN_LOG("Failed to allocate mem. for return payload.");
        return quarn::status::kNoMemory;
    }
    // The JSON is copied by rendering the source to text and parsing it back. The copy therefore
    // gets its own JSON value, independent of the source and its service.
    if (source->json != nullptr) {
        quarn::CString text(redfish::getPayloadBody(source));
        if (!text) {
            QUARN_LOG("Empty redfish payload content.");
            return quarn::status::kJsonParse;
        }
        json_error_t error;
        duplicate->json = json_loads(text.get(), 0, &error);
        if (duplicate->json == nullptr) {
            QUARN_LOG("Json string load failed: %s\n", error.text);
            return quarn::status::kJsonParse;
        }
    }
    if (source->content != nullptr) {
        // One byte more keeps the copy terminated, as the client's own raw payloads are.
        duplicate->content = static_cast<char *>(std::malloc(source->contentLength + 1));
        if (duplicate->content == nullptr) {
            QUARN_LOG("Failed to allocate mem. for payload content.");
            return quarn::status::kNoMemory;
        }
        std::memcpy(duplicate->content, source->content, source->contentLength);
        duplicate->content[source->contentLength] = '\0';
        duplicate->contentLength = source->contentLength;
    }
    // The content type is duplicated so the copy owns its own string, not the source's.
    if (source->contentType != nullptr) {
        duplicate->contentType = strdup(source->contentType);
        if (duplicate->contentType == nullptr) {
            QUARN_LOG("Failed to allocate mem. for payload content.");
            return quarn::status::kNoMemory;
        }
    }
    *copy = duplicate.release();
    // *copy is set only on this success path; every failure leaves it as the caller had it.
    return quarn::status::kSuccess;
}

// Frees a copy made above, or any other payload, through the client's own cleanup.
void Quarnlib_RedfishPayloadFree(redfishPayload *payload) { redfish::cleanupPayload(payload); }
