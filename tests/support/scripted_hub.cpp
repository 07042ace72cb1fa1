/*
 * Plays the hub's side of the socket: one thread accepts connections and starts a further thread
 * for each, which reads a frame, records it, picks a reply and writes it back. The reply queue,
 * the responder, the recorded requests and the list of open descriptors are shared by these
 * threads and the test, and mutex_ guards them. stop ends the threads by shutting their sockets
 * down and then joins them.
 */
#include "support/scripted_hub.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "device_root.h"
#include "support/hub_frames.h"

namespace testing_support {

std::string hub_request::text() const { return std::string(payload.c_str()); }

std::string repeat_record(std::string const& record, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) out += record;
    return out;
}

scripted_hub::scripted_hub() {
    path_ = device::device_path(IPCHUB_SOCKET_PATH);
    device::make_dirs(path_.substr(0, path_.rfind('/')));
    listen_fd_ = listen_at(path_);
    if (listen_fd_ < 0) throw std::runtime_error("scripted hub cannot listen on " + path_);
    thread_ = std::thread([this] { serve(); });
}

scripted_hub::~scripted_hub() { stop(); }

void scripted_hub::stop() {
    // Only the first call tears down, so an explicit stop may be followed by the destructor's.
    if (stopping_.exchange(true)) return;
    ::shutdown(listen_fd_, SHUT_RDWR);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The shutdown wakes threads blocked in a read; each thread still closes its own
        // descriptor.
        for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    }
    // The accepting thread goes first because it appends to client_threads_, which the loop below
    // walks without the lock.
    if (thread_.joinable()) thread_.join();
    for (auto& t : client_threads_)
        if (t.joinable()) t.join();
    ::close(listen_fd_);
    ::unlink(path_.c_str());
}

void scripted_hub::push(hub_reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(reply));
}

void scripted_hub::set_responder(std::function<hub_reply(hub_request const&)> responder) {
    std::lock_guard<std::mutex> lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<hub_request> scripted_hub::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void scripted_hub::serve() {
    while (!stopping_) {
        pollfd pfd{listen_fd_, POLLIN, 0};
        // The 100 ms limit makes the loop look at stopping_ again even when nobody connects.
        if (::poll(&pfd, 1, 100) <= 0) continue;
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        ++connections_;
        std::lock_guard<std::mutex> lock(mutex_);
        clients_.push_back(fd);
        client_threads_.emplace_back([this, fd] { serve_client(fd); });
    }
}

void scripted_hub::serve_client(int fd) {
    while (!stopping_) {
        hub_request req;
        if (!read_frame(fd, req.header, req.payload)) break;
        hub_reply reply;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            requests_.push_back(req);
            if (!queue_.empty()) {
                reply = queue_.front();
                queue_.pop_front();
            } else if (responder_) {
                // The copy is called without the lock, so a responder may itself use push or
                // requests, which take the same mutex, without a deadlock.
                auto responder = responder_;
                lock.unlock();
                reply = responder(req);
            }
        }
        if (reply.drop) break;
        // A length of 0 or more replaces the true size: with 8 payload bytes, -1 announces 8,
        // while 100 announces 100 and still sends 8.
        message_s const header = reply_header(
            req.header, reply.status,
            static_cast<uint32_t>(reply.length >= 0 ? reply.length : static_cast<int64_t>(reply.payload.size())));
        if (!write_exact(fd, &header, sizeof header)) break;
        if (!reply.payload.empty() && !write_exact(fd, reply.payload.data(), reply.payload.size())) break;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The descriptor leaves the list before it is closed; otherwise stop could shut down an
        // unrelated one that had been given the same number.
        for (auto it = clients_.begin(); it != clients_.end(); ++it)
            if (*it == fd) {
                clients_.erase(it);
                break;
            }
    }
    ::close(fd);
}

}  // namespace testing_support
