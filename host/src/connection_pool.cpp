/*
 * Starts jobs in arrival order on threads created on demand. The queue, idle count and shutdown
 * flag are guarded by mutex_.
 */
#include "connection_pool.h"

namespace webd {

connection_pool::~connection_pool() { shutdown(); }

void connection_pool::enqueue(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(fn));
        // A notified worker counts as idle until it wakes, so queue length matters: two jobs
        // against one idle worker start another.
        if (idle_ < jobs_.size() && workers_.size() < max_workers_) workers_.emplace_back([this] { work_(); });
    }
    cv_.notify_one();
}

void connection_pool::shutdown() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shutdown_ = true;
    }
    cv_.notify_all();
    // Joined without mutex_, which the workers need to drain the queue.
    for (auto& t : workers_)
        if (t.joinable()) t.join();
}

void connection_pool::work_() {
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            cv_.wait(lock, [this] { return shutdown_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // shut down
            fn = std::move(jobs_.front());
            jobs_.pop_front();
        }
        fn();
    }
}

}  // namespace webd
