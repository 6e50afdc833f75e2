// SPDX-License-Identifier: Apache-2.0
#include "redfish/members.h"

#include <cstring>

#include "core/text.h"
#include "redfish/client/payload.h"

namespace quarn::redfish_text {

redfish::PayloadPtr below(redfishPayload *payload, const char *relativePath)
{
    return redfish::PayloadPtr(redfish::getPayloadForPathString(payload, relativePath));
}

redfish::PayloadPtr memberAt(redfishPayload *collection, size_t index)
{
    return redfish::PayloadPtr(redfish::getPayloadByIndex(collection, index));
}

size_t memberCount(redfishPayload *collection) { return redfish::getCollectionSize(collection); }

int integerOf(redfishPayload *value) { return redfish::getPayloadIntValue(value); }

const char *linkOf(json_t *entry) { return redfish::linkUri(entry); }

std::optional<std::string> member(redfishPayload *payload, TextProperty property)
{
    const std::string path(property.path);
    redfish::PayloadPtr found(redfish::getPayloadForPathString(payload, path.c_str()));
    if (!found) {
        return std::nullopt;
    }
    const std::string name(property.name());
    json_t *value = redfish::isPayloadArray(found.get()) ? json_array_get(found->json, 0)
                                                         : json_object_get(found->json, name.c_str());
    if (!json_is_string(value)) {
        return std::nullopt;
    }
    return std::string(json_string_value(value), json_string_length(value));
}

bool copyMember(redfishPayload *payload, TextProperty property, char *buffer, size_t size)
{
    const auto text = member(payload, property);
    if (!text) {
        return false;
    }
    copyBounded(buffer, size, *text);
    return true;
}

bool extractId(redfishPayload *payload, char *buffer, size_t size)
{
    if (buffer == nullptr || size == 0) {
        return false;
    }
    std::memset(buffer, 0, size);
    copyMember(payload, kId, buffer, size);
    return buffer[0] != '\0';
}

}  // namespace quarn::redfish_text
