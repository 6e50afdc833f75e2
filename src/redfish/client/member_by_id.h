// SPDX-License-Identifier: Apache-2.0
// A search of a collection's members by Id where the member URIs do not name
// the ids: the BMC is asked for the member with the id ("$filter", with the
// member whole where it expands), else for every member in one answer
// ("$expand"), where its root offers that and it has not refused it. Members
// that came whole are kept in the read-ahead, so the search reads them as it
// would one by one.
#pragma once

#include <optional>
#include <string>

#include "redfish/client/query_features.h"
#include "redfish/client/read_ahead.h"

namespace redfish {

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
