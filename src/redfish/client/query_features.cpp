// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/query_features.h"

#include <cctype>
#include <cstdio>

namespace redfish {
namespace {

// Only a JSON true counts as offered; a missing object or member, or any other value, reads as not
// offered.
bool offered(json_t *features, const char *name) { return json_is_true(json_object_get(features, name)); }

std::string percentEncoded(const std::string &text)
{
    std::string encoded;
    for (unsigned char c : text) {
        // RFC 3986 unreserved characters pass through and every other byte becomes %XX, so "Id eq
        // 'a'" becomes "Id%20eq%20%27a%27".
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            // Four bytes hold '%', two hex digits and the terminator; the unsigned char keeps
            // bytes above 0x7F to two digits.
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            encoded += escape;
        }
    }
    return encoded;
}

// Maps a form to the flag that withdraw clears; Filter, and any value outside the listed cases,
// maps to filter.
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
    // The root names no feature for a filter beside an expansion, so the pair is assumed wherever
    // filter is offered, until withdrawn.
    features.filterExpanded = features.filter;
    return features;
}

std::optional<MemberExpansion> memberExpansion(const QueryFeatures &features)
{
    const char *levels = features.levels ? "($levels=1)" : "";
    // NoLinks is asked before ExpandAll; with levels offered, the result is
    // "$expand=.($levels=1)", else "$expand=.".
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
    // A quote is doubled before encoding: the id a'b becomes the literal 'a''b'.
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
    // The combined form is used only while it is not withdrawn and an expansion remains; otherwise
    // the filter is sent alone.
    if (features.filterExpanded && expansion) {
        return IdFilter{QueryForm::FilterExpanded, idFilterQuery(id) + "&" + expansion->query};
    }
    return IdFilter{QueryForm::Filter, idFilterQuery(id)};
}

bool refusesQuery(uint16_t status) { return status == 400 || status == 404 || status == 405 || status == 501; }

std::string withQuery(const std::string &uri, const std::string &query)
{
    // "/x" with "q" gives "/x?q"; "/x?a=1" with "q" gives "/x?a=1&q".
    return uri + (uri.find('?') == std::string::npos ? '?' : '&') + query;
}

}  // namespace redfish
