// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/payload.h"

#include <cstdlib>
#include <cstring>

#include "redfish/client/redfish_keys.h"
#include "redfish/client/service.h"

namespace redfish {

namespace {

// calloc zeroes the struct, so every pointer starts null and cleanupPayload can free a payload
// that was filled only partly. The service is retained here and released in cleanupPayload, so it
// outlives each payload that points to it.
redfishPayload *allocatePayload(Service *service)
{
    auto *payload = static_cast<redfishPayload *>(std::calloc(1, sizeof(redfishPayload)));
    if (payload != nullptr && service != nullptr) {
        service->retain();
        payload->service = service;
    }
    return payload;
}

}  // namespace

// Moves the reference that json holds into the payload; a null json gives nullptr without
// allocating.
PayloadPtr makeJsonPayload(quarn::JsonRef json, Service *service)
{
    if (!json) {
        return nullptr;
    }
    redfishPayload *payload = allocatePayload(service);
    if (payload != nullptr) {
        payload->json = json.release();
    }
    return PayloadPtr(payload);
}

PayloadPtr makeRawPayload(const std::string &content, const std::string &contentType, Service *service)
{
    PayloadPtr payload(allocatePayload(service));
    if (!payload) {
        return nullptr;
    }
    // One byte more holds a terminating NUL, so content reads as a C string while contentLength
    // keeps the exact size even when the text holds NUL bytes.
    payload->content = static_cast<char *>(std::malloc(content.size() + 1));
    payload->contentType = strdup(contentType.c_str());
    if (payload->content == nullptr || payload->contentType == nullptr) {
        return nullptr;
    }
    std::memcpy(payload->content, content.data(), content.size());
    payload->content[content.size()] = '\0';
    payload->contentLength = content.size();
    return payload;
}

void cleanupPayload(redfishPayload *payload)
{
    if (payload == nullptr) {
        return;
    }
    // free and json_decref both accept null, which the zeroed allocation relies on; the service is
    // released only after the payload memory is gone.
    json_decref(payload->json);
    std::free(payload->content);
    std::free(payload->contentType);
    Service *service = payload->service;
    std::free(payload);
    if (service != nullptr) {
        service->release();
    }
}

std::string targetUri(const redfishPayload *payload)
{
    if (payload == nullptr || !json_is_object(payload->json)) {
        return {};
    }
    // @odata.id wins over "target", and an empty string in either counts as absent.
    for (const char *member : {kOdataId, "target"}) {
        const char *uri = json_string_value(json_object_get(payload->json, member));
        if (uri != nullptr && uri[0] != '\0') {
            return uri;
        }
    }
    return {};
}

const char *linkUri(json_t *value)
{
    // A link is an object whose only member is a string @odata.id: {"@odata.id":
    // "/redfish/v1/Systems/1"} gives that URI, but the same object with an Id beside it gives
    // nullptr.
    if (!json_is_object(value) || json_object_size(value) != 1) {
        return nullptr;
    }
    return json_string_value(json_object_get(value, kOdataId));
}

bool isPayloadArray(const redfishPayload *payload) { return payload != nullptr && json_is_array(payload->json); }

size_t getCollectionSize(const redfishPayload *payload)
{
    if (payload == nullptr) {
        return 0;
    }
    // A payload without a Members array counts 0, because json_array_size answers 0 for the null
    // that json_object_get returns.
    return json_array_size(json_object_get(payload->json, kMembers));
}

json_t *leafValue(const redfishPayload *payload)
{
    json_t *value = payload != nullptr ? payload->json : nullptr;
    // Unwraps any one-member object, such as a leaf wrapped under its name: {"LastState":
    // "OSRunning"} gives the string. A one-member link object is unwrapped too.
    if (json_is_object(value) && json_object_size(value) == 1) {
        return json_object_iter_value(json_object_iter(value));
    }
    return value;
}

char *getPayloadStringValue(const redfishPayload *payload)
{
    const char *text = json_string_value(leafValue(payload));
    return text != nullptr ? strdup(text) : nullptr;
}

int getPayloadIntValue(const redfishPayload *payload)
{
    json_t *value = leafValue(payload);
    // A missing or non-integer leaf gives 0, the same as a stored 0.
    return json_is_integer(value) ? static_cast<int>(json_integer_value(value)) : 0;
}

char *payloadToString(const redfishPayload *payload, bool pretty)
{
    // Scalars are not rendered; the text comes from json_dumps and is the caller's to free.
    if (payload == nullptr || !(json_is_object(payload->json) || json_is_array(payload->json))) {
        return nullptr;
    }
    return json_dumps(payload->json, pretty ? JSON_INDENT(2) : JSON_COMPACT);
}

char *getPayloadBody(const redfishPayload *payload) { return payloadToString(payload, false); }

PayloadPtr payloadFromText(const char *text, Service *service)
{
    if (text == nullptr) {
        return nullptr;
    }
    // Without JSON_DECODE_ANY only an object or an array is accepted.
    quarn::JsonRef json = quarn::JsonRef::adopt(json_loads(text, 0, nullptr));
    // Text that does not parse gives a null reference, and so no payload.
    return makeJsonPayload(std::move(json), service);
}

}  // namespace redfish
