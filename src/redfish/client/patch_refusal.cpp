// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/patch_refusal.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string_view>

namespace redfish {
namespace {

// Redfish messages sit under this key, either on the answer itself or after a property name as its
// suffix.
constexpr char kExtendedInfo[] = "@Message.ExtendedInfo";

// Registry prefixes and versions differ between BMCs ("Base.1.8.", "Base.1.16."):
// only the last component of a MessageId names the message.
constexpr std::string_view kRefusals[] = {"PropertyNotWritable", "PropertyValueNotInList",
                                          "PropertyValueTypeError", "PropertyValueFormatError", "PropertyUnknown"};

bool isRefusal(json_t *message)
{
    const char *id = json_string_value(json_object_get(message, "MessageId"));
    if (id == nullptr) {
        return false;
    }
    std::string_view name(id);
    // Only the text after the last dot is compared: "Base.1.16.PropertyUnknown" gives
    // "PropertyUnknown", and an id without a dot is compared whole.
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        name.remove_prefix(dot + 1);
    }
    return std::find(std::begin(kRefusals), std::end(kRefusals), name) != std::end(kRefusals);
}

std::string textOf(json_t *message)
{
    // Message is preferred, and an empty Message falls back to MessageId; when both are missing or
    // empty the result is "", which callers read as no refusal.
    for (const char *member : {"Message", "MessageId"}) {
        const char *text = json_string_value(json_object_get(message, member));
        if (text != nullptr && text[0] != '\0') {
            return text;
        }
    }
    return {};
}

// What a PATCH body sets, as the BMC may name it: "Boot/BootSourceOverrideTarget"
// (a JSON pointer without "#/"), "Boot", and the bare name "BootSourceOverrideTarget".
struct SetProperties {
    // Full slash-separated paths beside bare keys; std::less<> lets the string_view lookups below
    // search without building a std::string.
    std::set<std::string, std::less<>> paths;
    std::set<std::string, std::less<>> names;
};

void collect(json_t *object, const std::string &prefix, SetProperties &set)
{
    const char *key = nullptr;
    json_t *value = nullptr;
    json_object_foreach(object, key, value)
    {
        // Skipping an annotated key also skips anything nested below it.
        if (std::string_view(key).find('@') != std::string_view::npos) {
            continue;  // an annotation sent along, not a property
        }
        // For {"Boot":{"BootSourceOverrideTarget":"Pxe"}} the paths are "Boot" and
        // "Boot/BootSourceOverrideTarget", and the names are those two keys bare.
        const std::string path = prefix + key;
        set.paths.insert(path);
        set.names.insert(key);
        // Only objects are descended into; arrays and scalars end their path.
        if (json_is_object(value)) {
            collect(value, path + "/", set);
        }
    }
}

std::string_view withoutPointerPrefix(std::string_view text)
{
    // "#/" is tried before "/", so "#/Boot" loses both characters; text without either prefix is
    // returned whole.
    for (std::string_view prefix : {"#/", "/"}) {
        if (text.substr(0, prefix.size()) == prefix) {
            return text.substr(prefix.size());
        }
    }
    return text;
}

bool namesSetProperty(json_t *message, const SetProperties &set)
{
    size_t index = 0;
    json_t *related = nullptr;
    // A RelatedProperties entry must match a full path. A missing or non-array member makes
    // jansson's loop run no times.
    json_array_foreach(json_object_get(message, "RelatedProperties"), index, related)
    {
        const char *pointer = json_string_value(related);
        if (pointer != nullptr && set.paths.contains(withoutPointerPrefix(pointer))) {
            return true;
        }
    }
    json_t *argument = nullptr;
    // MessageArgs may match a full path or just a bare name; arguments that are not strings are
    // skipped.
    json_array_foreach(json_object_get(message, "MessageArgs"), index, argument)
    {
        const char *text = json_string_value(argument);
        if (text == nullptr) {
            continue;
        }
        const std::string_view named = withoutPointerPrefix(text);
        if (set.paths.contains(named) || set.names.contains(named)) {
            return true;
        }
    }
    return false;
}

std::string firstRefusal(json_t *messages, const SetProperties *mustName)
{
    size_t index = 0;
    json_t *message = nullptr;
    json_array_foreach(messages, index, message)
    {
        // A null mustName accepts any refusal; otherwise a refusal that names none of the sent
        // properties is passed over.
        if (isRefusal(message) && (mustName == nullptr || namesSetProperty(message, *mustName))) {
            return textOf(message);
        }
    }
    return {};
}

// Messages beside a property name it by where they stand.
std::string besideProperties(json_t *sent, json_t *answer)
{
    const char *key = nullptr;
    json_t *value = nullptr;
    json_object_foreach(sent, key, value)
    {
        std::string refusal = firstRefusal(json_object_get(answer, (std::string(key) + kExtendedInfo).c_str()), nullptr);
        if (refusal.empty() && json_is_object(value)) {
            // Recurses only when nothing was found at this level and the sent value is an object;
            // an answer without that object gives null, and the branch then finds nothing.
            refusal = besideProperties(value, json_object_get(answer, key));
        }
        if (!refusal.empty()) {
            return refusal;
        }
    }
    return {};
}

}  // namespace

std::string patchRefusal(json_t *sentBody, json_t *answer)
{
    // Anything but two objects gives "", meaning no refusal.
    if (!json_is_object(sentBody) || !json_is_object(answer)) {
        return {};
    }
    SetProperties set;
    collect(sentBody, "", set);
    // The answer's own message list counts only refusals that name a sent property; when none
    // does, messages placed beside the properties are tried.
    std::string refusal = firstRefusal(json_object_get(answer, kExtendedInfo), &set);
    return refusal.empty() ? besideProperties(sentBody, answer) : refusal;
}

}  // namespace redfish
