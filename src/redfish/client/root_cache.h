// SPDX-License-Identifier: Apache-2.0
// The service root of each BMC, kept between operations so that a common read
// does not pay for it. A root belongs to the base URL, credentials and
// certificate pin it was read with; a service with other ones reads it again
// and replaces it. A service opened at any other URI than the service root is
// never cached. The root is a copy of the BMC's, so every sign that the BMC
// changed or restarted drops it (see path.cpp and transport.cpp).
#pragma once

#include <string>

#include "core/json_ref.h"
#include "redfish/client/query_features.h"

namespace redfish {

class Service;

// The cached root for the service, or none. Shared with every thread that
// reads it: nothing may change it.
quarn::JsonRef cachedRoot(const Service &service);
void storeRoot(const Service &service, quarn::JsonRef root);
// What the cached root offers of the query options, less the forms the BMC
// has refused since; nothing without a cached root.
QueryFeatures cachedQueryFeatures(const Service &service);
// A refusal is kept with the root and forgotten with it: a BMC that restarts
// or changes its root may serve the form then.
void markQueryRefused(const Service &service, QueryForm form);
// Forgets the root of the BMC at baseUrl, whoever read it.
void forgetRoot(const std::string &baseUrl);

// Test seam: a simulated BMC changed its root behind the process's back.
void forgetAllRootsForTesting();

}  // namespace redfish
