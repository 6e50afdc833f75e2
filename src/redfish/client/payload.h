// SPDX-License-Identifier: Apache-2.0
// Payloads: a Redfish answer or a piece of one, and what can be read from it
// without asking the BMC.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <memory>
#include <string>

#include "core/json_ref.h"

namespace redfish {
class Service;
}

// The library reads `json` directly.
struct redfishPayload {
    json_t *json;               // object, array, string, number, boolean, null; nullptr for raw content
    redfish::Service *service;  // the service links below it are read with; nullptr for a detached copy
    char *content;              // raw body of a non-JSON answer
    size_t contentLength;
    char *contentType;
};

namespace redfish {

// Frees the payload and drops its service reference; never talks to the BMC. Null-safe.
void cleanupPayload(redfishPayload *payload);

struct PayloadDeleter {
    void operator()(redfishPayload *payload) const { cleanupPayload(payload); }
};
using PayloadPtr = std::unique_ptr<redfishPayload, PayloadDeleter>;

// A payload holding a JSON value; retains the service (which may be null).
PayloadPtr makeJsonPayload(quarn::JsonRef json, Service *service);
// A payload holding a body that is not JSON.
PayloadPtr makeRawPayload(const std::string &content, const std::string &contentType, Service *service);
// A JSON object or array parsed from text; nullptr for anything else.
PayloadPtr payloadFromText(const char *text, Service *service);

// The URI a write goes to: "@odata.id", else "target"; empty when neither.
std::string targetUri(const redfishPayload *payload);

// The value of a leaf (wrapped under its name by path resolution), else the
// payload's value itself.
json_t *leafValue(const redfishPayload *payload);

// A link is an object whose only member is "@odata.id".
const char *linkUri(json_t *value);

size_t getCollectionSize(const redfishPayload *payload);
bool isPayloadArray(const redfishPayload *payload);
int getPayloadIntValue(const redfishPayload *payload);

// New heap strings (free()), or nullptr.
char *getPayloadStringValue(const redfishPayload *payload);
char *getPayloadBody(const redfishPayload *payload);
char *payloadToString(const redfishPayload *payload, bool pretty);

}  // namespace redfish
