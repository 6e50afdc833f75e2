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
    explicit FastClock(double factor = 0.001);
    ~FastClock();
};

}  // namespace testing_support
