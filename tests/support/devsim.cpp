/*
 * Runs a simulated device and a web server as child processes and gives tests clients to talk to
 * them. Both rest on one process wrapper, which starts a program, collects its output on a reader
 * thread and waits for a line announcing that it is ready. A device root must exist before either
 * is started, since both take it on their command line. The device is then asked over a Unix
 * socket, one JSON line each way, and the server over HTTP. Logging in stores a cookie that later
 * requests send, so it comes before requests that need a session.
 */
#include "support/devsim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "device_root.h"
#include "support/temp_root.h"

extern char** environ;

namespace testing_support {

using json = nlohmann::json;
using clock_type = std::chrono::steady_clock;

// The output of a child, filled by a reader thread until the pipe closes.
struct child_process::shared {
    // Guards output and closed, which the reader thread writes while the test thread waits on them
    // or copies them.
    std::mutex mutex;
    std::condition_variable changed;
    std::string output;
    bool closed = false;
    // Set once the child has ended: the reader takes what is left and stops,
    // even when a process the child started still holds the pipe open.
    std::atomic<bool> child_ended{false};
    std::thread reader;
};

// A reader thread still joinable when its std::thread is destroyed would end the whole test
// program, so stopping, which joins it, comes first.
child_process::~child_process() { stop(); }

// Returns the first complete output line that begins with ready_prefix, or an empty string when
// the pipe or fork failed, the output closed first or the time ran out. After such a failure no
// child is left running.
std::string child_process::start(std::vector<std::string> const& argv, std::string const& ready_prefix,
                                 int timeout_ms) {
    // Any earlier child is reaped and its reader joined before shared_ is replaced below.
    stop();
    int fds[2];
    // Close-on-exec keeps these descriptors out of other programs the test starts. The copies dup2
    // makes at 1 and 2 lose the flag, so the child still writes into the pipe after execve.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::string();
    // Built before the fork because allocating memory is not async-signal-safe. The pointers refer
    // to the strings in argv, which outlive the call.
    std::vector<char*> args;
    for (auto const& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // The child ends with the test (even one that crashed or timed out),
        // so that no device outlives it. Only async-signal-safe calls here.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::execve(args[0], args.data(), environ);
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return std::string();
    }
    pid_ = pid;
    shared_ = std::make_shared<shared>();
    // The thread keeps its own reference to the state it fills.
    auto s = shared_;
    int out = fds[0];
    s->reader = std::thread([s, out] {
        char buf[4096];
        for (;;) {
            // Waiting in steps of 100 ms lets the loop notice child_ended even when the pipe stays
            // silent and open.
            pollfd pfd{out, POLLIN, 0};
            int ready = ::poll(&pfd, 1, 100);
            if (ready < 0 && errno == EINTR) continue;
            // Stays 0 when poll fails or finds nothing after the child has ended, so both cases
            // are handled below as the end of the output.
            ssize_t n = 0;
            if (ready > 0) {
                n = ::read(out, buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
            } else if (ready == 0 && !s->child_ended.load()) {
                continue;
            }
            // Taken only after poll and read have returned, so a silent child does not block
            // callers of output().
            std::lock_guard<std::mutex> lock(s->mutex);
            if (n <= 0) {
                s->closed = true;
                s->changed.notify_all();
                break;
            }
            s->output.append(buf, static_cast<size_t>(n));
            s->changed.notify_all();
        }
        ::close(out);
    });

    std::string line;
    {
        std::unique_lock<std::mutex> lock(s->mutex);
        auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
        // Runs with the lock held and searches from the start each time. With prefix "ready", the
        // output "boot\nready 1\nx" yields "ready 1"; an unfinished last line is left until its
        // newline arrives.
        auto found = [&] {
            size_t pos = 0;
            while (pos < s->output.size()) {
                size_t eol = s->output.find('\n', pos);
                if (eol == std::string::npos) break;
                if (s->output.compare(pos, ready_prefix.size(), ready_prefix) == 0) {
                    line = s->output.substr(pos, eol - pos);
                    return true;
                }
                pos = eol + 1;
            }
            // A closed pipe ends the wait early with line still empty, so a program that exits at
            // once does not cost the full timeout.
            return s->closed;
        };
        s->changed.wait_until(lock, deadline, found);
    }
    // The collected output survives this stop, so the caller can print it to explain the failure.
    if (line.empty()) stop();
    return line;
}

// Sends SIGTERM, polls for up to five seconds, then kills. Returns the raw wait status, not the
// exit code: on Linux an exit code of 1 comes back as 256. With no child to wait for it returns
// -1, so calling it again does no harm.
int child_process::stop() {
    int status = -1;
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        auto deadline = clock_type::now() + std::chrono::seconds(5);
        for (;;) {
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_ || (r < 0 && errno != EINTR)) break;
            if (clock_type::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Once reaped, the process id may be given to another process, so it must not be signalled
        // again.
        pid_ = -1;
    }
    // Set only after the child is reaped and before the join; otherwise the join could wait for as
    // long as a grandchild holds the pipe.
    if (shared_) shared_->child_ended.store(true);
    if (shared_ && shared_->reader.joinable()) shared_->reader.join();
    return status;
}

std::string child_process::output() const {
    if (!shared_) return std::string();
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->output;
}

// A failed start is recorded as a test failure, not thrown, so the object exists either way.
devsim_process::devsim_process(std::string scenario_file) : scenario_(std::move(scenario_file)) { start(); }

devsim_process::~devsim_process() { stop(); }

// Reads the device root anew on each call and keeps it, because control() builds its socket path
// from it.
bool devsim_process::start() {
    root_ = device::root();
    if (root_.empty()) {
        ADD_FAILURE() << "no device root: create a temp_root before the simulated device";
        return false;
    }
    std::vector<std::string> argv = {WLC_DEVSIM_BIN, "--root", root_};
    if (!scenario_.empty()) {
        argv.push_back("--scenario");
        argv.push_back(scenario_);
    }
    if (process_.start(argv, "ready", 10000).empty()) {
        ADD_FAILURE() << "wlc-devsim did not get ready; its output:\n" << process_.output();
        return false;
    }
    return true;
}

int devsim_process::stop() { return process_.stop(); }

// Keeps the order of the records and skips those without a text action. After a failed request
// "records" is null, and the result is empty.
std::vector<std::string> accounting_actions(devsim_process& device) {
    json const records = device.control({{"cmd", "accounting"}})["records"];
    std::vector<std::string> out;
    for (auto const& r : records)
        if (r.contains("action") && r["action"].is_string()) out.push_back(r["action"]);
    return out;
}

// Splits each received text that begins with "@A|CA|" into its lines and ignores the others. For
// example "@A|CA|x\ny\n" becomes {"x", "y"}: the final newline adds no empty command, while an
// empty line in the middle would.
std::vector<std::vector<std::string>> devsim_process::transactions() {
    std::vector<std::vector<std::string>> out;
    json const received = control({{"cmd", "cfg_commands"}})["commands"];
    for (auto const& c : received) {
        std::string const text = c.get<std::string>();
        if (text.rfind("@A|CA|", 0) != 0) continue;
        std::vector<std::string> commands;
        // 6 is the length of the prefix just checked.
        for (size_t start = 6; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            commands.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        out.push_back(commands);
    }
    return out;
}

// Opens a new connection for each request and returns the parsed reply. A failure is recorded in
// the running test and returned as an object holding "error", so callers can index the result
// without checking first.
json devsim_process::control(json const& request) {
    auto fail = [&](std::string const& text) {
        ADD_FAILURE() << "control " << request.dump() << ": " << text;
        return json{{"error", text}};
    };
    std::string file = root_ + "/var/sockets/devsim-control.sock";
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path must leave room for a terminating zero, which the zeroed address supplies.
    if (file.size() >= sizeof addr.sun_path) return fail("control socket path too long");
    std::memcpy(addr.sun_path, file.c_str(), file.size());
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::strerror(errno));
    // Closes the socket on each of the return paths below.
    struct closer {
        int fd;
        ~closer() { ::close(fd); }
    } closing{fd};
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return fail(std::string("connect: ") + std::strerror(errno));
    std::string line = request.dump() + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE that
        // would end the test program.
        ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(std::string("send: ") + std::strerror(errno));
        sent += static_cast<size_t>(n);
    }
    std::string reply;
    // One limit for the whole reply: each wait gets only the time left, so a slow trickle of bytes
    // cannot extend it.
    auto deadline = clock_type::now() + std::chrono::seconds(10);
    char buf[65536];
    while (reply.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock_type::now()).count();
        pollfd pfd{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&pfd, 1, static_cast<int>(left)) <= 0) return fail("no reply");
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("connection closed without a reply");
        reply.append(buf, static_cast<size_t>(n));
    }
    json value = json::parse(reply.substr(0, reply.find('\n')), nullptr, false);
    if (value.is_discarded()) return fail("reply is not JSON: " + reply);
    return value;
}

// A body that is not JSON gives a discarded value, not an exception.
json http_result::json() const { return nlohmann::json::parse(body, nullptr, false); }

// Binds to port 0 so that the kernel picks a free port, reads the number back and releases it.
// Returns 0 on failure.
int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

webd_process::webd_process() {
    std::string root = device::root();
    if (root.empty()) {
        ADD_FAILURE() << "no device root: create a temp_root before the harness";
        return;
    }
    // Another process may take the port between the probe and the bind: try a few.
    for (int attempt = 0; attempt < 5 && !process_.running(); ++attempt) {
        port_ = free_port();
        if (port_ == 0) continue;
        std::string listen = "127.0.0.1:" + std::to_string(port_);
        process_.start({WLC_WEBD_BIN, "--root", root, "--plugin", WLC_PLUGIN_LIB, "--listen", listen}, "listening on",
                       10000);
    }
    if (!process_.running()) ADD_FAILURE() << "wlc-webd did not start; its output:\n" << process_.output();
}

webd_process::~webd_process() { process_.stop(); }

// Sends the stored cookie and takes over a new one from the reply. Without a reply the result
// keeps its default values.
http_result webd_process::post_raw(std::string const& body, std::string const& content_type,
                                   std::string const& target) {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (!cookie_.empty()) headers.emplace("Cookie", cookie_);
    http_result result;
    auto res = client.Post(target, headers, body, content_type);
    if (res) {
        result.status = res->status;
        result.body = res->body;
        std::string set_cookie = res->get_header_value("Set-Cookie");
        // Keeps just the name and value: "sid=abc; Path=/" is stored as "sid=abc".
        if (!set_cookie.empty()) cookie_ = set_cookie.substr(0, set_cookie.find(';'));
    }
    return result;
}

// Unlike post_raw, this sends the stored cookie but does not update it.
http_result webd_process::get(std::string const& target) {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (!cookie_.empty()) headers.emplace("Cookie", cookie_);
    http_result result;
    if (auto res = client.Get(target, headers)) {
        result.status = res->status;
        result.body = res->body;
    }
    return result;
}

// One request is one send and the reply is read as it arrives, so that the
// client's own cost stays small beside the server's.
struct keep_alive_client::impl {
    int port = 0;
    std::string cookie;
    int fd = -1;
    // Counts successful connects, so a test can tell whether requests shared a connection.
    int connections = 0;
    std::string buffer;  // bytes read past the last reply

    ~impl() { close(); }

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        // Leftover bytes of an old connection must not be read as the start of the next reply.
        buffer.clear();
    }

    bool connect() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // A server silent for 60 seconds makes recv fail, which fill reports like the end of the
        // stream.
        timeval timeout{60, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close();
            return false;
        }
        ++connections;
        return true;
    }

    // Reads until `buffer` holds at least n bytes; false at the end of the stream.
    bool fill(size_t n) {
        char chunk[16384];
        while (buffer.size() < n) {
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            buffer.append(chunk, static_cast<size_t>(got));
        }
        return true;
    }

    // One exchange on the open connection; false when the connection ended
    // before any byte of the reply came.
    bool exchange(std::string const& text, http_result& result, bool& answered) {
        answered = false;
        if (!write_all_bytes(fd, text)) return false;
        size_t end;
        while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
            // Asking for one byte more than is held forces at least one further read.
            if (!fill(buffer.size() + 1)) return false;
            answered = true;
        }
        answered = true;
        // Includes the line break of the last header, so the searches for whole header lines also
        // match there.
        std::string head = buffer.substr(0, end + 2);
        std::string lower = head;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t length = 0;
        size_t at = lower.find("\r\ncontent-length:");
        // 17 is the length of the searched text with its leading line break; strtoul skips the
        // space that follows. Without this header the body counts as empty.
        if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
        // With the blank line found at 100 and a length of 20, 124 bytes are needed and the body
        // starts at 104.
        if (!fill(end + 4 + length)) return false;
        result.status = head.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(head.c_str() + 9) : 0;
        result.body = buffer.substr(end + 4, length);
        buffer.erase(0, end + 4 + length);
        // Closing now makes the next send connect at once instead of using up its retry on a dead
        // connection.
        if (lower.find("\r\nconnection: close\r\n") != std::string::npos) close();
        return true;
    }

    static bool write_all_bytes(int fd, std::string const& text) {
        size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
};

keep_alive_client::keep_alive_client(int port, std::string cookie) : impl_(std::make_unique<impl>()) {
    impl_->port = port;
    impl_->cookie = std::move(cookie);
}

keep_alive_client::~keep_alive_client() = default;

http_result keep_alive_client::post(json const& request) {
    std::string body = request.dump();
    std::string text = "POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!impl_->cookie.empty()) text += "Cookie: " + impl_->cookie + "\r\n";
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return send(text);
}

// Takes a complete request, headers and body. An empty result means that connecting failed or no
// full reply came.
http_result keep_alive_client::send(std::string const& text) {
    http_result result;
    // A connection the server closed while idle is opened again, once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool reused = impl_->fd >= 0;
        if (!reused && !impl_->connect()) return result;
        bool answered = false;
        if (impl_->exchange(text, result, answered)) return result;
        impl_->close();
        // Only a reused connection that gave no byte is tried again. A fresh connection that
        // fails, or a reply cut off midway, ends the call and drops any partly filled result.
        if (answered || !reused) return http_result{};
    }
    return http_result{};
}

int keep_alive_client::connections() const { return impl_->connections; }

// Copies the current port and cookie; a later login does not reach a client already made.
std::unique_ptr<keep_alive_client> webd_process::keep_alive() const {
    return std::make_unique<keep_alive_client>(port_, cookie_);
}

http_result webd_process::login(std::string const& user, std::string const& password) {
    return post_raw(json{{"username", user}, {"password", password}}.dump(), "application/json", "/login");
}

// Reads the password from the device root and strips its trailing line breaks, which would
// otherwise be sent as part of it.
http_result webd_process::login_admin() {
    std::string password = read_file(device::device_path("/etc/initial-admin-password"));
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();
    return login("admin", password);
}

// The assertions leave only this function, so a caller that must not go on has to check for a
// fatal failure itself. Edit mode is requested after the login because that request relies on the
// session cookie.
void log_in_admin(webd_process& web, bool edit_mode) {
    ASSERT_TRUE(web.ready()) << web.output();
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    if (!edit_mode) return;
    json const enabled = web.post(json{{"method", "configuration.edit_mode.enable"}, {"args", json::object()}}).json();
    ASSERT_TRUE(enabled.contains("data")) << enabled.dump();
}

}  // namespace testing_support
