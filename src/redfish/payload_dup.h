// SPDX-License-Identifier: Apache-2.0
// A copy of a response that outlives the service it came from.
#pragma once

#include "redfish/client/client.h"
#include "zezodovo.h"

// Makes a detached copy of source (its own JSON value, content bytes and
// content type; no service) into *copy. 0, 3 (no memory) or 37 (the JSON
// cannot be rendered or read back). The caller releases it with cleanupPayload.
QuarnStatus Quarnlib_RedfishPayloadDup(redfishPayload *source, redfishPayload **copy);
