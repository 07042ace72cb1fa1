/*
 * Runs a Unix stream-socket server with one acceptor thread and one thread per connection, plus
 * helpers that move an exact number of bytes. Call listen() first, then start(); stop(), which the
 * destructor also runs, ends the acceptor and then the connection threads. The connection list,
 * its descriptors and the stop flag are shared under mutex_, while the serve callback runs without
 * that lock.
 */
#include "unix_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devsim::core {

unix_server::unix_server(std::string file, std::function<void(int fd)> serve)
    : file_(std::move(file)), serve_(std::move(serve)) {}

unix_server::~unix_server() { stop(); }

bool unix_server::listen(std::string& error) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The zeroed address must keep one byte for the terminator: with Linux's 108-byte sun_path,
    // 107 characters fit and 108 are refused.
    if (file_.size() >= sizeof addr.sun_path) {
        error = "socket path too long: " + file_;
        return false;
    }
    std::memcpy(addr.sun_path, file_.c_str(), file_.size());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    ::unlink(file_.c_str());
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 64) != 0) {
        error = "cannot listen on " + file_ + ": " + std::strerror(errno);
        ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void unix_server::start() {
    acceptor_ = std::thread([this] { accept_loop(); });
}

void unix_server::accept_loop() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        // The wake pipe is checked before the listener, so a stop wins over a client waiting at
        // the same moment.
        if (n < 0 || (fds[1].revents & (POLLIN | POLLHUP)) != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        // A client accepted while stop() was taking the list is closed here, since nobody would
        // join its thread.
        if (stopped_) {
            ::close(fd);
            return;
        }
        reap_finished();
        auto conn = std::make_shared<connection>();
        conn->fd = fd;
        ++accepted_;
        connections_.push_back(conn);
        // mutex_ is still held, so the new thread cannot mark itself done before its handle is
        // stored in conn->thread.
        conn->thread = std::thread([this, conn] {
            try {
                serve_(conn->fd);
            } catch (...) {
                // A connection's fault ends that connection only.
            }
            // Closing and clearing fd under one lock keeps stop() from shutting down a descriptor
            // number that has since been reused.
            std::lock_guard<std::mutex> guard(mutex_);
            ::close(conn->fd);
            conn->fd = -1;
            conn->done = true;
        });
    }
}

void unix_server::reap_finished() {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
            // Joining under mutex_ cannot deadlock: done is set in the thread's last locked
            // section, so seeing it means the lock was already released.
            if ((*it)->thread.joinable()) (*it)->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void unix_server::stop() {
    std::list<std::shared_ptr<connection>> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        // Shutdown wakes callbacks blocked on their sockets; each thread still closes its own
        // descriptor.
        for (auto& c : connections_)
            if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
        open.swap(connections_);
    }
    if (wake_[1] >= 0) {
        char b = 1;
        (void)!::write(wake_[1], &b, 1);
    }
    if (acceptor_.joinable()) acceptor_.join();
    // Joined without mutex_, which the ending threads need. A serve callback must not call stop(),
    // as it would join itself.
    for (auto& c : open)
        if (c->thread.joinable()) c->thread.join();
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        ::unlink(file_.c_str());
    }
    for (int& fd : wake_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

size_t unix_server::accepted() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return accepted_;
}

size_t unix_server::open_connections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (auto const& c : connections_)
        if (!c->done) ++n;
    return n;
}

// End of stream before len bytes gives false, with any bytes already received left in buf.
bool read_exact(int fd, void* buf, size_t len) {
    auto* p = static_cast<char*>(buf);
    while (len > 0) {
        ssize_t n = ::recv(fd, p, len, 0);
        if (n > 0) {
            p += n;
            len -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

bool write_all(int fd, void const* buf, size_t len) {
    auto const* p = static_cast<char const*>(buf);
    while (len > 0) {
        // MSG_NOSIGNAL turns a vanished peer into a false return instead of a SIGPIPE that could
        // end the process.
        ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            len -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace devsim::core
