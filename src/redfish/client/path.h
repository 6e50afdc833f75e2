// SPDX-License-Identifier: Apache-2.0
// The path syntax: "/Systems[0]/Oem", "/Systems[Id=1]/BootProgress/LastState",
// resolved by following links (path_resolver.h).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <jansson.h>

namespace redfish {

struct PathStep {
    enum class Selector { None, Index, Filter };
    std::string name;  // may be empty for a bare "[N]"
    Selector selector = Selector::None;
    size_t index = 0;
    std::string property;
    std::string value;
};

using Steps = std::vector<PathStep>;

// nullopt for a malformed path (unbalanced brackets, unknown operator, bad index).
std::optional<Steps> parsePath(const std::string &path);

// Steps built in code, never parsed: an id from a caller or a BMC answer
// stays one value whatever it holds, and cannot name another resource.
// PathBuilder{"AccountService", "Accounts"}.member(id) is what the text
// "/AccountService/Accounts[Id=<id>]" says.
class PathBuilder {
public:
    PathBuilder() = default;
    PathBuilder(std::initializer_list<std::string_view> properties);

    // A property (a link is followed) of what the path names so far.
    PathBuilder &property(std::string_view name);
    // The member of the collection named so far whose "Id" is id.
    PathBuilder &member(std::string_view id);

    const Steps &steps() const & { return steps_; }
    Steps steps() && { return std::move(steps_); }
    // As messages show it: "/Systems[Id=dpu0]/Actions/#ComputerSystem.Reset".
    std::string text() const;

private:
    Steps steps_;
};

// Steps as the path syntax writes them, for messages.
std::string pathText(const Steps &steps);

// The entries a step's index or filter chooses among: the value itself when
// it is an array, else its Members; nullptr when it has neither.
json_t *entriesOf(json_t *value);

}  // namespace redfish
