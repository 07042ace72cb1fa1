// Frames of the IPC hub on a stream socket, for the stand-ins of the hub in
// the tests and the fuzz targets: exact reads and writes, the listening
// socket, a request frame read whole and the header of its reply. Header
// only, so that targets without the test support library can use it.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ipchub.h"

namespace testing_support {

inline bool read_exact(int fd, void* buf, size_t len) {
    char* p = static_cast<char*>(buf);
    while (len > 0) {
        ssize_t n = ::recv(fd, p, len, 0);
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

inline bool write_exact(int fd, void const* buf, size_t len) {
    char const* p = static_cast<char const*>(buf);
    while (len > 0) {
        ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// A listening socket at `path` (a socket left there removed first); -1 when
// it cannot bind or listen.
inline int listen_at(std::string const& path) {
    ::unlink(path.c_str());
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        if (fd >= 0) ::close(fd);
        return -1;
    }
    return fd;
}

// Reads one frame: its header, then the payload the header announces; false
// when the connection ends first.
inline bool read_frame(int fd, message_s& header, std::string& payload) {
    if (!read_exact(fd, &header, sizeof header)) return false;
    payload.resize(header.length);
    return header.length == 0 || read_exact(fd, &payload[0], header.length);
}

// The header of the reply to `request`: its code and target, with `status`
// and `length`.
inline message_s reply_header(message_s const& request, uint8_t status, uint32_t length) {
    message_s header{};
    header.code = request.code;
    header.target = request.target;
    header.status = status;
    header.length = length;
    return header;
}

}  // namespace testing_support
