// Redfish paths of the account service and of one account.
#pragma once

#include <string>

namespace quarn::accounts {

inline constexpr char kAccountsPath[] = "/AccountService/Accounts";

struct AccountPath {
    std::string text;  // "/AccountService/Accounts[Id=<id>]", also for messages
    bool sendable;     // false when the id would name another resource
};

// An id from a caller or the BMC holding '/', '[' or ']' would step out of
// the member filter, and one too long for the path would be cut: neither is sent.
AccountPath accountPath(const char *accountId);

}  // namespace quarn::accounts
