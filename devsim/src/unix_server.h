// A listening Unix stream socket that serves each connection on a thread of
// its own. Used for the hub, the control socket and the modules' listeners.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace devsim::core {

class unix_server {
public:
    unix_server(std::string file, std::function<void(int fd)> serve);
    ~unix_server();
    unix_server(unix_server const&) = delete;
    unix_server& operator=(unix_server const&) = delete;

    // Binds and listens (an old socket file is replaced); false with a message on failure.
    bool listen(std::string& error);
    // Starts accepting on a thread of its own.
    void start();
    // Stops accepting, shuts every open connection down, joins the threads and
    // removes the socket file.
    void stop();

    // Connections accepted so far, and those still open.
    size_t accepted() const;
    size_t open_connections() const;

private:
    struct connection {
        int fd = -1;
        bool done = false;
        std::thread thread;
    };

    void accept_loop();
    void reap_finished();

    std::string file_;
    std::function<void(int fd)> serve_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::list<std::shared_ptr<connection>> connections_;
    size_t accepted_ = 0;
    bool stopped_ = false;
};

// Reads exactly len bytes; false on end of stream or error.
bool read_exact(int fd, void* buf, size_t len);
// Writes all bytes (no SIGPIPE); false on error.
bool write_all(int fd, void const* buf, size_t len);

}  // namespace devsim::core
