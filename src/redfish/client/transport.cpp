// SPDX-License-Identifier: Apache-2.0
#include "redfish/client/transport.h"

#include <algorithm>

#include "core/clock.h"

namespace redfish {

Deadline deadlineAfter(std::chrono::seconds nominal)
{
    // A request needs some real time even when tests run the clock fast.
    const auto scaled = std::max<quarn::clock::Duration>(quarn::clock::scaled(nominal), std::chrono::seconds(2));
    return std::chrono::steady_clock::now() + scaled;
}

}  // namespace redfish
