// SPDX-License-Identifier: Apache-2.0
// A BMC that is busy answers 503 or 429 and may say, in Retry-After, when to
// ask again. A GET is asked again once, when that pause still leaves the
// exchange time for the request; a write never is: it reaches the BMC once.
#pragma once

#include <optional>
#include <string>

#include "core/clock.h"
#include "redfish/client/transport.h"

namespace redfish {

// The pause before asking again, or none when the request is not to be
// repeated. Logs why a busy GET is, or is not, asked again.
std::optional<quarn::clock::Duration> pauseForBusyAnswer(const std::string &method, const std::string &url,
                                                         const HttpAnswer &answer,
                                                         const quarn::clock::Deadline &exchangeEnd);

}  // namespace redfish
