// SPDX-License-Identifier: Apache-2.0
// A search of a collection's members by Id where the member URIs do not name
// the ids: the BMC is asked for the member with the id ("$filter"), else for
// every member in one answer ("$expand"), where its root offers that and it
// has not refused it. Members that came whole are kept in the read-ahead, so
// the search reads them as it would one by one.
#pragma once

#include <string>

#include "redfish/client/read_ahead.h"

namespace redfish {

struct MemberByIdHint {
    enum class Found { Unknown, None, First } found = Found::Unknown;
    std::string uri;  // for First: the first member the BMC named as having the id
};

// collectionUri: a collection the caller has read, so it exists.
MemberByIdHint askForMemberById(Service &service, const std::string &collectionUri, const std::string &id,
                                ReadAhead &ahead);

}  // namespace redfish
