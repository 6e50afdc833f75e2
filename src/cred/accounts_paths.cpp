#include "cred/accounts_paths.h"

#include "redfish/member_path.h"

namespace quarn::accounts {
namespace {
// The longest path the account requests send, as their 256-byte buffers hold it.
constexpr size_t kLongestPath = 255;
}  // namespace

AccountPath accountPath(const char *accountId)
{
    quarn::redfish_path::MemberPath path = quarn::redfish_path::memberById(kAccountsPath, accountId);
    const bool sendable = path.sendable && path.text.size() <= kLongestPath;
    return {std::move(path.text), sendable};
}

}  // namespace quarn::accounts
