// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/path.h"

#include <cstdlib>

#include "redfish/client/redfish_keys.h"

namespace redfish {
namespace {

// Accepts one to nine decimal digits and nothing else, so signs, spaces and an empty index are
// refused and strtoul cannot go past 999999999; "07" gives 7.
bool parseIndex(const std::string &text, size_t &index)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    index = static_cast<size_t>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

// Splits one component into a name and an optional bracketed selector: "Systems" is a bare name,
// "Systems[2]" an index, "Systems[Id=1]" a filter, and "[3]" an index with an empty name. A stray
// ']' outside the brackets is refused.
std::optional<PathStep> parseStep(const std::string &component)
{
    PathStep step;
    const size_t open = component.find('[');
    if (open == std::string::npos) {
        if (component.find(']') != std::string::npos) {
            return std::nullopt;
        }
        step.name = component;
        return step;
    }
    if (component.back() != ']') {
        return std::nullopt;
    }
    step.name = component.substr(0, open);
    // Drops both brackets: for "Systems[Id=1]", open is 7 and size is 13, so the four characters
    // from 8 give "Id=1".
    const std::string inside = component.substr(open + 1, component.size() - open - 2);
    if (inside.find_first_of("[]") != std::string::npos || step.name.find(']') != std::string::npos) {
        return std::nullopt;
    }
    // The first '=' splits the property from the value, so "Id=" leaves an empty value, which
    // still passes the checks below.
    const size_t equals = inside.find('=');
    if (equals == std::string::npos) {
        step.selector = PathStep::Selector::Index;
        if (!parseIndex(inside, step.index)) {
            return std::nullopt;
        }
        return step;
    }
    step.selector = PathStep::Selector::Filter;
    step.property = inside.substr(0, equals);
    step.value = inside.substr(equals + 1);
    // Only equality is known; anything like "<=", "!=" or an empty name is not.
    if (step.property.empty() || step.property.find_first_of("<>!~") != std::string::npos ||
        step.value.find('=') != std::string::npos) {
        return std::nullopt;
    }
    return step;
}

}  // namespace

json_t *entriesOf(json_t *value)
{
    if (json_is_array(value)) {
        return value;
    }
    json_t *members = json_object_get(value, kMembers);
    return json_is_array(members) ? members : nullptr;
}

// Splits only on a '/' outside brackets, so a filter value may hold one: "/Chassis[Id=a/b]" is a
// single step. Leading, doubled and trailing slashes add nothing, and both "" and "/" give an
// empty list rather than nullopt.
std::optional<std::vector<PathStep>> parsePath(const std::string &path)
{
    std::vector<PathStep> steps;
    std::string component;
    int depth = 0;
    auto flush = [&]() -> bool {
        if (component.empty()) {
            return true;  // "//" and a trailing "/" add nothing
        }
        auto step = parseStep(component);
        component.clear();
        if (!step) {
            return false;
        }
        steps.push_back(std::move(*step));
        return true;
    };
    for (char c : path) {
        if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        }
        // A depth above one means nested brackets, and a depth below zero means a ']' came before
        // its '['; either makes the path malformed.
        if (depth < 0 || depth > 1) {
            return std::nullopt;
        }
        if (c == '/' && depth == 0) {
            if (!flush()) {
                return std::nullopt;
            }
            continue;
        }
        component += c;
    }
    // The last component has no '/' after it, so it is added only here; a bracket left open is
    // refused.
    if (depth != 0 || !flush()) {
        return std::nullopt;
    }
    return steps;
}

PathBuilder::PathBuilder(std::initializer_list<std::string_view> properties)
{
    for (std::string_view name : properties) {
        property(name);
    }
}

PathBuilder &PathBuilder::property(std::string_view name)
{
    PathStep step;
    step.name = std::string(name);
    steps_.push_back(std::move(step));
    return *this;
}

// Puts the Id filter on the last step when that step has no selector yet, and otherwise on a new
// nameless step. So {"A","B"}.member("x") is "/A/B[Id=x]", and a second member("y") adds
// "/[Id=y]".
PathBuilder &PathBuilder::member(std::string_view id)
{
    if (steps_.empty() || steps_.back().selector != PathStep::Selector::None) {
        steps_.emplace_back();
    }
    PathStep &step = steps_.back();
    step.selector = PathStep::Selector::Filter;
    step.property = "Id";
    step.value = std::string(id);
    return *this;
}

std::string PathBuilder::text() const { return pathText(steps_); }

// Writes names and values as they are, without escaping; an empty list is written as "/".
std::string pathText(const Steps &steps)
{
    std::string text;
    for (const PathStep &step : steps) {
        text += '/';
        text += step.name;
        if (step.selector == PathStep::Selector::Index) {
            text += '[' + std::to_string(step.index) + ']';
        } else if (step.selector == PathStep::Selector::Filter) {
            text += '[' + step.property + '=' + step.value + ']';
        }
    }
    return text.empty() ? "/" : text;
}
}  // namespace redfish
