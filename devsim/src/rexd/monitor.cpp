// The remote-execution daemon's packet captures.
//
// Hub target 49, code 0x4402, takes a capture command (a 1372-byte record) and
// keeps it pending. A client then attaches through the daemon's two sockets:
// the data socket "/var/sockets/rexd.sock" (the command's output) and the
// management socket "/var/sockets/rexd_mgmt.sock" (12-byte messages: the end
// report from the daemon, forwarded signals from the client). The client's two
// connections are paired by the thread id in their bound paths
// ("rexd.<id>.client", "rexd.mgmt.<id>.client"); the pair takes the oldest
// pending command.
//
// The emulated capture writes "Got N" every `step` packets, `delay_ms` apart,
// then the capture tool's three statistics lines, writes the capture file under
// the root (a plain name goes to /mnt/data/data) and sends the end report.
// SIGINT on the management socket stops it early, with the statistics of what
// was captured so far.
//
// Control verbs:
//   rexd_fault {"fault": "none" | "no_sockets" | "short_mgmt" | "hangup"}
//       no_sockets: the two socket files are absent; short_mgmt: a 5-byte
//       message comes before the end report; hangup: the daemon closes both
//       connections after the output, without an end report.
//   rexd_speed {"step": N, "delay_ms": N}
//   rexd_monitor: the commands received, those still pending, the management
//       messages received and the captures run.
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device_root.h"
#include "devsim.h"
#include "devsim_core.h"
#include "unix_server.h"

namespace devsim {

namespace {

constexpr uint8_t kTarget = 49;
constexpr uint16_t kMonitorCode = 0x4402;
constexpr size_t kCommandSize = 1372;
constexpr char kDataSocket[] = "/var/sockets/rexd.sock";
constexpr char kMgmtSocket[] = "/var/sockets/rexd_mgmt.sock";
constexpr char kDefaultDir[] = "/mnt/data/data";
constexpr int kSigint = 2;

struct command {
    std::string raw;
    std::string ifname;
    std::string file;
    std::string filter;
    uint32_t packets = 0;
    int detail = 0;
};

// Guarded by state_mutex().
std::deque<command> g_pending;
std::vector<json> g_commands;
std::vector<json> g_mgmt_messages;
std::vector<json> g_runs;
std::string g_fault = "none";
uint32_t g_step = 10;
int g_delay_ms = 20;

// Attached data connections by client thread id. A thread id comes back for
// a later thread once its thread has ended, so each connection has a session
// object of its own and the map names the latest. Guarded by g_sessions_mutex.
struct session {
    int data_fd = -1;
    bool claimed = false;   // a capture writes to data_fd
    bool finished = false;  // the capture is over; data_fd may close
};
std::mutex g_sessions_mutex;
std::condition_variable g_sessions_cv;
std::map<unsigned long, std::shared_ptr<session>> g_sessions;

std::string text_field(std::string const& raw, size_t offset, size_t width) {
    size_t n = 0;
    while (n < width && raw[offset + n] != '\0') ++n;
    return raw.substr(offset, n);
}

reply on_monitor(frame const& f) {
    if (f.payload.size() != kCommandSize)
        return failure(1, "invalid monitor command length " + std::to_string(f.payload.size()));
    command c;
    c.raw = f.payload;
    c.ifname = text_field(f.payload, 56, 32);
    c.file = text_field(f.payload, 89, 256);
    c.filter = text_field(f.payload, 346, 1024);
    std::memcpy(&c.packets, f.payload.data() + 48, 4);
    c.detail = static_cast<unsigned char>(f.payload[34]);
    g_commands.push_back(json{{"hex", core::to_hex(c.raw)},
                              {"ifname", c.ifname},
                              {"file", c.file},
                              {"filter", c.filter},
                              {"packets", c.packets},
                              {"detail", c.detail}});
    g_pending.push_back(c);
    return ok(std::string(4, '\0'));
}

// The thread id in a client's bound path, after `prefix` ("rexd." or "rexd.mgmt.").
bool client_id(int fd, char const* prefix, unsigned long& id) {
    sockaddr_un addr{};
    socklen_t len = sizeof addr;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
    std::string path(addr.sun_path, strnlen(addr.sun_path, sizeof addr.sun_path));
    std::string name = path.substr(path.rfind('/') + 1);
    std::string const suffix = ".client";
    if (name.compare(0, std::strlen(prefix), prefix) != 0 || name.size() <= std::strlen(prefix) + suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string digits = name.substr(std::strlen(prefix), name.size() - std::strlen(prefix) - suffix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    id = std::stoul(digits);
    return true;
}

bool send_text(int fd, std::string const& text) { return fd >= 0 && core::write_all(fd, text.data(), text.size()); }

std::string end_report(int32_t code) {
    // Network byte order, flagged by a clear bit 0 in byte 0.
    std::string m(12, '\0');
    uint32_t word1 = htonl(1), word2 = htonl(static_cast<uint32_t>(code));
    std::memcpy(&m[4], &word1, 4);
    std::memcpy(&m[8], &word2, 4);
    return m;
}

// Reads one management message if one arrives within timeout_ms: 1 read,
// 0 nothing, -1 the client went away.
int read_mgmt(int fd, int timeout_ms, unsigned long id, std::string& message) {
    pollfd p{fd, POLLIN, 0};
    int rc = poll(&p, 1, timeout_ms);
    if (rc <= 0) return 0;
    char buf[64];
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return -1;
    message.assign(buf, static_cast<size_t>(n));
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    g_mgmt_messages.push_back(json{{"thread", id}, {"hex", core::to_hex(message)}});
    return 1;
}

bool is_sigint(std::string const& m) {
    if (m.size() < 12) return false;
    uint32_t word1 = 0;
    std::memcpy(&word1, m.data() + 4, 4);
    if ((static_cast<unsigned char>(m[0]) & 1) == 0) word1 = ntohl(word1);
    return word1 == kSigint;
}

// Where the capture tool writes: a plain name in the default directory, a
// path as it is; both under the device root. "" for a path that climbs.
std::string capture_target(std::string const& file) {
    if (file.empty() || file.find("..") != std::string::npos) return {};
    return file[0] == '/' ? path(file) : path(std::string(kDefaultDir) + "/" + file);
}

// A capture file of the packets: the capture format's global header only
// (the emulation captures no frames).
bool write_capture_file(std::string const& target) {
    static unsigned char const header[24] = {0xd4, 0xc3, 0xb2, 0xa1, 2,    0,    4, 0, 0, 0, 0, 0,
                                             0,    0,    0,    0,    0xff, 0xff, 0, 0, 1, 0, 0, 0};
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(header), sizeof header);
    return static_cast<bool>(out);
}

void run_capture(int mgmt, int data, unsigned long id) {
    command c;
    bool have = false;
    std::string fault;
    uint32_t step = 10;
    int delay_ms = 20;
    {
        std::lock_guard<std::recursive_mutex> lock(state_mutex());
        if (!g_pending.empty()) {
            c = g_pending.front();
            g_pending.pop_front();
            have = true;
        }
        fault = g_fault;
        step = g_step == 0 ? 1 : g_step;
        delay_ms = g_delay_ms;
    }
    json run{{"thread", id}, {"file", c.file}, {"interrupted", false}};
    int32_t exit_code = 0;
    bool hang_up = false;
    if (!have) {
        send_text(data, "rexd: no command to attach to\n");
        exit_code = 1;
    } else {
        std::string target = capture_target(c.file);
        struct stat st;
        if (target.empty()) {
            send_text(data, "tcpdump: " + c.file + ": Permission denied\n");
            exit_code = 1;
        } else if (stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            send_text(data, "tcpdump: " + c.file + ": Is a directory\n");
            exit_code = 1;
        } else {
            uint32_t written = 0;
            bool gone = false;
            while (written < c.packets && !stopping()) {
                std::string message;
                int rc = read_mgmt(mgmt, delay_ms, id, message);
                if (rc < 0) {
                    gone = true;
                    break;
                }
                if (rc > 0 && is_sigint(message)) {
                    run["interrupted"] = true;
                    break;
                }
                written = c.packets - written < step ? c.packets : written + step;
                send_text(data, "Got " + std::to_string(written) + "\n");
            }
            run["packets"] = written;
            if (gone) {
                run["client_gone"] = true;
            } else {
                if (!write_capture_file(target)) run["file_error"] = true;
                std::string n = std::to_string(written);
                send_text(data, n + (written == 1 ? " packet" : " packets") + " captured\n" + n +
                                    " packets received by filter\n0 packets dropped by kernel\n");
            }
            hang_up = gone;
        }
    }
    if (fault == "hangup" || hang_up) {
        shutdown(mgmt, SHUT_RDWR);
        if (data >= 0) shutdown(data, SHUT_RDWR);
        run["end"] = "hangup";
    } else {
        if (fault == "short_mgmt") {
            send_text(mgmt, std::string("\x00\x00\x00\x00\x01", 5));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        send_text(mgmt, end_report(exit_code));
        run["exit_code"] = exit_code;
        // Keep the connections until the client has read the report and closed.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline && !stopping()) {
            std::string message;
            if (read_mgmt(mgmt, 100, id, message) < 0) break;
        }
    }
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    g_runs.push_back(std::move(run));
}

void serve_data(int fd) {
    unsigned long id = 0;
    if (!client_id(fd, "rexd.", id)) return;
    auto own = std::make_shared<session>();
    own->data_fd = fd;
    std::unique_lock<std::mutex> lock(g_sessions_mutex);
    g_sessions[id] = own;
    g_sessions_cv.notify_all();
    while (!stopping() && !own->finished) {
        if (!own->claimed) {
            // Not paired yet: a client that goes away leaves nothing behind.
            lock.unlock();
            pollfd p{fd, POLLIN, 0};
            bool gone = poll(&p, 1, 50) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
            lock.lock();
            if (gone && !own->claimed) break;
            continue;
        }
        g_sessions_cv.wait_for(lock, std::chrono::milliseconds(100));
    }
    auto it = g_sessions.find(id);
    if (it != g_sessions.end() && it->second == own) g_sessions.erase(it);
    g_sessions_cv.notify_all();
}

void serve_mgmt(int fd) {
    unsigned long id = 0;
    if (!client_id(fd, "rexd.mgmt.", id)) return;
    std::shared_ptr<session> paired;
    {
        // The data connection of the same client, when it attached one.
        std::unique_lock<std::mutex> lock(g_sessions_mutex);
        auto unclaimed = [id] {
            auto it = g_sessions.find(id);
            return it != g_sessions.end() && !it->second->claimed && !it->second->finished;
        };
        g_sessions_cv.wait_for(lock, std::chrono::seconds(2), [&] { return stopping() || unclaimed(); });
        if (unclaimed()) {
            paired = g_sessions[id];
            paired->claimed = true;
        }
    }
    run_capture(fd, paired ? paired->data_fd : -1, id);
    std::lock_guard<std::mutex> lock(g_sessions_mutex);
    if (paired) paired->finished = true;
    g_sessions_cv.notify_all();
}

// Moves the daemon's socket files away (or back): a client then finds no daemon.
void set_sockets_present(bool present) {
    for (char const* s : {kDataSocket, kMgmtSocket}) {
        std::string live = path(s), away = live + ".off";
        if (present)
            rename(away.c_str(), live.c_str());
        else
            rename(live.c_str(), away.c_str());
    }
}

json cmd_fault(json const& req) {
    std::string fault = req.value("fault", std::string());
    if (fault != "none" && fault != "no_sockets" && fault != "short_mgmt" && fault != "hangup")
        throw std::invalid_argument("'fault' must be none, no_sockets, short_mgmt or hangup");
    if (fault == "no_sockets" && g_fault != "no_sockets") set_sockets_present(false);
    if (fault != "no_sockets" && g_fault == "no_sockets") set_sockets_present(true);
    g_fault = fault;
    return json{{"ok", true}};
}

json cmd_speed(json const& req) {
    if (req.contains("step")) g_step = req["step"].get<uint32_t>();
    if (req.contains("delay_ms")) g_delay_ms = req["delay_ms"].get<int>();
    return json{{"step", g_step}, {"delay_ms", g_delay_ms}};
}

json cmd_monitor(json const&) {
    json pending = json::array();
    for (auto const& c : g_pending) pending.push_back(c.file);
    return json{{"commands", g_commands}, {"pending", pending}, {"mgmt", g_mgmt_messages}, {"runs", g_runs}};
}

module const monitor_module("remote-execution captures", [] {
    device::make_dirs(path(kDefaultDir));
    register_code(kTarget, kMonitorCode, on_monitor);
    register_listener(kDataSocket, serve_data);
    register_listener(kMgmtSocket, serve_mgmt);
    register_control("rexd_fault", cmd_fault);
    register_control("rexd_speed", cmd_speed);
    register_control("rexd_monitor", cmd_monitor);
});

}  // namespace

}  // namespace devsim
