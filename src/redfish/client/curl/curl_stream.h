// SPDX-License-Identifier: Apache-2.0
// The curl transport's streams: one transfer on a lane of its own, driven on
// the calling thread while the caller reads.
#pragma once

#include <memory>

#include "redfish/client/transport.h"

namespace redfish {

std::unique_ptr<ByteStream> openCurlStream(const Service &service, const HttpRequest &request, Deadline headBy,
                                           Deadline endBy, HttpAnswer &head);

}  // namespace redfish
