// SPDX-License-Identifier: Apache-2.0
// The Redfish service of one library operation, made from VendorSpec.
#pragma once

#include "redfish/client/client.h"
#include "redfish/client/payload.h"

namespace quarn {

using redfish::PayloadPtr;
using redfish::ServicePtr;

// A new service for the BMC in VendorSpec (token first, else user name and
// password, else none), pinned where the caller pinned its certificate;
// nullptr when there is no server URL or it is malformed. With a rootUri, a
// plain URI ("/redfish/v1/Systems/1") reads with the path "/" in one GET,
// without resolving anything.
ServicePtr openService(const char *rootUri = nullptr);

}  // namespace quarn
