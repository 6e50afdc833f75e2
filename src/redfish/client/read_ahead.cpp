// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/read_ahead.h"

namespace redfish {

ReadAhead::ReadAhead(Service &service) : service_(service) {}

ReadAhead::~ReadAhead() = default;

void ReadAhead::fetch(const std::vector<std::string> & /*uris*/) {}

void ReadAhead::follow(const std::vector<redfishPayload *> & /*starts*/, const std::vector<std::string> & /*paths*/) {}

std::optional<HttpAnswer> takeReadAhead(const std::string & /*url*/) { return std::nullopt; }

}  // namespace redfish
