// SPDX-License-Identifier: Apache-2.0
// What a BMC's service root says it serves of the query options
// ("ProtocolFeaturesSupported"), and the queries this client builds from it.
#pragma once

#include <jansson.h>

#include <cstdint>
#include <optional>
#include <string>

namespace redfish {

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

// An answer that refuses the query rather than the resource.
bool refusesQuery(uint16_t status);

// The URI with the query added to any it already has.
std::string withQuery(const std::string &uri, const std::string &query);

}  // namespace redfish
