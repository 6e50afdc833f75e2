// SPDX-License-Identifier: Apache-2.0
// The one clock behind every sleep and bounded wait of the library. The
// shipped library runs it at real speed; tests may run it faster.
#pragma once

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

namespace quarn::clock {

using Duration = std::chrono::steady_clock::duration;

// The real duration a nominal one takes under the current speed.
Duration scaled(Duration nominal);

void sleepFor(Duration nominal);

// How long from now until a moment of calendar time (an HTTP date), as a
// nominal duration; zero once it has passed.
Duration untilCalendarTime(std::time_t moment);

// A moment a nominal duration from now, on the clock's own time.
class Deadline {
public:
    explicit Deadline(Duration nominal);

    // What is left of it for interfaces such as poll(2); 0 once it has passed.
    int millisecondsLeft() const;
    // Whether a nominal duration from now still comes before it.
    bool leavesRoomFor(Duration nominal) const;

private:
    std::chrono::steady_clock::time_point end_;
};

// Waits until pred holds or the nominal time has passed; returns pred().
template <class Predicate>
bool waitFor(std::condition_variable &cv, std::unique_lock<std::mutex> &lock, Duration nominal,
             Predicate pred)
{
    return cv.wait_for(lock, scaled(nominal), pred);
}

// Test seam: a factor below 1 makes every sleep and wait shorter.
void setSpeedForTesting(double factor);

}  // namespace quarn::clock
