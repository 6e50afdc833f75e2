// SPDX-License-Identifier: Apache-2.0
#include "cred/key_cache.h"

#include <cerrno>

namespace quarn::keycache {
namespace {

// Keys the library stores carry no attributes of their own.
constexpr char kKeyTypeName[] = "UndefinedKeyName";
constexpr char kNoAttributes[] = "";

TVK_ReturnStatus finish(const TVK_SyscallResult &result)
{
    if (result.error != 0) {
        errno = -result.error;
    }
    return result.status;
}

}  // namespace

TVK_ReturnStatus add(const char *name, const void *value, uint32_t length)
{
    return finish(TVK_KeyCacheAdd(name, kKeyTypeName, nullptr, kNoAttributes, value, length));
}

TVK_ReturnStatus remove(const char *name) { return finish(TVK_KeyCacheRemove(name)); }

TVK_ReturnStatus get(const char *name, void *value, uint32_t valueSize, uint32_t *length)
{
    // The kernel fills two attribute texts on every get; the library ignores them.
    char typeAttribute[100] = {};
    char extraAttribute[17] = {};
    return finish(TVK_KeyCacheGet(name, typeAttribute, extraAttribute, value, valueSize, length));
}

}  // namespace quarn::keycache
