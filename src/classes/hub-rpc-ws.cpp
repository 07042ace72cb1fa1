#include "classes/hub-rpc-ws.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "core/log.h"
#include "device_root.h"

namespace {

// The channel: one descriptor for the process, -1 while closed. Opening the
// socket and sending one envelope happen under the mutex, so that only one
// socket is ever opened and envelopes never interleave on the stream.
std::mutex g_ws_mutex;
int g_ws_fd = -1;

void close_locked() {
    if (g_ws_fd >= 0) ::close(g_ws_fd);
    g_ws_fd = -1;
}

void open_locked() {
    WEB_LOG_DEBUG("going to init socket");
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        WEB_LOG_ERROR("error creating socket");
        return;
    }
    std::string path = device::device_path(HUB_RPC_WS_SOCKET_PATH);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool fits = path.size() < sizeof address.sun_path;
    if (fits) std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int rc = -1;
    if (fits) {
        do {
            rc = ::connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address);
        } while (rc != 0 && errno == EINTR);
    }
    if (rc != 0) {
        ::close(fd);
        WEB_LOG_ERROR("error while trying to connect to socket");
        return;
    }
    g_ws_fd = fd;
    WEB_LOG_DEBUG("socket inited");
}

// Writes all of the buffer; a short send is completed. The listener may be
// gone: MSG_NOSIGNAL turns that into EPIPE instead of a signal.
bool send_all_locked(char const* data, size_t len) {
    while (len > 0) {
        ssize_t n = ::send(g_ws_fd, data, len, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// A JSON number or boolean as an int; out-of-range numbers count as absent.
int sid_value(json const& value) {
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (!(d > static_cast<double>(INT_MIN) - 1.0 && d < static_cast<double>(INT_MAX) + 1.0)) return -127;
        return static_cast<int>(d);
    }
    if (value.is_number_unsigned()) {
        auto u = value.get<unsigned long long>();
        return u > static_cast<unsigned long long>(INT_MAX) ? -127 : static_cast<int>(u);
    }
    if (value.is_number_integer()) {
        auto i = value.get<long long>();
        return (i < INT_MIN || i > INT_MAX) ? -127 : static_cast<int>(i);
    }
    return value.get<int>();  // a boolean gives 0 or 1; other types throw
}

}  // namespace

std::string hub_rpc_ws_envelope(hub_rpc_ws_ctx const& ctx) {
    json envelope = {{"info", {{"data", ctx.data}, {"key", ctx.key}}},
                     {"name", "hub_rpc_ws_message"},
                     {"sid", ctx.sid},
                     {"type", "HUB_RPC_WS_MESSAGE"}};
    return envelope.dump();
}

bool send_message_to_ws(hub_rpc_ws_ctx const& ctx) {
    std::string text = hub_rpc_ws_envelope(ctx);
    std::lock_guard<std::mutex> lock(g_ws_mutex);
    if (g_ws_fd < 0) open_locked();
    if (g_ws_fd < 0) {
        WEB_LOG_ERROR("error sending to ws: %s", std::strerror(EBADF));
        return false;
    }
    // The envelope travels with its terminating NUL.
    if (!send_all_locked(text.c_str(), text.size() + 1)) {
        int err = errno;
        close_locked();
        WEB_LOG_ERROR("error sending to ws: %s", std::strerror(err));
        return false;
    }
    return true;
}

void hub_rpc_ws_close() {
    std::lock_guard<std::mutex> lock(g_ws_mutex);
    close_locked();
}

int extract_sid_from_req(json const& req) {
    if (!req.is_object()) return -127;
    auto args = req.find("args");
    if (args == req.end() || !args->is_object()) return -127;
    auto user = args->find("user");
    if (user == args->end() || !user->is_object()) return -127;
    auto sid = user->find("sid");
    if (sid == user->end()) return -127;
    return sid_value(*sid);
}

int extract_sid_from_message(std::string& message) {
    try {
        json parsed = json::parse(message);
        if (!parsed.is_object()) throw std::runtime_error("not an object");
        int sid = -127;
        auto it = parsed.find("sid");
        if (it != parsed.end()) {
            sid = sid_value(*it);
            parsed.erase(it);
        }
        message = parsed.dump();
        return sid;
    } catch (std::exception const&) {
        WEB_LOG_ERROR("extract_sid_from_message: parse error");
        return -127;
    }
}
