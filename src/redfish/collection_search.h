// SPDX-License-Identifier: Apache-2.0
// Finding the first member of a collection by one of its text members.
#pragma once

#include <string_view>

#include "redfish/service_init.h"

namespace quarn::redfish_collection {

// The first member, in index order, whose text member `memberName` equals
// `wanted` exactly, read in index order until the first match (from the
// answers a read-ahead holds, for a collection read by quarn::getCollection);
// a member without that text never matches. nullptr: no match.
PayloadPtr findMember(redfishPayload *collection, const char *memberName, std::string_view wanted);

}  // namespace quarn::redfish_collection
