// The control socket: one JSON request per line, one JSON reply per line.
#include "control.h"

#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "devsim.h"
#include "devsim_core.h"
#include "unix_server.h"

namespace devsim::core {

namespace {

// A request line longer than this ends the connection (after an error reply).
constexpr size_t kMaxLine = 64u << 20;

bool send_line(int fd, json const& value) {
    std::string text = dump(value);
    text.push_back('\n');
    return write_all(fd, text.data(), text.size());
}

json answer(std::string const& line) {
    json request = json::parse(line, nullptr, false);
    if (request.is_discarded()) return json{{"error", "request is not JSON"}};
    return run_control(request);
}

// "ping" answers once the device serves; "scenario" shows the scenario the device runs.
module const control_core("control", [] {
    register_control("ping", [](json const&) { return json{{"ok", true}}; });
    register_control("scenario", [](json const&) { return json{{"scenario", scenario()}}; });
});

}  // namespace

void serve_control_connection(int fd) {
    std::string buffer;
    char chunk[65536];
    for (;;) {
        size_t eol;
        while ((eol = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos) continue;
            if (!send_line(fd, answer(line))) return;
        }
        if (buffer.size() > kMaxLine) {
            send_line(fd, json{{"error", "request line too long"}});
            return;
        }
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace devsim::core
