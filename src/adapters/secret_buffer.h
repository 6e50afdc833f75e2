// A zero-filled local buffer for a secret (password, shared secret, token),
// wiped when it goes out of scope.
#pragma once

#include <cstddef>
#include <cstring>

namespace quarn::vendor {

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

}  // namespace quarn::vendor
