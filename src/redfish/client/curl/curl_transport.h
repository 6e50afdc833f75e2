// SPDX-License-Identifier: Apache-2.0
// The curl transport. Requests to one BMC origin run on a pooled lane
// (connection_pool.h) on the calling thread, through libcurl's multi
// interface: no thread is started. Several are in flight at once, at most as
// many as the lane has connection slots and the batch's pace allows
// (origin_back_off.h).
#pragma once

#include <memory>

#include "redfish/client/transport.h"

namespace redfish {

// The process's one curl transport, every service's unless a test says otherwise.
std::shared_ptr<HttpTransport> curlTransport();

}  // namespace redfish
