// SPDX-License-Identifier: Apache-2.0
// Resolves a path (path.h) by following links: from the kept service root
// (root_cache.h), through expanded and filtered collection reads where the
// BMC serves them (query_negotiation.h) and answers read ahead (read_ahead.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "redfish/client/outcome.h"
#include "redfish/client/path.h"

namespace redfish {

class Service;

// Resolves steps from the service root, the cached one while it serves. A
// step that does not resolve although every request was answered fails
// with the last answered status and ExchangeResult::NotResolved, naming the
// step and why. finalRead, when given, reads the link the last step names
// instead of a plain GET (a collection whose members come with it).
using LinkRead = std::function<Outcome(const std::string &uri)>;
Outcome resolveFromRoot(Service &service, const Steps &steps, const LinkRead &finalRead = {});

// Resolves steps below a value; links are fetched through the service (which may be null).
Outcome resolveBelow(Service *service, json_t *start, const Steps &steps);

}  // namespace redfish
