// SPDX-License-Identifier: Apache-2.0
#include "support/log_capture.h"

#include "core/clock.h"

namespace testing_support {

LogCapture::LogCapture()
{
    // Lines are appended under mutex_ so the readers below can copy them while logging goes on.
    quarn::log::setSinkForTesting([this](const std::string &line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

// The sink captures this, so it must be removed before the object goes away.
LogCapture::~LogCapture() { quarn::log::setSinkForTesting(nullptr); }

std::vector<std::string> LogCapture::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

// Matches within single lines only, never across a line break.
bool LogCapture::contains(const std::string &fragment) const
{
    std::lock_guard lock(mutex_);
    for (const auto &line : lines_) {
        if (line.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string LogCapture::joined() const
{
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto &line : lines_) {
        all += line;
        all += '\n';
    }
    return all;
}

void LogCapture::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

FastClock::FastClock(double factor) { quarn::clock::setSpeedForTesting(factor); }
// Restores speed 1.0, not whatever speed was set before.
FastClock::~FastClock() { quarn::clock::setSpeedForTesting(1.0); }

}  // namespace testing_support
