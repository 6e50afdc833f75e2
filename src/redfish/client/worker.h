// One thread that runs a service's asynchronous requests in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace redfish {

// Starts its thread on the first post and drains every queued job before it stops.
class Worker {
public:
    Worker() = default;
    ~Worker();
    Worker(const Worker &) = delete;
    Worker &operator=(const Worker &) = delete;

    void post(std::function<void()> job);

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::function<void()>> jobs;
        // Set by the destructor; run still finishes queued jobs and returns only once the deque is
        // empty.
        bool stopping = false;
    };
    static void run(std::shared_ptr<Queue> queue);

    // Shared with the thread, which holds its own reference, so the queue outlives a Worker whose
    // destructor detaches that thread.
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    std::thread thread_;
    std::once_flag started_;
};

}  // namespace redfish
