// SPDX-License-Identifier: Apache-2.0
// The path syntax: "/Systems[0]/Oem", "/Systems[Id=1]/BootProgress/LastState",
// resolved by following links.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "redfish/client/transport.h"

namespace redfish {

struct PathStep {
    enum class Selector { None, Index, Filter };
    std::string name;  // may be empty for a bare "[N]"
    Selector selector = Selector::None;
    size_t index = 0;
    std::string property;
    std::string value;
};

// nullopt for a malformed path (unbalanced brackets, unknown operator, bad index).
std::optional<std::vector<PathStep>> parsePath(const std::string &path);

// The entries a step's index or filter chooses among: the value itself when
// it is an array, else its Members; nullptr when it has neither.
json_t *entriesOf(json_t *value);

// Resolves steps from the service root, the cached one while it serves (see
// root_cache.h). A step that does not resolve although every request was
// answered fails with the last answered status, and the calling thread's
// exchange record names the step and why (ExchangeResult::NotResolved).
Outcome resolveFromRoot(Service &service, const std::vector<PathStep> &steps);

// Resolves steps below a value; links are fetched through the service (which may be null).
Outcome resolveBelow(Service *service, json_t *start, const std::vector<PathStep> &steps);

}  // namespace redfish
