// SPDX-License-Identifier: Apache-2.0
// The key cache on the Linux kernel keyring: values stay in kernel memory as
// "user" keys inside a keyring of our own, found in (or added to) the
// caller's session keyring. Nothing is logged and nothing reaches the disk.
#include <keyutils.h>

#include <cerrno>

#include "kovsys.h"

namespace {

const char kKeyringName[] = "kovsys:keycache";
const char kKeyType[] = "user";

TVK_SyscallResult result(TVK_ReturnStatus status, int error = 0) { return {status, -error}; }

// The kernel status for a failed keyring call with errno `error`.
TVK_SyscallResult failure(int error)
{
    switch (error) {
    case ENOKEY:
    case EKEYEXPIRED:
    case EKEYREVOKED:
        return result(TVK_NOT_FOUND, error);
    case ENOMEM:
        return result(TVK_NO_MEMORY, error);
    case EINVAL:
        return result(TVK_BAD_PARAM, error);
    case EDQUOT:
        return result(TVK_LIMIT_EXCEEDED, error);
    case ENOSYS:
    case EACCES:
    case EPERM:
        return result(TVK_NOT_AVAILABLE, error);
    default:
        return result(TVK_FAILURE, error);
    }
}

// Our keyring, created on demand; -1 with errno set when absent or unavailable.
key_serial_t keyring(bool create)
{
    const key_serial_t found = keyctl_search(KEY_SPEC_SESSION_KEYRING, "keyring", kKeyringName, 0);
    if (found >= 0 || !create || errno != ENOKEY) {
        return found;
    }
    return add_key("keyring", kKeyringName, nullptr, 0, KEY_SPEC_SESSION_KEYRING);
}

key_serial_t findKey(const char *name)
{
    const key_serial_t ring = keyring(false);
    return ring < 0 ? ring : keyctl_search(ring, kKeyType, name, 0);
}

}  // namespace

extern "C" {

TVK_SyscallResult TVK_KeyCacheAdd(const char *name, const char * /*typeName*/, const void * /*reserved*/,
                                  const char * /*attributes*/, const void *value, uint32_t length)
{
    if (name == nullptr || *name == '\0' || (value == nullptr && length > 0)) {
        return result(TVK_BAD_PARAM);
    }
    const key_serial_t ring = keyring(true);
    if (ring < 0 || add_key(kKeyType, name, value, length, ring) < 0) {
        return failure(errno);
    }
    return result(TVK_OK);
}

TVK_SyscallResult TVK_KeyCacheRemove(const char *name)
{
    if (name == nullptr) {
        return result(TVK_BAD_PARAM);
    }
    const key_serial_t key = findKey(name);
    if (key < 0 || keyctl_invalidate(key) < 0) {
        return failure(errno);
    }
    return result(TVK_OK);
}

TVK_SyscallResult TVK_KeyCacheGet(const char *name, char * /*typeAttr*/, char * /*extraAttr*/, void *value,
                                  uint32_t valueSize, uint32_t *length)
{
    if (name == nullptr || length == nullptr || (value == nullptr && valueSize > 0)) {
        return result(TVK_BAD_PARAM);
    }
    const key_serial_t key = findKey(name);
    if (key < 0) {
        return failure(errno);
    }
    const long stored = keyctl_read(key, static_cast<char *>(value), valueSize);
    if (stored < 0) {
        return failure(errno);
    }
    if (static_cast<unsigned long>(stored) > valueSize) {
        return result(TVK_LIMIT_EXCEEDED);
    }
    *length = static_cast<uint32_t>(stored);
    return result(TVK_OK);
}

}  // extern "C"
