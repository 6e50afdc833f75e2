// SPDX-License-Identifier: Apache-2.0
// Captures the library's log lines for the life of the object.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/log.h"

namespace testing_support {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string &fragment) const;
    std::string joined() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Runs the library's clock faster for the life of the object.
class FastClock {
public:
    // 0.01 keeps a 60-second request wait at 0.6 s: room for a busy machine.
    explicit FastClock(double factor = 0.01);
    ~FastClock();
};

}  // namespace testing_support
