// SPDX-License-Identifier: Apache-2.0
#include "core/clock.h"

#include <algorithm>
#include <thread>

#include "core/test_seam.h"

namespace quarn::clock {
namespace {

// 1.0 is real speed. setSpeedForTesting is the only code that changes it.
TestSeam<double> speedFactor{1.0};

}  // namespace

Duration scaled(Duration nominal)
{
    const double factor = speedFactor.get();
    // At exactly 1.0 the duration comes back untouched, with no round trip through double. With a
    // factor of 0.1, a nominal 2 s becomes 200 ms.
    if (factor == 1.0) {
        return nominal;
    }
    return std::chrono::duration_cast<Duration>(nominal * factor);
}

void sleepFor(Duration nominal) { std::this_thread::sleep_for(scaled(nominal)); }

Duration untilCalendarTime(std::time_t moment)
{
    const auto left = std::chrono::system_clock::from_time_t(moment) - std::chrono::system_clock::now();
    // A moment already past gives zero instead of a negative duration.
    return std::max<Duration>(std::chrono::duration_cast<Duration>(left), Duration::zero());
}

Deadline::Deadline(Duration nominal) : end_(std::chrono::steady_clock::now() + scaled(nominal)) {}

int Deadline::millisecondsLeft() const
{
    // Rounding up means that 0.4 ms left reports 1, not 0, which would read as expired. Values
    // above INT32_MAX are capped.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now()).count();
    if (left <= 0) {
        return 0;
    }
    return left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
}

bool Deadline::leavesRoomFor(Duration nominal) const
{
    // Strictly before: a duration that ends exactly at the deadline leaves no room.
    return std::chrono::steady_clock::now() + scaled(nominal) < end_;
}

void setSpeedForTesting(double factor) { speedFactor.set(factor); }

}  // namespace quarn::clock
