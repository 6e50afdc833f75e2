// SPDX-License-Identifier: Apache-2.0
// Another client holding one of a BMC's event streams open, as other
// management software would, until the object ends.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace testing_support {

class EventStreamHolder {
public:
    // Returns once the stream's head came (or 5 s passed).
    explicit EventStreamHolder(const std::string &url);
    ~EventStreamHolder();
    EventStreamHolder(const EventStreamHolder &) = delete;
    EventStreamHolder &operator=(const EventStreamHolder &) = delete;

    long status() const { return status_; }

private:
    void run(const std::string &url);

    std::atomic<bool> stop_{false};
    std::atomic<long> status_{0};
    std::thread reader_;
};

}  // namespace testing_support
