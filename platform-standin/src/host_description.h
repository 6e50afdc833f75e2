// SPDX-License-Identifier: Apache-2.0
// The simulated host's description: a JSON file named by KOVSYS_HOST_JSON.
#pragma once

#include <jansson.h>

#include <memory>
#include <new>
#include <string>

#include "kovsys.h"

namespace kovsys {

struct JsonDeleter {
    void operator()(json_t *value) const { json_decref(value); }
};
using JsonPtr = std::unique_ptr<json_t, JsonDeleter>;

// Read on every call, so a test can switch hosts between calls. Without the
// setting the host is an empty object. TVK_BAD_DESCRIPTION when unreadable.
TVK_ReturnStatus loadHostDescription(JsonPtr &root);

// A value written as {"status": N} stands for a kernel failure N at that place.
TVK_ReturnStatus injectedFailure(const json_t *value);

// Runs a C entry point's body; running out of memory becomes a status, as no
// exception may leave the library.
template <class Body>
TVK_ReturnStatus noThrow(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return TVK_NO_MEMORY;
    }
}

// The element of an array of objects whose "name" is name, or NULL.
json_t *findNamed(const json_t *array, const std::string &name);

}  // namespace kovsys
