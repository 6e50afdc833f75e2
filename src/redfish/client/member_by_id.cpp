// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/member_by_id.h"

#include "redfish/client/expanded_collection.h"
#include "redfish/client/payload.h"
#include "redfish/client/query_features.h"
#include "redfish/client/redfish_keys.h"
#include "redfish/client/root_cache.h"

namespace redfish {
namespace {

// Every member that came whole has the id: a BMC that ignored the filter
// shows other members.
bool filterHeld(json_t *members, const std::string &id)
{
    // A member without a string @odata.id fails at once. A member that linkUri reports as a link
    // passes without any Id check. An empty array holds.
    size_t index = 0;
    json_t *member = nullptr;
    json_array_foreach(members, index, member)
    {
        const char *uri = json_string_value(json_object_get(member, kOdataId));
        if (uri == nullptr) {
            return false;
        }
        const char *memberId = json_string_value(json_object_get(member, "Id"));
        if (linkUri(member) == nullptr && (memberId == nullptr || id != memberId)) {
            return false;
        }
    }
    return true;
}

bool looksLikeNumber(const std::string &id)
{
    // One optional leading minus, then at least one digit: "7" and "-12" count, while "", "-" and
    // "1a" do not.
    const size_t start = !id.empty() && id[0] == '-' ? 1 : 0;
    return id.size() > start && id.find_first_not_of("0123456789", start) == std::string::npos;
}

}  // namespace

FilteredLookup askFilteredCollection(Service &service, const std::string &collectionUri, const std::string &id,
                                     ReadAhead &ahead)
{
    FilteredLookup lookup;
    // Each pass asks with the form idFilter offers from the cached features; only a refusal goes
    // round again, after marking that form refused.
    while (std::optional<IdFilter> filter = idFilter(cachedQueryFeatures(service), id)) {
        Outcome filtered = exchange(service, "GET", withQuery(collectionUri, filter->query), nullptr);
        json_t *members = filtered.payload ? json_object_get(filtered.payload->json, kMembers) : nullptr;
        // A 404 is handed back unmarked, because it refuses the form only if the collection
        // exists.
        if (!filtered.success && filtered.status == 404) {
            lookup.refusedIfFound = filter->form;
            return lookup;
        }
        if (!filtered.success && refusesQuery(filtered.status)) {
            markQueryRefused(service, filter->form);
            continue;  // the filter alone may be served
        }
        // Any other failure, or an answer with no Members array, leaves the lookup at Nothing.
        if (!filtered.success || !json_is_array(members)) {
            return lookup;  // the plain read says what the BMC makes of the collection
        }
        const bool held = filterHeld(members, id);
        const size_t count = json_array_size(members);
        // When the filter held, every member has a string @odata.id, so with count > 0 first is
        // never null.
        const char *first = json_string_value(json_object_get(json_array_get(members, 0), kOdataId));
        if (held && count > 0) {
            lookup.said = FilteredLookup::Said::Member;
            lookup.memberUri = first;
        } else if (held && !looksLikeNumber(id)) {
            // A member whose Id is the number (not the text) matches a search
            // that compares numbers too, yet no text filter.
            lookup.said = FilteredLookup::Said::None;
        }
        // Whole members are kept even when the filter did not hold, so every answer that came
        // whole still serves later reads.
        const size_t kept = keepExpandedMembers(members, ahead).size();
        // Showing other members means the filter was ignored, so Filter is marked whichever form
        // was asked. If it held but, say, 2 of 3 members came whole, only FilterExpanded is
        // marked.
        if (!held) {
            markQueryRefused(service, QueryForm::Filter);
        } else if (filter->form == QueryForm::FilterExpanded && kept < count) {
            markQueryRefused(service, QueryForm::FilterExpanded);  // filtered, yet not expanded
        }
        return lookup;
    }
    // Reached when idFilter offers no form, at the start or after every offered form was refused;
    // the lookup then says Nothing.
    return lookup;
}

MemberByIdHint askForMemberById(Service &service, const std::string &collectionUri, const std::string &id,
                                ReadAhead &ahead)
{
    // The caller has read the collection, so it exists, and a 404 from a filtered read is marked
    // as a refusal here at once.
    const FilteredLookup lookup = askFilteredCollection(service, collectionUri, id, ahead);
    if (lookup.refusedIfFound) {
        markQueryRefused(service, *lookup.refusedIfFound);
    }
    if (lookup.said == FilteredLookup::Said::Member) {
        return {MemberByIdHint::Found::First, lookup.memberUri};
    }
    if (lookup.said == FilteredLookup::Said::None) {
        return {MemberByIdHint::Found::None, {}};
    }
    // With no answer from a filter, the collection is read expanded only to fill the read-ahead;
    // the result stays Unknown, since the expansion says nothing of the id.
    ExpansionAttempt attempt = readExpandedCollection(service, collectionUri, ahead);
    if (attempt.refusedIfFound) {
        markQueryRefused(service, *attempt.refusedIfFound);
    }
    return {};
}

}  // namespace redfish
