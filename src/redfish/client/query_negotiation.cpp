// SPDX-License-Identifier: Apache-2.0
// Query negotiation: which $expand and $filter forms a BMC's root offers,
// the queries built from them, what an answer says of a form, and the reads
// that use them (a collection with its members inside, a member by id).
#include "redfish/client/query_negotiation.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "redfish/client/collection_pages.h"
#include "redfish/client/exchange_policy.h"
#include "redfish/client/payload.h"
#include "redfish/client/redfish_keys.h"
#include "redfish/client/root_cache.h"

namespace redfish {
namespace {

bool offered(json_t *features, const char *name) { return json_is_true(json_object_get(features, name)); }

std::string percentEncoded(const std::string &text)
{
    std::string encoded;
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

bool QueryFeatures::*flagOf(QueryForm form)
{
    switch (form) {
    case QueryForm::ExpandNoLinks:
        return &QueryFeatures::expandNoLinks;
    case QueryForm::ExpandAll:
        return &QueryFeatures::expandAll;
    case QueryForm::FilterExpanded:
        return &QueryFeatures::filterExpanded;
    case QueryForm::Filter:
        break;
    }
    return &QueryFeatures::filter;
}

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

}  // namespace

void QueryFeatures::withdraw(QueryForm form) { this->*flagOf(form) = false; }

QueryFeatures queryFeaturesOf(json_t *root)
{
    json_t *supported = json_object_get(root, "ProtocolFeaturesSupported");
    json_t *expand = json_object_get(supported, "ExpandQuery");
    QueryFeatures features;
    features.expandNoLinks = offered(expand, "NoLinks");
    features.expandAll = offered(expand, "ExpandAll");
    features.levels = offered(expand, "Levels");
    features.filter = offered(supported, "FilterQuery");
    features.filterExpanded = features.filter;
    return features;
}

std::optional<MemberExpansion> memberExpansion(const QueryFeatures &features)
{
    const char *levels = features.levels ? "($levels=1)" : "";
    if (features.expandNoLinks) {
        return MemberExpansion{QueryForm::ExpandNoLinks, std::string("$expand=.") + levels};
    }
    if (features.expandAll) {
        return MemberExpansion{QueryForm::ExpandAll, std::string("$expand=*") + levels};
    }
    return std::nullopt;
}

std::string idFilterQuery(const std::string &id)
{
    std::string literal;
    for (char c : id) {
        literal += c;
        if (c == '\'') {
            literal += '\'';
        }
    }
    return "$filter=" + percentEncoded("Id eq '" + literal + "'");
}

std::optional<IdFilter> idFilter(const QueryFeatures &features, const std::string &id)
{
    if (!features.filter) {
        return std::nullopt;
    }
    const std::optional<MemberExpansion> expansion = memberExpansion(features);
    if (features.filterExpanded && expansion) {
        return IdFilter{QueryForm::FilterExpanded, idFilterQuery(id) + "&" + expansion->query};
    }
    return IdFilter{QueryForm::Filter, idFilterQuery(id)};
}

QueryVerdict verdictOn(const Outcome &answer)
{
    if (answer.success) {
        return QueryVerdict::Served;
    }
    switch (answer.status) {
    case 404:
        return QueryVerdict::RefusedIfFound;
    case 400:
    case 405:
    case 501:
        return QueryVerdict::Refused;
    case 401:
        return QueryVerdict::Unauthorized;
    default:
        break;
    }
    const bool serverFault = answer.status >= 500 && answer.status <= 599 && answer.status != 503;
    return serverFault || answer.exchange.unreadableBody ? QueryVerdict::AnswerFailed : QueryVerdict::Failed;
}

std::string withQuery(const std::string &uri, const std::string &query)
{
    return uri + (uri.find('?') == std::string::npos ? '?' : '&') + query;
}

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
    switch (verdictOn(first)) {
    case QueryVerdict::Served:
        break;
    case QueryVerdict::RefusedIfFound:
        return {std::nullopt, std::nullopt, expansion->form};
    case QueryVerdict::Refused:
        markQueryRefused(service, expansion->form);
        return {};
    case QueryVerdict::AnswerFailed:
        // A BMC that failed the answer itself is read plainly from then on.
        markQueryRefused(service, QueryForm::ExpandNoLinks);
        markQueryRefused(service, QueryForm::ExpandAll);
        return {};
    case QueryVerdict::Unauthorized:
        return {std::nullopt, std::move(first), std::nullopt};  // refused credentials refuse the plain read too
    case QueryVerdict::Failed:
        // One member's failure can fail the whole answer (with its status, or
        // cut short, oversized, late): the collection is read plainly now, so
        // the failure stays the member's; a busy BMC may expand again.
        return {};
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

FilteredLookup askFilteredCollection(Service &service, const std::string &collectionUri, const std::string &id,
                                     ReadAhead &ahead)
{
    FilteredLookup lookup;
    while (std::optional<IdFilter> filter = idFilter(cachedQueryFeatures(service), id)) {
        Outcome filtered = exchange(service, "GET", withQuery(collectionUri, filter->query), nullptr);
        json_t *members = filtered.payload ? json_object_get(filtered.payload->json, kMembers) : nullptr;
        switch (verdictOn(filtered)) {
        case QueryVerdict::Served:
            break;
        case QueryVerdict::RefusedIfFound:
            lookup.refusedIfFound = filter->form;
            return lookup;
        case QueryVerdict::Refused:
            markQueryRefused(service, filter->form);
            continue;  // the filter alone may be served
        case QueryVerdict::AnswerFailed:
        case QueryVerdict::Unauthorized:
        case QueryVerdict::Failed:
            return lookup;  // the plain read says what the BMC makes of the collection
        }
        if (!json_is_array(members)) {
            return lookup;
        }
        const bool held = filterHeld(members, id);
        const size_t count = json_array_size(members);
        const char *first = json_string_value(json_object_get(json_array_get(members, 0), kOdataId));
        if (held && count > 0) {
            lookup.said = FilteredLookup::Said::Member;
            lookup.memberUri = first;
        } else if (held && !looksLikeNumber(id)) {
            // A member whose Id is the number (not the text) matches a search
            // that compares numbers too, yet no text filter.
            lookup.said = FilteredLookup::Said::None;
        }
        const size_t kept = keepExpandedMembers(members, ahead).size();
        if (!held) {
            markQueryRefused(service, QueryForm::Filter);
        } else if (filter->form == QueryForm::FilterExpanded && kept < count) {
            markQueryRefused(service, QueryForm::FilterExpanded);  // filtered, yet not expanded
        }
        return lookup;
    }
    return lookup;
}

MemberByIdHint askForMemberById(Service &service, const std::string &collectionUri, const std::string &id,
                                ReadAhead &ahead)
{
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
    ExpansionAttempt attempt = readExpandedCollection(service, collectionUri, ahead);
    if (attempt.refusedIfFound) {
        markQueryRefused(service, *attempt.refusedIfFound);
    }
    return {};
}

}  // namespace redfish
