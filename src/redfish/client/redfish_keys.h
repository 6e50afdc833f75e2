// SPDX-License-Identifier: Apache-2.0
// The members every Redfish resource shapes itself with, named once.
#pragma once

namespace redfish {

inline constexpr char kOdataId[] = "@odata.id";  // a resource's own URI, and what a link holds
inline constexpr char kMembers[] = "Members";    // a collection's entries
inline constexpr char kNextLink[] = "Members@odata.nextLink";

}  // namespace redfish
