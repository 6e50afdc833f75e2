// SPDX-License-Identifier: Apache-2.0
#include "host_description.h"

#include <cstdlib>
#include <initializer_list>

namespace kovsys {

namespace {

// Every host has these collections and the default TCP/IP stack, if empty.
void addDefaults(json_t *root)
{
    // Each collection is added as an empty array only when absent; a key already present keeps its
    // value whatever its type, and json_object_set_new passes the new array's reference to root.
    for (const char *collection : {"pNics", "portsets"}) {
        if (json_object_get(root, collection) == nullptr) {
            json_object_set_new(root, collection, json_array());
        }
    }
    if (json_object_get(root, "tcpipStacks") == nullptr) {
        json_object_set_new(root, "tcpipStacks", json_object());
    }
    json_t *stacks = json_object_get(root, "tcpipStacks");
    // If tcpipStacks exists but is not an object, no default stack is added, and stack lookups
    // into it then find nothing.
    if (json_is_object(stacks) && json_object_get(stacks, "defaultTcpipStack") == nullptr) {
        json_object_set_new(stacks, "defaultTcpipStack", json_array());
    }
}

}  // namespace

TVK_ReturnStatus loadHostDescription(JsonPtr &root)
{
    const char *path = std::getenv("KOVSYS_HOST_JSON");
    if (path == nullptr || *path == '\0') {
        root.reset(json_object());
    } else {
        json_error_t error;
        root.reset(json_load_file(path, 0, &error));
    }
    // Covers both a failed load (json_load_file yields NULL) and a file whose top level is an
    // array or scalar; root then holds that value or NULL.
    if (!json_is_object(root.get())) {
        return TVK_BAD_DESCRIPTION;
    }
    addDefaults(root.get());
    return TVK_OK;
}

TVK_ReturnStatus injectedFailure(const json_t *value)
{
    const json_t *status = json_is_object(value) ? json_object_get(value, "status") : nullptr;
    if (!json_is_integer(status)) {
        return TVK_OK;
    }
    const auto code = static_cast<TVK_ReturnStatus>(json_integer_value(status));
    // A status of 0 would read as success, so {"status": 0} is reported as TVK_FAILURE instead.
    return code == TVK_OK ? TVK_FAILURE : code;
}

json_t *findNamed(const json_t *array, const std::string &name)
{
    size_t index;
    json_t *element;
    // Elements without a string "name" are skipped and the first match wins, so a duplicate name
    // later in the array is never found.
    json_array_foreach(array, index, element) {
        const char *elementName = json_string_value(json_object_get(element, "name"));
        if (elementName != nullptr && name == elementName) {
            return element;
        }
    }
    return nullptr;
}

}  // namespace kovsys
