// SPDX-License-Identifier: Apache-2.0
// Owning reference to a Jansson value: the one holder of JSON values, for
// request bodies and for the client alike.
#pragma once

#include <jansson.h>

#include <utility>

namespace quarn {

class JsonRef {
public:
    JsonRef() = default;
    // Takes over a reference the caller owns (a "new reference" in Jansson's terms).
    static JsonRef adopt(json_t *value) { return JsonRef(value); }
    // Adds a reference to a borrowed value.
    static JsonRef borrow(json_t *value) { return JsonRef(json_incref(value)); }

    JsonRef(const JsonRef &other) : value_(json_incref(other.value_)) {}
    JsonRef(JsonRef &&other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    JsonRef &operator=(JsonRef other) noexcept
    {
        std::swap(value_, other.value_);
        return *this;
    }
    ~JsonRef() { json_decref(value_); }

    json_t *get() const { return value_; }
    json_t *release() { return std::exchange(value_, nullptr); }
    explicit operator bool() const { return value_ != nullptr; }

private:
    explicit JsonRef(json_t *value) : value_(value) {}
    json_t *value_ = nullptr;
};

}  // namespace quarn
