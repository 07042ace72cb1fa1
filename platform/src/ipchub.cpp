// Client library of the IPC hub (stand-in).
#include "ipchub.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "device_root.h"

namespace {

using clock_type = std::chrono::steady_clock;

int remaining_ms(clock_type::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Writes the two parts (a frame's header and payload) with as few system
// calls as the socket allows: one sendmsg while it has room, waiting for the
// socket only when it is full.
bool write_all(int fd, iovec (&parts)[2], clock_type::time_point deadline, bool* closed) {
    iovec* part = parts;
    size_t left = 2;
    while (left > 0 && part->iov_len == 0) ++part, --left;
    while (left > 0) {
        msghdr msg{};
        msg.msg_iov = part;
        msg.msg_iovlen = left;
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd pfd{fd, POLLOUT, 0};
            int wait = remaining_ms(deadline);
            if (wait == 0 || ::poll(&pfd, 1, wait) <= 0) return false;
            continue;
        }
        if (n <= 0) {
            if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) *closed = true;
            return false;
        }
        auto sent = static_cast<size_t>(n);
        while (left > 0 && sent >= part->iov_len) {
            sent -= part->iov_len;
            ++part, --left;
        }
        if (left > 0) {
            part->iov_base = static_cast<char*>(part->iov_base) + sent;
            part->iov_len -= sent;
        }
    }
    return true;
}

// Reads exactly len bytes, waiting for the socket only when a read would
// block. `closed` is set when the peer closed the connection before the
// first byte.
bool read_all(int fd, void* buf, size_t len, clock_type::time_point deadline, bool* closed = nullptr) {
    char* p = static_cast<char*>(buf);
    char* const first = p;
    while (len > 0) {
        ssize_t n = ::recv(fd, p, len, 0);
        if (n > 0) {
            p += n;
            len -= static_cast<size_t>(n);
            continue;
        }
        if (n == 0 || errno == ECONNRESET) {  // peer closed
            if (closed != nullptr && p == first) *closed = true;
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd pfd{fd, POLLIN, 0};
            int left = remaining_ms(deadline);
            if (left == 0 || ::poll(&pfd, 1, left) <= 0) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

// -ECONNRESET tells that the connection was found closed by the hub before any
// byte of the reply arrived (the request could not be sent, or no reply was
// begun): the device restarted or dropped the connection.
int send_message_to_server(int fd, const message_s* header, const void* payload, message_s** answer, int timeout_ms) {
    if (answer == nullptr || header == nullptr || fd < 0) return -EINVAL;
    *answer = nullptr;
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    if (header->length > 0 && payload == nullptr) return -EINVAL;
    iovec parts[2] = {{const_cast<message_s*>(header), sizeof(message_s)},
                      {const_cast<void*>(payload), header->length}};
    bool closed = false;
    if (!write_all(fd, parts, deadline, &closed)) return closed ? -ECONNRESET : -EIO;

    message_s reply_header{};
    if (!read_all(fd, &reply_header, sizeof reply_header, deadline, &closed)) return closed ? -ECONNRESET : -ETIMEDOUT;
    // The hub never sends more than 64 MiB in one frame.
    if (reply_header.length > (64u << 20)) return -EPROTO;
    auto* frame = static_cast<message_s*>(std::malloc(sizeof(message_s) + reply_header.length + 1));
    if (frame == nullptr) return -ENOMEM;
    std::memcpy(frame, &reply_header, sizeof reply_header);
    if (reply_header.length > 0 && !read_all(fd, frame->payload(), reply_header.length, deadline)) {
        std::free(frame);
        return -ETIMEDOUT;
    }
    frame->payload()[reply_header.length] = 0;  // a guard byte; readers still honour the length
    *answer = frame;
    return 0;
}

int socket_connect_timeo(int fd, const struct sockaddr_un* address, int timeout_ms) {
    if (fd < 0 || address == nullptr) return -EINVAL;
    sockaddr_un resolved = *address;
    std::string path = device::device_path(address->sun_path);
    if (path.size() >= sizeof resolved.sun_path) return -ENAMETOOLONG;
    std::memset(resolved.sun_path, 0, sizeof resolved.sun_path);
    std::memcpy(resolved.sun_path, path.c_str(), path.size());
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&resolved), sizeof resolved);
    if (rc == 0) return 0;
    if (errno != EINPROGRESS && errno != EAGAIN) return -errno;
    pollfd pfd{fd, POLLOUT, 0};
    if (::poll(&pfd, 1, timeout_ms) <= 0) return -ETIMEDOUT;
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return -errno;
    return err == 0 ? 0 : -err;
}

int set_socket_nonblocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0) return -errno;
    return ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0 ? -errno : 0;
}

int socket_init(const char* local_address) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (local_address != nullptr && *local_address != 0) {
        std::string path = device::device_path(local_address);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) {
            ::close(fd);
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(addr.sun_path, path.c_str(), path.size());
        ::unlink(path.c_str());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            int saved = errno;
            ::close(fd);
            errno = saved;
            return -1;
        }
    }
    return fd;
}

int socket_connect(int fd, const char* daemon_address) {
    std::string path = device::device_path(daemon_address);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    if (::access(path.c_str(), F_OK) != 0) {
        errno = ENOENT;
        return -2;
    }
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc == 0 || errno == EINPROGRESS) return 0;
    return -1;
}

int send_and_shift_timeout(keepalive_record* current, keepalive_record* previous, int count) {
    // The stand-in keeps a running counter in the first record; there is no
    // watchdog to tell on a development machine.
    if (current != nullptr && previous != nullptr) {
        *previous = *current;
        current->bytes[0] = static_cast<unsigned char>(current->bytes[0] + count);
    }
    return 0;
}
