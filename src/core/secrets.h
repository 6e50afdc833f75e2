// SPDX-License-Identifier: Apache-2.0
// Secrets in memory: a local buffer wiped when its scope is left, and the
// wiping of a text that carried one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace quarn {

// A zero-filled local buffer for a secret (password, shared secret, token).
template <size_t Size>
class SecretBuffer {
public:
    SecretBuffer() = default;
    ~SecretBuffer() { explicit_bzero(bytes_, Size); }
    SecretBuffer(const SecretBuffer &) = delete;
    SecretBuffer &operator=(const SecretBuffer &) = delete;

    char *data() { return bytes_; }
    const char *data() const { return bytes_; }
    static constexpr size_t size() { return Size; }

private:
    char bytes_[Size] = {};
};

// Overwrites a text that carried a secret (a request body) and empties it.
inline void wipe(std::string &text)
{
    explicit_bzero(text.data(), text.size());
    text.clear();
}

// VendorSpec::tokenType of a Redfish session token; any other value is a bearer token.
inline constexpr int32_t kSessionTokenType = 2;

}  // namespace quarn
