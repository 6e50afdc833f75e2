// SPDX-License-Identifier: Apache-2.0
// Deleting the member of a collection that has a given id (sessions, accounts).
#include "core/log.h"
#include "core/status_codes.h"
#include "redfish/client/read_ahead.h"
#include "redfish/collection_search.h"
#include "redfish/exchange_detail.h"
#include "redfish/reads.h"
#include "redfish/write_stages.h"
#include "zezodovo.h"

namespace {
// Log texts and statuses for the collection GET; ReadKind::Collection makes quarn::fetch read it
// as a collection.
constexpr quarn::ReadRow kCollectionRead{nullptr,         "lib_RedfishInit failed",      quarn::status::kFailed,
                                         "GET %s failed.", quarn::status::kGetSendFailed, true,
                                         quarn::ReadKind::Collection};
}  // namespace

// Deletes the member whose Id equals id exactly. A null argument counts as an empty string, so a
// null id looks for an empty Id and a null path reads "".
QuarnStatus Quarnlib_RedfishBmcDeleteFromCollection(const char *collectionPath, const char *id)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    const char *path = collectionPath != nullptr ? collectionPath : "";
    const char *wanted = id != nullptr ? id : "";
    const quarn::Fetched collection = quarn::fetch(__func__, kCollectionRead, path);
    if (!collection) {
        return collection.status;
    }
    // Only the first match in index order is deleted; any later member with the same Id stays.
    quarn::PayloadPtr member = quarn::redfish_collection::findMember(collection.payload.get(), "Id", wanted);
    if (!member) {
        QUARN_LOG("Object %s in %s not found.", wanted, path);
        return quarn::status::kObjectNotPresent;
    }
    // Sends the DELETE on the member and waits for the answer. Result tells a request that never
    // started apart from one that started and then failed.
    auto answer = quarn::redfish_write::startAndWait(quarn::redfish_write::kDelete, member.get(), nullptr);
    switch (answer.result) {
    case quarn::redfish_write::Result::NotStarted:
        QUARN_LOG("DeleteFromCollection: Failed to invoke deletePayloadAsync");
        return quarn::status::kDeleteSendFailed;
    case quarn::redfish_write::Result::Failed:
        QUARN_LOG_WATCHED(watch, "DeleteFromCollection: Async CB return failure. Target:%s/%s \n", path, wanted);
        return quarn::status::kDeleteError;
    case quarn::redfish_write::Result::Succeeded:
        // Only Succeeded falls through to kSuccess; every other result has already returned its
        // own status.
        break;
    }
    return quarn::status::kSuccess;
}
