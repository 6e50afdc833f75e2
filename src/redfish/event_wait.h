// SPDX-License-Identifier: Apache-2.0
// Waiting for a state on the BMC: the state is read first, then again after
// each event of the BMC's stream that may concern it (the read decides, never
// the event), or at a fixed interval where the BMC has no stream, refuses
// one, or its stream fails twice running. A log line says which way it waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quarn {

// The longest any wait or watch of a caller runs, whatever it asked for.
inline constexpr uint32_t kLongestWaitSeconds = 7 * 24 * 3600;

// A caller's timeout in seconds, within kLongestWaitSeconds.
inline std::chrono::seconds waitLimit(uint32_t timeoutSeconds)
{
    return std::chrono::seconds(timeoutSeconds < kLongestWaitSeconds ? timeoutSeconds : kLongestWaitSeconds);
}

struct WaitRules {
    std::string what;  // for the log: "task 7 of DPU dpu0"
    // An event whose OriginOfCondition ends so ("/7") may concern the wait;
    // an event naming no origin always may.
    std::vector<std::string> originEndings;
    std::chrono::seconds pollInterval;
    std::chrono::seconds limit;  // on the library's clock
};

enum class StateCheck { Reached, NotYet, ReadFailed };
enum class WaitEnd { Reached, ReadFailed, TimedOut };

// check reads the state (making its own requests) and says where it stands.
WaitEnd waitForState(const WaitRules &rules, const std::function<StateCheck()> &check);

}  // namespace quarn
