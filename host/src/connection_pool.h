// The HTTP server's workers. A keep-alive connection holds its worker until
// it has been idle for the keep-alive time-out, so a fixed pool smaller than
// the number of open connections leaves the rest unserved: this pool starts
// a worker whenever every worker it has is busy, up to a bound far above the
// connections a local client opens.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace webd {

class connection_pool : public httplib::TaskQueue {
public:
    explicit connection_pool(size_t max_workers) : max_workers_(max_workers) {}
    ~connection_pool() override;

    void enqueue(std::function<void()> fn) override;
    // Lets the workers finish the queued connections, then joins them.
    void shutdown() override;

private:
    void work_();

    size_t const max_workers_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> workers_;
    size_t idle_ = 0;
    bool shutdown_ = false;
};

}  // namespace webd
