// SPDX-License-Identifier: Apache-2.0
#include "cred/accounts_paths.h"

namespace quarn::accounts {
namespace {
// The longest path the account requests send, as their 256-byte buffers hold it.
constexpr size_t kLongestPath = 255;
}  // namespace

AccountPath accountPath(const char *accountId)
{
    return redfish_path::memberById(kAccountsPath, accountId, {}, kLongestPath);
}

}  // namespace quarn::accounts
