// SPDX-License-Identifier: Apache-2.0
// BMC accounts: single accounts with vendorSpec's current credentials, and
// the library's own service account.
#pragma once

#include "zezodovo.h"

namespace quarn::accounts {

QuarnStatus addAccount(const char *userName, const char *password);
QuarnStatus updateAccount(const char *accountId, const char *password);
QuarnStatus deleteAccount(const char *userName);
// Adds the account, or gives an existing one the password.
QuarnStatus createPermanentAccount(const char *userName, const char *password);
QuarnStatus credentialBootstrapSet(bool enable);

// Makes these vendorSpec's credentials when the BMC accepts them.
QuarnStatus validateAccount(const char *userName, const char *password);
QuarnStatus setupServiceAccount();
// The key cache's password while the BMC takes it, else a new service account.
QuarnStatus validateAndUpdateServicePassword();

}  // namespace quarn::accounts
