// SPDX-License-Identifier: Apache-2.0
// A BMC that answers reads made together with 503, refuses a connection or
// resets one is asked one request at a time: for the rest of that batch and,
// from then on, for kBackOffTime.
#pragma once

#include <chrono>
#include <string>

#include "redfish/client/http_request.h"

namespace redfish {

inline constexpr std::chrono::seconds kBackOffTime{60};

// Whether the answer to one of several reads made together says the BMC had too many.
bool callsForBackOff(const HttpAnswer &answer);

// Starts (or starts again) the back-off of the URL's origin.
void backOff(const std::string &url);

// Whether the URL's origin is backed off now.
bool backedOff(const std::string &url);

// Test seam: no origin is backed off.
void forgetBackOffsForTesting();

}  // namespace redfish
