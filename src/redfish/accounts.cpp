// SPDX-License-Identifier: Apache-2.0
// The id of a BMC account, found by its user name.
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/client/read_ahead.h"
#include "redfish/collection_search.h"
#include "redfish/member_text.h"
#include "redfish/reads.h"
#include "zezodovo.h"

namespace {
// Failing to open the service maps to kFailed and a failed GET to kGetSendFailed, each with its
// own log text; the accounts are read as a collection.
constexpr quarn::ReadRow kAccountsRead{nullptr,       "lib_RedfishInit failed",      quarn::status::kFailed,
                                       "GET %s failed", quarn::status::kGetSendFailed, false,
                                       quarn::ReadKind::Collection};
}  // namespace

// Reads the BMC's account collection, picks the member whose UserName matches, and copies that
// member's Id into accountId, bounded by QUARN_NAME_SIZE. A null userName is searched as an empty
// name.
QuarnStatus Quarnlib_RedfishBmcGetAccountId(const char *userName, char *accountId)
{
    const quarn::Fetched accounts = quarn::fetch(__func__, kAccountsRead, "/AccountService/Accounts");
    if (!accounts) {
        // The fetch has already logged the failure, so its status is passed on unchanged.
        return accounts.status;
    }
    // User names compare exactly: BMC accounts are case-sensitive.
    quarn::PayloadPtr account = quarn::redfish_collection::findMember(accounts.payload.get(), "UserName",
                                                                       userName != nullptr ? userName : "");
    if (!account) {
        // No account has that user name. accountId is left as the caller gave it.
        return quarn::status::kAccountNotPresent;
    }
    // accountId must hold QUARN_NAME_SIZE bytes, since that is the bound copyMember is given.
    quarn::redfish_text::copyMember(account.get(), quarn::redfish_text::kId, accountId, QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}
