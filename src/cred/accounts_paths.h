// SPDX-License-Identifier: Apache-2.0
// Redfish paths of the account service and of one account.
#pragma once

#include "redfish/member_path.h"

namespace quarn::accounts {

inline constexpr char kAccountsPath[] = "/AccountService/Accounts";

// "/AccountService/Accounts[Id=<id>]", also for messages.
using AccountPath = redfish_path::MemberPath;

// An id from a caller or the BMC that steps out of the member filter, or one
// too long for the path's buffer: the path is not sent.
AccountPath accountPath(const char *accountId);

}  // namespace quarn::accounts
