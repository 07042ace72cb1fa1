// The receiving side of the plug-in's push channel: a Unix stream socket that
// takes NUL-terminated notification envelopes from background work and
// writes each to the push log, one line per notification.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

private:
    void accept_loop();
    void serve(int fd);
    void deliver(std::string message);

    std::string socket_path_;
    std::string log_path_;
    extract_sid_fn extract_sid_;
    int listen_fd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;  // the log file and the connection list
    std::vector<int> clients_;
    std::vector<std::thread> readers_;
};
