// SPDX-License-Identifier: Apache-2.0
// A BMC that answers reads made together with 503, refuses a connection or
// resets one is asked one request at a time: for the rest of that batch and,
// from then on, for kBackOffTime.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "redfish/client/limits.h"
#include "redfish/client/transport.h"

namespace redfish {

// Whether the answer to one of several reads made together says the BMC had too many.
bool callsForBackOff(const HttpAnswer &answer);

// Starts (or starts again) the back-off of the URL's origin.
void backOff(const std::string &url);

// Whether the URL's origin is backed off now.
bool backedOff(const std::string &url);

// How many requests of one batch a transport runs at once: several go up to
// kMaxReadsAtOnce together while their origin is not backed off, the rest one
// at a time from an answer that calls for back-off on.
class BatchPace {
public:
    BatchPace(const std::string &url, size_t requests);

    size_t atOnce() const { return atOnce_; }
    // Backs the origin off when the answer to one of several requests calls for it.
    void answered(const std::string &url, const HttpAnswer &answer);

private:
    bool several_;
    size_t atOnce_;
};

// Test seam: no origin is backed off.
void forgetBackOffsForTesting();

}  // namespace redfish
