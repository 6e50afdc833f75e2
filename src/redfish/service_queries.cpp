// SPDX-License-Identifier: Apache-2.0
// BMC service queries: sessions opened and closed, the account service's
// password limits and account ids, the first manager's host interface, and
// deleting a member of a collection.
#include <cstring>
#include <string>
#include <string_view>

#include "core/log.h"
#include "core/status_codes.h"
#include "core/text.h"
#include "redfish/client/payload.h"
#include "redfish/client/read_ahead.h"
#include "redfish/exchange_detail.h"
#include "redfish/members.h"
#include "redfish/reads.h"
#include "redfish/service_init.h"
#include "redfish/writes.h"
#include "zezodovo.h"

// Opening a Redfish session and reading its token: from the vendor's OEM part,
// else from the X-Auth-Token header every Redfish service sends.
namespace {

// The token from the answer's OEM part at the record's oemPath, else from
// the header. token is zeroed first.
QuarnStatus readToken(redfishPayload *session, const std::string &headerToken, char *token)
{
    if (token != nullptr) {
        std::memset(token, 0, QUARN_TOKEN_SIZE);
    }
    const char *oemPath = vendorSpec != nullptr ? vendorSpec->oemPath : nullptr;
    quarn::PayloadPtr oem =
        oemPath != nullptr ? quarn::redfish_text::below(session, oemPath).payload : quarn::PayloadPtr();
    if (oem) {
        quarn::redfish_text::copyMember(oem.get(), {"TokenID"}, token, QUARN_TOKEN_SIZE);
    }
    if (token != nullptr && token[0] == '\0' && !headerToken.empty()) {
        quarn::copyBounded(token, QUARN_TOKEN_SIZE, headerToken.c_str());
    }
    if (!oem && headerToken.empty()) {
        QUARN_LOG("POST: Failed to get Token OEM Payload");
        return quarn::status::kFailed;
    }
    if (token == nullptr || token[0] == '\0') {
        QUARN_LOG("POST: Failed to get Token ID : Zero len");
        return quarn::status::kPostError;
    }
    return quarn::status::kSuccess;
}

// The session's Id from its body, else the last segment of its Location.
bool readSessionId(redfishPayload *session, const std::string &location, char *sessionId)
{
    if (session != nullptr && quarn::redfish_text::extractId(session, sessionId, QUARN_NAME_SIZE)) {
        return true;
    }
    std::string trimmed = location;
    while (!trimmed.empty() && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    const size_t slash = trimmed.rfind('/');
    const std::string last = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    if (sessionId == nullptr || last.empty()) {
        return false;
    }
    std::memset(sessionId, 0, QUARN_NAME_SIZE);
    quarn::copyBounded(sessionId, QUARN_NAME_SIZE, last.c_str());
    return true;
}

// Open sessions are a scarce resource on a BMC: one whose token could not be
// had is deleted, by its Location when the answer gave one, else by its Id.
void closeSession(quarn::redfish_write::Target &target, const char *sessionsPath, const std::string &location,
                  const char *sessionId)
{
    if (!location.empty() && target.service) {
        const quarn::PayloadPtr session = quarn::plain_uri::target(*target.service, location.c_str());
        if (session &&
            quarn::redfish_write::writeTo(quarn::redfish_write::kDelete, *session, nullptr).success) {
            return;
        }
        QUARN_LOG("POST: Failed to delete the unusable session at %s", location.c_str());
        return;
    }
    if (sessionId != nullptr && sessionId[0] != '\0') {
        (void)quarn::redfish_collection::deleteMember(sessionsPath, sessionId);
    }
}

// The header's copy of the token is a secret like the caller's.
struct HeaderTokenWipe {
    std::string &token;
    ~HeaderTokenWipe() { explicit_bzero(token.data(), token.size()); }
};

}  // namespace

QuarnStatus quarn::redfish_write::openSession(const char *sessionsPath, const char *jsonBody, char *sessionId,
                                              char *token)
{
    quarn::redfish_write::Target target;
    quarn::redfish_write::Completion posted =
        quarn::redfish_write::send(quarn::redfish_write::kPost, sessionsPath, jsonBody, &target);
    const HeaderTokenWipe wipe{posted.authToken};
    if (posted.status != quarn::status::kSuccess) {
        QUARN_LOG("Failed to post token extract. Error: %s", quarn::status::text(posted.status));
        if (!posted.location.empty()) {
            closeSession(target, sessionsPath, posted.location, nullptr);  // created, then its answer failed
        }
        return posted.status;
    }
    if (!posted.response && posted.authToken.empty()) {
        QUARN_LOG("POST: Failed to get Token Payload");
        closeSession(target, sessionsPath, posted.location, nullptr);
        return quarn::status::kFailed;
    }
    if (!readSessionId(posted.response.get(), posted.location, sessionId)) {
        QUARN_LOG("POST: Failed to get Session ID: Zero len");
        closeSession(target, sessionsPath, posted.location, nullptr);
        return quarn::status::kFailed;
    }
    const QuarnStatus status = readToken(posted.response.get(), posted.authToken, token);
    if (status != quarn::status::kSuccess) {
        closeSession(target, sessionsPath, posted.location, sessionId);
    }
    return status;
}

QuarnStatus Quarnlib_RedfishBMCTokenGet(const char *sessionsPath, const char *jsonBody, char *sessionId,
                                        char *token)
{
    QUARN_EXPORTED_CALL();
    return quarn::redfish_write::openSession(sessionsPath, jsonBody, sessionId, token);
}

// Redfish sessions the library opened, closed again at clean-up.
QuarnStatus Quarnlib_BMCDeleteSession(const char *sessionId)
{
    QUARN_EXPORTED_CALL();
    const QuarnStatus status = quarn::redfish_collection::deleteSession(sessionId).status;
    if (status != 0) {
        QUARN_LOG("Delete session: %s returned: %d\n", sessionId, static_cast<int>(status));
    }
    return status;
}

// The BMC's limits on password length.
namespace {

constexpr quarn::ReadRow kAccountServiceRead{nullptr, "Failed to initialize redfish service.", quarn::status::kFailed,
                                             nullptr, quarn::status::kFailed};

// 0 when the account service does not state the limit.
uint32_t limitOf(redfishPayload *accountService, const char *name)
{
    quarn::PayloadPtr value = quarn::redfish_text::below(accountService, name).payload;
    return value ? static_cast<uint32_t>(redfish::getPayloadIntValue(value.get())) : 0;
}

}  // namespace

QuarnStatus quarn::passwordLengths(uint32_t *minLength, uint32_t *maxLength)
{
    const quarn::Fetched accountService = quarn::fetch(__func__, kAccountServiceRead, "/AccountService");
    if (!accountService) {
        return accountService.status;
    }
    const uint32_t minimum = limitOf(accountService.payload.get(), "MinPasswordLength");
    const uint32_t maximum = limitOf(accountService.payload.get(), "MaxPasswordLength");
    if (minLength != nullptr) {
        *minLength = minimum;
    }
    if (maxLength != nullptr) {
        *maxLength = maximum;
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishGetPasswordLen(uint32_t *minLength, uint32_t *maxLength)
{
    QUARN_EXPORTED_CALL();
    return quarn::passwordLengths(minLength, maxLength);
}

namespace quarn::redfish_collection {

// The first member, in index order, whose text member `memberName` equals
// `wanted` exactly, read in index order until the first match (from the
// answers a read-ahead holds, for a collection read as ReadKind::Collection);
// a member without that text never matches. nullptr: no match.
PayloadPtr findMember(redfishPayload *collection, const char *memberName, std::string_view wanted)
{
    const size_t size = redfish::getCollectionSize(collection);
    for (size_t index = 0; index < size; ++index) {
        PayloadPtr member = redfish_text::memberAt(collection, index).payload;
        if (!member) {
            continue;
        }
        const auto text = redfish_text::member(member.get(), redfish_text::TextProperty{memberName});
        if (text && *text == wanted) {
            return member;
        }
    }
    return nullptr;
}

}  // namespace quarn::redfish_collection

// The id of a BMC account, found by its user name.
namespace {
constexpr quarn::ReadRow kAccountsRead{nullptr,       "lib_RedfishInit failed",      quarn::status::kFailed,
                                       "GET %s failed", quarn::status::kGetSendFailed, false,
                                       quarn::ReadKind::Collection};
}  // namespace

QuarnStatus quarn::findAccountId(const char *userName, char *accountId)
{
    const quarn::Fetched accounts = quarn::fetch(__func__, kAccountsRead, "/AccountService/Accounts");
    if (!accounts) {
        return accounts.status;
    }
    // User names compare exactly: BMC accounts are case-sensitive.
    quarn::PayloadPtr account = quarn::redfish_collection::findMember(accounts.payload.get(), "UserName",
                                                                       userName != nullptr ? userName : "");
    if (!account) {
        return quarn::status::kAccountNotPresent;
    }
    quarn::redfish_text::copyMember(account.get(), quarn::redfish_text::kId, accountId, QUARN_NAME_SIZE);
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishBmcGetAccountId(const char *userName, char *accountId)
{
    QUARN_EXPORTED_CALL();
    return quarn::findAccountId(userName, accountId);
}

// The first manager's first host interface (where credential bootstrapping is switched).
namespace {

constexpr quarn::ReadRow kManagersRead{nullptr, "lib_RedfishInit failed", quarn::status::kFailed, "GET %s failed",
                                       quarn::status::kGetSendFailed};

// The "Id" of a collection's first member; nullopt when it has none.
std::optional<std::string> firstMemberId(redfishPayload *collection)
{
    quarn::PayloadPtr first = quarn::redfish_text::memberAt(collection, 0).payload;
    return first ? quarn::redfish_text::member(first.get(), quarn::redfish_text::kId) : std::nullopt;
}

}  // namespace

QuarnStatus quarn::findHostInterfaceId(char *managerId, char *hostInterfaceId)
{
    const quarn::Fetched managers = quarn::fetch(__func__, kManagersRead, "/Managers");
    if (!managers) {
        return managers.status;
    }
    const auto manager = firstMemberId(managers.payload.get());
    if (manager) {
        quarn::copyBounded(managerId, QUARN_NAME_SIZE, *manager);
    }
    quarn::PayloadPtr interfaces;
    if (manager) {
        redfish::Outcome read =
            quarn::read(*managers.service, quarn::redfish_path::hostInterfaces(manager->c_str()).steps());
        if (read.success) {
            interfaces = std::move(read.payload);
        }
    }
    if (!interfaces) {
        QUARN_LOG("GET /Managers[Id=%s]/HostInterfaces failed", manager ? manager->c_str() : "");
        return quarn::status::kGetSendFailed;
    }
    if (const auto hostInterface = firstMemberId(interfaces.get())) {
        quarn::copyBounded(hostInterfaceId, QUARN_NAME_SIZE, *hostInterface);
    }
    return quarn::status::kSuccess;
}

QuarnStatus Quarnlib_RedfishGetHostInterfaceID(char *managerId, char *hostInterfaceId)
{
    QUARN_EXPORTED_CALL();
    return quarn::findHostInterfaceId(managerId, hostInterfaceId);
}

// Deleting the member of a collection that has a given id (sessions, accounts).
namespace {
constexpr quarn::ReadRow kCollectionRead{nullptr,         "lib_RedfishInit failed",      quarn::status::kFailed,
                                         "GET %s failed.", quarn::status::kGetSendFailed, true,
                                         quarn::ReadKind::Collection};
}  // namespace

QuarnStatus Quarnlib_RedfishBmcDeleteFromCollection(const char *collectionPath, const char *id)
{
    QUARN_EXPORTED_CALL();
    return quarn::redfish_collection::deleteMember(collectionPath, id).status;
}

quarn::redfish_write::Completion quarn::redfish_collection::deleteMember(const char *collectionPath, const char *id)
{
    redfish_write::Completion completion;
    const char *path = collectionPath != nullptr ? collectionPath : "";
    const char *wanted = id != nullptr ? id : "";
    const Fetched collection = fetch("Quarnlib_RedfishBmcDeleteFromCollection", kCollectionRead, path);
    completion.exchange = collection.exchange;
    if (!collection) {
        completion.status = collection.status;
        return completion;
    }
    PayloadPtr member = findMember(collection.payload.get(), "Id", wanted);
    if (!member) {
        QUARN_LOG("Object %s in %s not found.", wanted, path);
        completion.status = status::kObjectNotPresent;
        return completion;
    }
    if (redfish::targetUri(member.get()).empty()) {
        QUARN_LOG("DeleteFromCollection: Failed to invoke deletePayloadAsync");
        completion.status = status::kDeleteSendFailed;
        return completion;
    }
    const redfish::Outcome answer = redfish_write::writeTo(redfish_write::kDelete, *member, nullptr);
    redfish_exchange::note(answer.exchange);
    completion.exchange = answer.exchange;
    if (!answer.success) {
        QUARN_LOG_DETAIL(answer.exchange.failureDetail(),
                         "DeleteFromCollection: Async CB return failure. Target:%s/%s \n", path, wanted);
        completion.status = status::kDeleteError;
    }
    return completion;
}

quarn::redfish_write::Completion quarn::redfish_collection::deleteSession(const char *sessionId)
{
    return deleteMember("/SessionService/Sessions", sessionId);
}
