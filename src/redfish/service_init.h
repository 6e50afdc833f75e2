// SPDX-License-Identifier: Apache-2.0
// The Redfish service of one library operation, made from VendorSpec.
#pragma once

#include <memory>

#include "redfish/client/client.h"
#include "redfish/client/payload.h"

// A new service for the BMC in VendorSpec (token first, else user name and
// password, else none); nullptr when there is no server URL or it is malformed.
redfish::Service *Quarnlib_RedfishInit();

// The same with another root: a plain URI ("/redfish/v1/Systems/1") then
// reads with the path "/" in one GET, without resolving anything.
redfish::Service *Quarnlib_RedfishInitAt(const char *rootUri);

namespace quarn {

struct ServiceDeleter {
    void operator()(redfish::Service *service) const { redfish::serviceDecRefAndWait(service); }
};
// Releases the service on every path out of an operation.
using ServicePtr = std::unique_ptr<redfish::Service, ServiceDeleter>;
using redfish::PayloadPtr;

inline ServicePtr openService() { return ServicePtr(Quarnlib_RedfishInit()); }

}  // namespace quarn
