// Manager calls over the messaging handle's socket (protocol in nipc_call.h).
#include "nipc_call.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "device_root.h"

namespace {

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

// Waits until fd is readable, at most until `deadline`.
bool wait_readable(int fd, clock_type::time_point deadline) {
    // The time left is worked out anew on each pass, so a signal that interrupts poll does not
    // extend the deadline.
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
        // Stopping at zero also keeps a negative timeout from reaching poll, which would then wait
        // without limit.
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, static_cast<int>(left));
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return false;
    }
}

// One deadline covers all the pieces, so a peer that sends byte by byte cannot stretch the wait.
bool read_exact(int fd, void* buf, size_t len, clock_type::time_point deadline) {
    auto* p = static_cast<unsigned char*>(buf);
    while (len > 0) {
        if (!wait_readable(fd, deadline)) return false;
        ssize_t n = ::recv(fd, p, len, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the peer closed the connection before len bytes had come.
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, void const* buf, size_t len) {
    auto const* p = static_cast<unsigned char const*>(buf);
    while (len > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n = ::send(fd, p, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// The "error" member is what makes nipc_call_ok reject these replies.
json failure(std::string text) { return json{{"error", std::move(text)}}; }

}  // namespace

bool nipc_read_frame(int fd, json& out, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    unsigned char head[4];
    if (!read_exact(fd, head, sizeof head, deadline)) return false;
    // The length is sent lowest byte first, whatever the host's order: bytes 44, 1, 0, 0 give 44 +
    // 256 = 300.
    uint32_t len = uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 | uint32_t(head[3]) << 24;
    // Checked before the buffer is allocated, so the peer's length cannot ask for more than
    // kNipcMaxFrame bytes.
    if (len == 0 || len > kNipcMaxFrame) return false;
    std::string text(len, '\0');
    if (!read_exact(fd, &text[0], len, deadline)) return false;
    // With exceptions turned off, bad JSON comes back as a discarded value, tested next; out is
    // assigned only after both tests pass.
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return false;
    out = std::move(value);
    return true;
}

bool nipc_write_frame(int fd, json const& value) {
    // Invalid UTF-8 is replaced rather than thrown on, so dump does not fail on odd bytes in a
    // string.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > kNipcMaxFrame) return false;
    auto len = static_cast<uint32_t>(text.size());
    unsigned char head[4] = {static_cast<unsigned char>(len), static_cast<unsigned char>(len >> 8),
                             static_cast<unsigned char>(len >> 16), static_cast<unsigned char>(len >> 24)};
    return write_all(fd, head, sizeof head) && write_all(fd, text.data(), text.size());
}

json nipc_call(nipc_data const* handle, json const& request) {
    char const* name = nipc_socket_path(handle);
    if (name == nullptr) return failure("no messaging handle");
    std::string file = device::device_path(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A length equal to the array is refused too, because the terminating NUL is copied along.
    if (file.size() >= sizeof address.sun_path) return failure("manager socket path too long");
    std::memcpy(address.sun_path, file.c_str(), file.size() + 1);

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failure("cannot create socket");
    json reply;
    // The chain stops at the first step that fails, and the socket is closed on either outcome.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0 &&
              nipc_write_frame(fd, request) && nipc_read_frame(fd, reply, kNipcCallTimeoutMs);
    ::close(fd);
    if (!ok) return failure("manager did not answer");
    return reply;
}

// Only an integer 0 in "rc" counts as success: {"rc":0} passes, {"rc":"0"} and
// {"rc":0,"error":"x"} do not.
bool nipc_call_ok(json const& reply) {
    auto rc = reply.find("rc");
    return reply.is_object() && !reply.contains("error") && rc != reply.end() && rc->is_number_integer() &&
           rc->get<long long>() == 0;
}

// The request is taken by value, so adding "manager" leaves the caller's object unchanged.
json nipc_call_manager(nipc_data const* handle, char const* manager, json request, bool& ok) {
    request["manager"] = manager;
    json reply = nipc_call(handle, request);
    ok = nipc_call_ok(reply);
    return reply;
}
