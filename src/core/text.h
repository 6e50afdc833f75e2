// SPDX-License-Identifier: Apache-2.0
// Small helpers for C strings owned by the library or its callers.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

namespace quarn {

struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// A heap string released with free(), as the C interface hands them out.
using CString = std::unique_ptr<char, FreeDeleter>;

// Copies text into a caller buffer of `size` bytes: at most size - 1 bytes, terminated.
inline void copyBounded(char *buffer, size_t size, std::string_view text)
{
    if (buffer == nullptr || size == 0) {
        return;
    }
    const size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Replaces an owned string field of the record: frees the old one, stores a copy (or NULL).
// Returns false when the copy could not be made (the field is then NULL).
inline bool replaceOwned(char *&field, const char *value)
{
    std::free(field);
    field = nullptr;
    if (value == nullptr) {
        return true;
    }
    field = strdup(value);
    return field != nullptr;
}

inline void releaseOwned(char *&field)
{
    std::free(field);
    field = nullptr;
}

}  // namespace quarn
