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
    const size_t start = !id.empty() && id[0] == '-' ? 1 : 0;
    return id.size() > start && id.find_first_not_of("0123456789", start) == std::string::npos;
}

std::optional<MemberByIdHint> askFilter(Service &service, const std::string &collectionUri, const std::string &id,
                                        ReadAhead &ahead)
{
    Outcome filtered = exchange(service, "GET", withQuery(collectionUri, idFilterQuery(id)), nullptr);
    json_t *members = filtered.payload ? json_object_get(filtered.payload->json, kMembers) : nullptr;
    if (!filtered.success || !json_is_array(members)) {
        if (refusesQuery(filtered.status)) {
            markQueryRefused(service, QueryForm::Filter);
        }
        return std::nullopt;
    }
    const bool held = filterHeld(members, id);
    MemberByIdHint hint;
    if (held && json_array_size(members) == 0) {
        // A member whose Id is the number (not the text) matches a search
        // that compares numbers too, yet no text filter.
        if (looksLikeNumber(id)) {
            return std::nullopt;
        }
        hint.found = MemberByIdHint::Found::None;
    } else if (held) {
        hint.found = MemberByIdHint::Found::First;
        hint.uri = json_string_value(json_object_get(json_array_get(members, 0), kOdataId));
    }
    keepExpandedMembers(members, ahead);
    if (!held) {
        markQueryRefused(service, QueryForm::Filter);
        return std::nullopt;
    }
    return hint;
}

}  // namespace

MemberByIdHint askForMemberById(Service &service, const std::string &collectionUri, const std::string &id,
                                ReadAhead &ahead)
{
    if (cachedQueryFeatures(service).filter) {
        if (std::optional<MemberByIdHint> hint = askFilter(service, collectionUri, id, ahead)) {
            return *hint;
        }
    }
    ExpansionAttempt attempt = readExpandedCollection(service, collectionUri, ahead);
    if (attempt.refusedIfFound) {
        markQueryRefused(service, *attempt.refusedIfFound);
    }
    return {};
}

}  // namespace redfish
