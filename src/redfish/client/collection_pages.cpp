// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/collection_pages.h"

#include <set>
#include <string>

#include "redfish/client/redfish_keys.h"

namespace redfish {
namespace {

// nullptr when the page has no next link or it is not a string.
const char *nextLinkOf(json_t *page) { return json_string_value(json_object_get(page, kNextLink)); }

}  // namespace

bool isPaged(json_t *collection)
{
    // A next link on an object without an array of members does not count as paged.
    return json_is_array(json_object_get(collection, kMembers)) && nextLinkOf(collection) != nullptr;
}

quarn::JsonRef withAllPages(Service &service, json_t *firstPage, Outcome &failed)
{
    // Copies leave the caller's first page untouched, and the merged members are set back into the
    // copy at the end.
    quarn::JsonRef merged = quarn::JsonRef::adopt(json_copy(firstPage));
    quarn::JsonRef members = quarn::JsonRef::adopt(json_copy(json_object_get(firstPage, kMembers)));
    if (!merged || !members) {
        failed = Outcome{};
        failed.exchange.result = ExchangeResult::Failed;
        failed.exchange.reason = "out of memory";
        return {};
    }
    std::set<std::string> seen;
    // Seeding the collection's own id makes a next link back to the first page end the walk.
    if (const char *self = json_string_value(json_object_get(firstPage, kOdataId))) {
        seen.insert(self);
    }
    quarn::JsonRef page = quarn::JsonRef::borrow(firstPage);
    // The count includes the first page, so at most kMaxCollectionPages pages are merged.
    for (size_t pages = 1; pages < kMaxCollectionPages; ++pages) {
        const char *next = nextLinkOf(page.get());
        // A next link already seen returns false from insert and ends the walk, as a missing link
        // does.
        if (next == nullptr || !seen.insert(next).second) {
            break;
        }
        Outcome outcome = exchange(service, "GET", next, nullptr);
        json_t *entries = outcome.payload ? json_object_get(outcome.payload->json, kMembers) : nullptr;
        // A page without an array of members fails the whole read even when its HTTP answer
        // succeeded.
        if (!outcome.success || !json_is_array(entries)) {
            outcome.success = false;
            failed = std::move(outcome);
            return {};
        }
        json_array_extend(members.get(), entries);
        page = quarn::JsonRef::borrow(outcome.payload->json);
    }
    // json_object_set takes its own reference to the members, so merged keeps them after the local
    // reference goes.
    json_object_set(merged.get(), kMembers, members.get());
    // Without the next link, isPaged on the result is false.
    json_object_del(merged.get(), kNextLink);
    return merged;
}

}  // namespace redfish
