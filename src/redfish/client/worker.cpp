#include "redfish/client/worker.h"

namespace redfish {

Worker::~Worker()
{
    {
        std::lock_guard lock(queue_->mutex);
        queue_->stopping = true;
    }
    queue_->ready.notify_all();
    if (!thread_.joinable()) {
        return;
    }
    // The last reference to a service can go inside one of its own callbacks;
    // the thread then cannot join itself, and finishes on its own.
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void Worker::post(std::function<void()> job)
{
    std::call_once(started_, [this] { thread_ = std::thread(&Worker::run, queue_); });
    {
        std::lock_guard lock(queue_->mutex);
        queue_->jobs.push_back(std::move(job));
    }
    queue_->ready.notify_one();
}

void Worker::run(std::shared_ptr<Queue> queue)
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(queue->mutex);
            queue->ready.wait(lock, [&] { return queue->stopping || !queue->jobs.empty(); });
            if (queue->jobs.empty()) {
                return;
            }
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        job();
    }
}

}  // namespace redfish
