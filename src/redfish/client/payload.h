// SPDX-License-Identifier: Apache-2.0
// Making and owning payloads inside the client.
#pragma once

#include <memory>
#include <string>

#include "core/json_ref.h"
#include "redfish/client/client.h"

namespace redfish {

struct PayloadDeleter {
    void operator()(redfishPayload *payload) const { cleanupPayload(payload); }
};
using PayloadPtr = std::unique_ptr<redfishPayload, PayloadDeleter>;

// A payload holding a JSON value; retains the service (which may be null).
PayloadPtr makeJsonPayload(quarn::JsonRef json, Service *service);
// A payload holding a body that is not JSON.
PayloadPtr makeRawPayload(const std::string &content, const std::string &contentType, Service *service);

// The URI a write goes to: "@odata.id", else "target"; empty when neither.
std::string targetUri(const redfishPayload *payload);

// The value of a leaf (wrapped under its name by path resolution), else the
// payload's value itself.
json_t *leafValue(const redfishPayload *payload);

// A link is an object whose only member is "@odata.id".
const char *linkUri(json_t *value);

}  // namespace redfish
