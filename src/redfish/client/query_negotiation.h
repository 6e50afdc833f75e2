// SPDX-License-Identifier: Apache-2.0
// Query negotiation in one place: what a BMC's service root says it serves
// of the query options ("ProtocolFeaturesSupported"), the queries built from
// it, what an answer says of a form (one verdict for every query), and the
// reads that use them: a collection with its members in the same answer, and
// the member with an id asked of the BMC. A refused form is kept with the
// root (root_cache.h) and forgotten with it. Members that came whole are kept
// in the read-ahead as the answers a GET of each gives, so reading them costs
// no round trip and reads as it would one by one.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "redfish/client/outcome.h"
#include "redfish/client/read_ahead.h"

namespace redfish {

class Service;

// The query forms a BMC may refuse although its root offers them; a refusal
// is kept with the root (root_cache.h).
enum class QueryForm { ExpandNoLinks, ExpandAll, Filter, FilterExpanded };

struct QueryFeatures {
    bool expandNoLinks = false;  // "$expand=."
    bool expandAll = false;      // "$expand=*"
    bool levels = false;         // "($levels=N)"
    bool filter = false;         // "$filter"
    // "$filter" beside a member expansion, in one query: a BMC may serve
    // each alone yet refuse the two together.
    bool filterExpanded = false;

    void withdraw(QueryForm form);
};

// Nothing offered for a root without the object, or a value that is not true.
QueryFeatures queryFeaturesOf(json_t *root);

struct MemberExpansion {
    QueryForm form;
    std::string query;  // "$expand=.($levels=1)"
};

// The query that brings a collection's members inline, one level deep: "."
// where offered, else "*". "~" expands only what sits inside "Links", which a
// collection's members never do. nullopt when neither is offered.
std::optional<MemberExpansion> memberExpansion(const QueryFeatures &features);

// The query that asks a collection for its members with the id, whole where
// the BMC serves that, else as links; nullopt when no filter is offered.
struct IdFilter {
    QueryForm form;
    std::string query;
};
std::optional<IdFilter> idFilter(const QueryFeatures &features, const std::string &id);

// "$filter=Id eq 'x'" for a URL: the quote doubled, everything but unreserved
// characters percent-encoded.
std::string idFilterQuery(const std::string &id);

// What an answer to a query says of its form.
enum class QueryVerdict {
    Served,          // a 2xx: the answer shows whether the form was honoured
    RefusedIfFound,  // 404: the form is refused only if the resource exists
    Refused,         // 400, 405, 501: the form is refused
    AnswerFailed,    // a 5xx but 503, or a body that could not be read: the BMC cannot build such answers
    Unauthorized,    // 401: the plain read is refused as well
    Failed,          // anything else (busy, not answered): read plainly, mark nothing
};
QueryVerdict verdictOn(const Outcome &answer);

// The URI with the query added to any it already has.
std::string withQuery(const std::string &uri, const std::string &query);

struct ExpandedCollection {
    // The collection as a plain read gives it: members as links, every page in it.
    Outcome outcome;
    // Members whose answers were kept; a member the BMC could not read
    // inside the answer is left to its own read.
    std::set<std::string> kept;
};

struct ExpansionAttempt {
    // None when nothing is offered, or the answer is no collection with every
    // member expanded: the caller then reads the plain collection.
    std::optional<ExpandedCollection> expanded;
    // The collection's outcome as a plain read would give it: the BMC
    // ignored the query, or refused the credentials (as it would the plain read).
    std::optional<Outcome> answered;
    // A 404 refuses the form only if the collection exists, which the caller
    // knows or learns from the plain read; it marks the form refused then.
    std::optional<QueryForm> refusedIfFound;
};

// A refusal (400, 405, 501) or an answer that did not expand marks the form
// refused for the BMC (root_cache.h), a failed answer (a 5xx other than 503,
// an unreadable body) every form of expansion; after any failure but a 401
// the collection is read plainly.
ExpansionAttempt readExpandedCollection(Service &service, const std::string &uri, ReadAhead &ahead);

// Keeps the answer of each member the array holds whole, and leaves a link
// in its place; returns the URIs of those kept.
std::set<std::string> keepExpandedMembers(json_t *members, ReadAhead &ahead);

// Reads the link a collection path ends on: expanded where it can be, else
// plain. The members it kept are in kept() afterwards.
class CollectionRead {
public:
    CollectionRead(Service &service, ReadAhead &ahead) : service_(service), ahead_(ahead) {}

    Outcome operator()(const std::string &uri);
    const std::set<std::string> &kept() const { return kept_; }

private:
    Service &service_;
    ReadAhead &ahead_;
    std::set<std::string> kept_;
};

// What a filtered read of a collection said of the member with the id.
struct FilteredLookup {
    enum class Said { Nothing, None, Member } said = Said::Nothing;
    std::string memberUri;  // for Member: the first member the BMC named, whole in the read-ahead where it came so
    // A 404 refuses the form only if the collection exists, which the caller
    // learns from the plain read; it marks the form refused then.
    std::optional<QueryForm> refusedIfFound;
};

// Asks the collection (read or not) for its members with the id: whole where
// the BMC serves a filter beside an expansion, else as links. A refused form
// is marked and the next one asked; an answer that shows other members marks
// filters refused.
FilteredLookup askFilteredCollection(Service &service, const std::string &collectionUri, const std::string &id,
                                     ReadAhead &ahead);

struct MemberByIdHint {
    enum class Found { Unknown, None, First } found = Found::Unknown;
    std::string uri;  // for First: the first member the BMC named as having the id
};

// collectionUri: a collection the caller has read, so it exists.
MemberByIdHint askForMemberById(Service &service, const std::string &collectionUri, const std::string &id,
                                ReadAhead &ahead);

}  // namespace redfish
