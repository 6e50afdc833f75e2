// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/expanded_collection.h"

#include <cstdlib>
#include <cstring>

#include "redfish/client/collection_pages.h"
#include "redfish/client/payload.h"
#include "redfish/client/query_features.h"
#include "redfish/client/redfish_keys.h"
#include "redfish/client/root_cache.h"

namespace redfish {
namespace {

// More than a link; a member the BMC could not read shows as its error beside its link.
bool expanded(json_t *member) { return json_is_object(member) && linkUri(member) == nullptr; }

size_t expandedMembers(json_t *members)
{
    size_t count = 0;
    size_t index = 0;
    json_t *member = nullptr;
    json_array_foreach(members, index, member)
    {
        count += expanded(member) ? 1 : 0;
    }
    return count;
}

// A resource inside the value: a form that expands more than the members
// would change what the collection reads as.
bool holdsResource(json_t *value)
{
    if (json_is_array(value)) {
        size_t index = 0;
        json_t *entry = nullptr;
        json_array_foreach(value, index, entry)
        {
            if (holdsResource(entry)) {
                return true;
            }
        }
        return false;
    }
    if (!json_is_object(value)) {
        return false;
    }
    if (json_object_get(value, kOdataId) != nullptr && json_object_size(value) > 1) {
        return true;
    }
    const char *key = nullptr;
    json_t *member = nullptr;
    json_object_foreach(value, key, member)
    {
        if (holdsResource(member)) {
            return true;
        }
    }
    return false;
}

bool onlyMembersExpanded(json_t *collection)
{
    const char *key = nullptr;
    json_t *member = nullptr;
    json_object_foreach(collection, key, member)
    {
        if (std::strcmp(key, kMembers) != 0 && holdsResource(member)) {
            return false;
        }
    }
    return true;
}

// A resource, not a link with annotations beside it, nor the error of a
// member the BMC could not read.
bool whole(json_t *member)
{
    if (!json_is_object(member) || json_object_get(member, "error") != nullptr) {
        return false;
    }
    const char *key = nullptr;
    json_t *value = nullptr;
    json_object_foreach(member, key, value)
    {
        if (key[0] != '@') {
            return true;
        }
    }
    return false;
}

// What a GET of the member answers, when the expanded answer holds it whole.
std::optional<HttpAnswer> answerOf(json_t *member)
{
    if (!whole(member)) {
        return std::nullopt;
    }
    char *body = json_dumps(member, JSON_COMPACT);
    if (body == nullptr) {
        return std::nullopt;
    }
    HttpAnswer answer;
    answer.result = ExchangeResult::Answered;
    answer.status = 200;
    answer.contentType = "application/json";
    answer.body = body;
    std::free(body);
    return answer;
}

}  // namespace

std::set<std::string> keepExpandedMembers(json_t *members, ReadAhead &ahead)
{
    std::set<std::string> kept;
    size_t index = 0;
    json_t *member = nullptr;
    json_array_foreach(members, index, member)
    {
        const char *uri = json_string_value(json_object_get(member, kOdataId));
        if (uri == nullptr) {
            continue;
        }
        const std::string link = uri;
        if (std::optional<HttpAnswer> answer = answerOf(member)) {
            ahead.keep(link, std::move(*answer));
            kept.insert(link);
        }
        json_array_set_new(members, index, json_pack("{s:s}", kOdataId, link.c_str()));
    }
    return kept;
}

ExpansionAttempt readExpandedCollection(Service &service, const std::string &uri, ReadAhead &ahead)
{
    const std::optional<MemberExpansion> expansion = memberExpansion(cachedQueryFeatures(service));
    if (!expansion) {
        return {};
    }
    Outcome first = exchange(service, "GET", withQuery(uri, expansion->query), nullptr);
    json_t *members = first.payload ? json_object_get(first.payload->json, kMembers) : nullptr;
    if (!first.success && first.status == 404) {
        return {std::nullopt, std::nullopt, expansion->form};
    }
    if (!first.success && refusesQuery(first.status)) {
        markQueryRefused(service, expansion->form);
        return {};
    }
    if (!first.success && first.status != 401) {
        // One member's failure can fail the whole answer (with its status, or
        // cut short, oversized, late): the collection is read plainly now, so
        // the failure stays the member's. A BMC that failed the answer itself
        // is read plainly from then on; a busy one may expand again.
        const bool failedAnswer = (first.status >= 500 && first.status <= 599 && first.status != 503) ||
                                  first.exchange.unreadableBody;
        if (failedAnswer) {
            markQueryRefused(service, QueryForm::ExpandNoLinks);
            markQueryRefused(service, QueryForm::ExpandAll);
        }
        return {};
    }
    if (!first.success) {
        return {std::nullopt, std::move(first), std::nullopt};  // refused credentials refuse the plain read too
    }
    if (!json_is_array(members)) {
        return {};  // no collection: the plain read shows what it is
    }
    const size_t expandedCount = expandedMembers(members);
    if (expandedCount < json_array_size(members)) {
        markQueryRefused(service, expansion->form);
        if (expandedCount == 0 && onlyMembersExpanded(first.payload->json)) {
            // The query was ignored: this is the plain collection already.
            return {std::nullopt, std::move(first), std::nullopt};
        }
        return {};
    }
    if (!onlyMembersExpanded(first.payload->json)) {
        return {};  // served, but not for a collection shaped like this one
    }
    // Copies: the members are turned into links below.
    quarn::JsonRef whole = quarn::JsonRef::adopt(json_deep_copy(first.payload->json));
    if (whole && isPaged(whole.get())) {
        Outcome failedPage;
        whole = withAllPages(service, whole.get(), failedPage);
        if (!whole) {
            return {std::nullopt, std::move(failedPage), std::nullopt};  // as the plain pages fail
        }
    }
    if (!whole) {
        return {};
    }
    ExpandedCollection read;
    read.kept = keepExpandedMembers(json_object_get(whole.get(), kMembers), ahead);
    read.outcome.payload = makeJsonPayload(std::move(whole), &service);
    read.outcome.success = static_cast<bool>(read.outcome.payload);
    if (!read.outcome.success) {
        return {};
    }
    read.outcome.status = first.status;
    read.outcome.exchange = first.exchange;
    return {std::move(read), std::nullopt, std::nullopt};
}

Outcome CollectionRead::operator()(const std::string &uri)
{
    ExpansionAttempt attempt = readExpandedCollection(service_, uri, ahead_);
    if (attempt.expanded) {
        kept_ = std::move(attempt.expanded->kept);
        return std::move(attempt.expanded->outcome);
    }
    if (attempt.answered) {
        return std::move(*attempt.answered);
    }
    Outcome plain = exchange(service_, "GET", uri, nullptr);
    if (attempt.refusedIfFound && plain.success) {
        markQueryRefused(service_, *attempt.refusedIfFound);
    }
    return plain;
}

}  // namespace redfish
