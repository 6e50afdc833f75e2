// SPDX-License-Identifier: Apache-2.0
// Requests to one BMC origin run on a pooled lane (connection_pool.h) on the
// calling thread, through libcurl's multi interface: no thread is started.
// Several are in flight at once, at most as many as the lane has connection
// slots (kMaxReadsAtOnce when free), or one at a time
// while the origin is backed off (origin_back_off.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "redfish/client/http_request.h"

namespace redfish {

struct BatchRequest {
    std::string method;
    std::string url;
    const std::string *jsonBody = nullptr;  // outlives the batch
};

// The answers, in the order of the requests. A single request is a batch of
// one; a batch of several backs its origin off when an answer calls for it.
// deadline: for every request; none gives each an exchange's time from its start.
std::vector<HttpAnswer> runBatch(const Service &service, const std::vector<BatchRequest> &requests,
                                 std::optional<Deadline> deadline);

}  // namespace redfish
