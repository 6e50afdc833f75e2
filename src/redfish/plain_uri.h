// SPDX-License-Identifier: Apache-2.0
// A caller may name a resource by the URI the BMC gave it ("/redfish/v1/Systems/1")
// instead of by the path syntax: such a URI is used as it is, never resolved.
#pragma once

#include "redfish/service_init.h"

namespace quarn::plain_uri {

// Whether path is a plain URI rather than the path syntax.
bool isPlainUri(const char *path);

// The resource at a plain URI as a write's target, without asking the BMC:
// the write then goes there in its one request. nullptr when out of memory.
PayloadPtr target(redfish::Service *service, const char *uri);

}  // namespace quarn::plain_uri
