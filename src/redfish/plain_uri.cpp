// SPDX-License-Identifier: Apache-2.0
#include "redfish/plain_uri.h"

#include <jansson.h>

#include <cstring>

#include "redfish/client/redfish_keys.h"

namespace quarn::plain_uri {
namespace {
constexpr char kPlainUriPrefix[] = "/redfish/";
}  // namespace

bool isPlainUri(const char *path)
{
    // sizeof minus 1 drops the terminator, so the first 9 characters are compared:
    // "/redfish/v1/Systems/1" is plain, "/Systems" and "redfish/" are not.
    return path != nullptr && std::strncmp(path, kPlainUriPrefix, sizeof kPlainUriPrefix - 1) == 0;
}

PayloadPtr target(redfish::Service *service, const char *uri)
{
    // Builds a one-member object keyed by kOdataId and holding uri, attached to the service. No
    // request is made here.
    return redfish::makeJsonPayload(JsonRef::adopt(json_pack("{s:s}", redfish::kOdataId, uri)), service);
}

}  // namespace quarn::plain_uri
