// SPDX-License-Identifier: Apache-2.0
// The id of a BMC account, found by its user name.
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/client/read_ahead.h"
#include "redfish/collection_search.h"
#include "redfish/member_text.h"
#include "redfish/reads.h"
#include "zezodovo.h"

QuarnStatus Quarnlib_RedfishBmcGetAccountId(const char *userName, char *accountId)
{
    quarn::ServicePtr service = quarn::openService();
    if (!service) {
        QUARN_LOG("lib_RedfishInit failed");
        return quarn::status::kFailed;
    }
    redfish::ReadAhead ahead(*service);
    quarn::PayloadPtr accounts = quarn::getCollection(service.get(), "/AccountService/Accounts", ahead);
    if (!accounts) {
        QUARN_LOG("GET /AccountService/Accounts failed");
        return quarn::status::kGetSendFailed;
    }
    // User names compare exactly: BMC accounts are case-sensitive.
    quarn::PayloadPtr account = quarn::redfish_collection::findMember(accounts.get(), "UserName",
                                                                       userName != nullptr ? userName : "");
    if (!account) {
        return quarn::status::kAccountNotPresent;
    }
    quarn::redfish_text::copyMember(account.get(), quarn::redfish_text::kId, accountId, QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}
