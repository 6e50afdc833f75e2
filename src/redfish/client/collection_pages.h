// SPDX-License-Identifier: Apache-2.0
// Collections a BMC answers in pages ("Members@odata.nextLink").
#pragma once

#include "core/json_ref.h"
#include "redfish/client/exchange_policy.h"

namespace redfish {


// A collection with a next page.
bool isPaged(json_t *collection);

// The collection with the members of every page, and without a next link.
// A page seen before ends the walk (a loop of pages). None when a page could
// not be read; failed then holds that page's outcome.
quarn::JsonRef withAllPages(Service &service, json_t *firstPage, Outcome &failed);

}  // namespace redfish
