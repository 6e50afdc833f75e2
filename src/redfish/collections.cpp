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

QuarnStatus Quarnlib_RedfishBmcDeleteFromCollection(const char *collectionPath, const char *id)
{
    const quarn::redfish_exchange::ExchangeWatch watch;
    quarn::ServicePtr service = quarn::openService();
    if (!service) {
        QUARN_LOG("lib_RedfishInit failed");
        return quarn::status::kFailed;
    }
    const char *path = collectionPath != nullptr ? collectionPath : "";
    const char *wanted = id != nullptr ? id : "";
    redfish::ReadAhead ahead(*service);
    quarn::PayloadPtr collection = quarn::getCollection(service.get(), path, ahead);
    if (!collection) {
        QUARN_LOG_WATCHED(watch, "GET %s failed.", path);
        return quarn::status::kGetSendFailed;
    }
    quarn::PayloadPtr member = quarn::redfish_collection::findMember(collection.get(), "Id", wanted);
    if (!member) {
        QUARN_LOG("Object %s in %s not found.", wanted, path);
        return quarn::status::kObjectNotPresent;
    }
    auto answer = quarn::redfish_write::startAndWait(quarn::redfish_write::kDelete, member.get(), nullptr);
    switch (answer.result) {
    case quarn::redfish_write::Result::NotStarted:
        QUARN_LOG("DeleteFromCollection: Failed to invoke deletePayloadAsync");
        return quarn::status::kDeleteSendFailed;
    case quarn::redfish_write::Result::Failed:
        QUARN_LOG_WATCHED(watch, "DeleteFromCollection: Async CB return failure. Target:%s/%s \n", path, wanted);
        return quarn::status::kDeleteError;
    case quarn::redfish_write::Result::Succeeded:
        break;
    }
    return quarn::status::kSuccess;
}
