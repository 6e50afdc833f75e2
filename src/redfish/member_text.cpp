/*
 * Reads one string out of a payload at a relative path: the sub-payload there, its first element
 * if it is an array, otherwise its named member, kept only when it is a JSON string. copyMember
 * and extractId build on it to fill caller buffers.
 */
#include "redfish/member_text.h"

#include <cstring>

#include "core/text.h"
#include "redfish/client/payload.h"

namespace quarn::redfish_text {

std::optional<std::string> member(redfishPayload *payload, const char *relativePath, const char *memberName)
{
    redfish::PayloadPtr found(redfish::getPayloadForPathString(payload, relativePath));
    if (!found) {
        return std::nullopt;
    }
    json_t *value = redfish::isPayloadArray(found.get()) ? json_array_get(found->json, 0)
                                                         : json_object_get(found->json, memberName);
    if (!json_is_string(value)) {
        return std::nullopt;
    }
    return std::string(json_string_value(value), json_string_length(value));
}

bool copyMember(redfishPayload *payload, const char *relativePath, const char *memberName, char *buffer,
                size_t size)
{
    const auto text = member(payload, relativePath, memberName);
    if (!text) {
        return false;
    }
    copyBounded(buffer, size, *text);
    return true;
}

bool extractId(redfishPayload *payload, const char *memberName, char *buffer, size_t size)
{
    if (buffer == nullptr || size == 0) {
        return false;
    }
    std::memset(buffer, 0, size);
    // The result is ignored: only the buffer's first byte decides, so an empty string counts as no
    // id.
    copyMember(payload, memberName, memberName, buffer, size);
    return buffer[0] != '\0';
}

}  // namespace quarn::redfish_text
