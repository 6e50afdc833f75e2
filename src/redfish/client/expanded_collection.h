// SPDX-License-Identifier: Apache-2.0
// A collection read with its members in the same answer, where the BMC's root
// offers an expansion the BMC has not refused. The members are kept in a
// read-ahead as the answers a GET of each gives, so that reading them costs
// no round trip and reads as it would one by one.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "redfish/client/query_features.h"
#include "redfish/client/read_ahead.h"
#include "redfish/client/exchange_policy.h"

namespace redfish {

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

}  // namespace redfish
