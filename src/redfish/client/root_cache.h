// SPDX-License-Identifier: Apache-2.0
// The service root of each BMC, read once per process. A root belongs to the
// base URL, root URI, credentials and certificate pin it was read with; a
// service with other ones reads it again and replaces it. A service opened at
// any other URI than the service root is never cached.
#pragma once

#include "core/json_ref.h"

namespace redfish {

class Service;

// A copy of the cached root for the service, or none.
quarn::JsonRef cachedRoot(const Service &service);
void storeRoot(const Service &service, quarn::JsonRef root);
// Forgets the root, e.g. when a link taken from it no longer exists.
void forgetRoot(const Service &service);

// Test seam: a simulated BMC changed its root behind the process's back.
void forgetAllRootsForTesting();

}  // namespace redfish
