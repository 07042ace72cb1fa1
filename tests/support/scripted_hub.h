// A scripted IPC hub for tests: listens on the hub socket of the current
// device root, records every request frame and answers each with the next
// canned reply (or with the default responder when none is queued).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ipchub.h"

namespace testing_support {

struct hub_request {
    message_s header{};
    std::string payload;
    std::string text() const;  // the payload up to its first NUL
};

struct hub_reply {
    uint8_t status = 0;
    std::string payload;
    int64_t length = -1;  // overrides the header's length when set
    bool drop = false;    // close the connection instead of answering
};

class scripted_hub {
public:
    // Starts listening on <root>/var/sockets/qlix_ipchub.sock.
    scripted_hub();
    ~scripted_hub();
    scripted_hub(scripted_hub const&) = delete;
    scripted_hub& operator=(scripted_hub const&) = delete;

    void push(hub_reply reply);
    void push_ok(std::string payload = std::string()) { push(hub_reply{0, std::move(payload), -1, false}); }
    // Answers requests when no canned reply is queued (default: status 0, empty payload).
    void set_responder(std::function<hub_reply(hub_request const&)> responder);

    std::vector<hub_request> requests() const;
    size_t connections() const { return connections_.load(); }
    void stop();

private:
    void serve();
    void serve_client(int fd);

    std::string path_;
    int listen_fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::atomic<size_t> connections_{0};
    mutable std::mutex mutex_;
    std::deque<hub_reply> queue_;
    std::function<hub_reply(hub_request const&)> responder_;
    std::vector<hub_request> requests_;
    std::vector<int> clients_;
    std::thread thread_;
    std::vector<std::thread> client_threads_;
};

// A reply frame's payload for records: `count` copies of `record`.
std::string repeat_record(std::string const& record, size_t count);

}  // namespace testing_support
