#include "host_description.h"

#include <cstdlib>

namespace kovsys {

TVK_ReturnStatus loadHostDescription(JsonPtr &root)
{
    const char *path = std::getenv("KOVSYS_HOST_JSON");
    if (path == nullptr || *path == '\0') {
        root.reset(json_object());
        return root ? TVK_OK : TVK_NO_MEMORY;
    }
    json_error_t error;
    root.reset(json_load_file(path, 0, &error));
    return json_is_object(root.get()) ? TVK_OK : TVK_BAD_DESCRIPTION;
}

TVK_ReturnStatus injectedFailure(const json_t *value)
{
    const json_t *status = json_is_object(value) ? json_object_get(value, "status") : nullptr;
    if (!json_is_integer(status)) {
        return TVK_OK;
    }
    const auto code = static_cast<TVK_ReturnStatus>(json_integer_value(status));
    return code == TVK_OK ? TVK_FAILURE : code;
}

json_t *findNamed(const json_t *array, const std::string &name)
{
    size_t index;
    json_t *element;
    json_array_foreach(array, index, element) {
        const char *elementName = json_string_value(json_object_get(element, "name"));
        if (elementName != nullptr && name == elementName) {
            return element;
        }
    }
    return nullptr;
}

}  // namespace kovsys
