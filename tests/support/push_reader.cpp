/*
 * Collects NUL-terminated messages from a Unix stream socket on which the object itself listens.
 * The constructor binds the path, read_messages accepts a peer when none is connected and cuts
 * messages out of buffer_, and close gives up both descriptors and removes the path. buffer_
 * outlives a call, so an incomplete tail waits there for the next read.
 */
#include "support/push_reader.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testing_support {

push_reader::push_reader(std::string const& path) : path_(path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path of exactly sun_path's size is refused too, because the copy below also takes the
    // terminating NUL.
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("push socket path too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 8) != 0)
        throw std::runtime_error("cannot listen on the push socket");
}

push_reader::~push_reader() { close(); }

void push_reader::close() {
    if (client_fd_ >= 0) ::close(client_fd_);
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(path_.c_str());
    }
    // With both at -1 a second close does nothing, as when the destructor follows an explicit
    // call.
    client_fd_ = listen_fd_ = -1;
}

std::vector<std::string> push_reader::read_messages(size_t count, int timeout_ms) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    auto left = [&] {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return ms.count() < 0 ? 0 : static_cast<int>(ms.count());
    };
    std::vector<std::string> messages;
    while (messages.size() < count) {
        // Buffered messages are handed out before any polling, so they are returned even when
        // timeout_ms is 0.
        size_t nul = buffer_.find('\0');
        if (nul != std::string::npos) {
            messages.push_back(buffer_.substr(0, nul));
            buffer_.erase(0, nul + 1);
            continue;
        }
        // Readiness of the listening socket means a peer to accept; readiness of the client means
        // bytes or the end of the stream.
        int fd = client_fd_ >= 0 ? client_fd_ : listen_fd_;
        if (fd < 0) break;
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, left()) <= 0) break;
        if (client_fd_ < 0) {
            client_fd_ = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            continue;
        }
        char chunk[4096];
        ssize_t n = ::recv(client_fd_, chunk, sizeof chunk, 0);
        if (n <= 0) {
            ::close(client_fd_);
            client_fd_ = -1;
            continue;
        }
        buffer_.append(chunk, static_cast<size_t>(n));
    }
    return messages;
}

}  // namespace testing_support
