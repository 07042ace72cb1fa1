// The receiving side of the plug-in's push channel: a Unix stream socket that
// takes NUL-terminated notification envelopes from background work, writes
// each to the push log (one line per notification) and keeps the latest ones
// for the browsers of their sessions.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

class push_listener {
public:
    // `extract_sid` is the plug-in's extract_sid_from_message (may be null:
    // the envelope's "sid" is then read here).
    using extract_sid_fn = int (*)(std::string&);
    // The plug-in's export of extract_sid_from_message(std::string&).
    static constexpr char kExtractSidSymbol[] =
        "_Z24extract_sid_from_messageRNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE";

    push_listener(std::string socket_path, std::string log_path, extract_sid_fn extract_sid);
    ~push_listener();
    push_listener(push_listener const&) = delete;
    push_listener& operator=(push_listener const&) = delete;

    // Listens (a stale socket file is replaced); false when it cannot.
    bool start();
    void stop();

    // The sequence number the next notification will get.
    uint64_t next_sequence();
    // Waits up to `timeout` for notifications of session sid numbered from
    // *cursor on; returns them (without their sid) and moves the cursor past them.
    std::vector<std::string> wait_for(int sid, uint64_t& cursor, std::chrono::milliseconds timeout);

    // Serves GET /events: the notifications of the caller's own web session
    // as server-sent events, for as long as `session_sid` knows the caller.
    void serve_events(httplib::Request const& req, httplib::Response& resp,
                      std::function<std::optional<int>(httplib::Request const&)> session_sid);

private:
    struct kept {
        uint64_t sequence;
        int sid;
        std::string message;
    };

    void accept_loop();
    void serve(int fd);
    void deliver(std::string message);

    std::string socket_path_;
    std::string log_path_;
    extract_sid_fn extract_sid_;
    int listen_fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;  // the log file, the connection list and the kept notifications
    std::condition_variable arrived_;
    std::vector<int> clients_;
    std::vector<std::thread> readers_;
    std::deque<kept> kept_;
    uint64_t next_sequence_ = 0;
};
