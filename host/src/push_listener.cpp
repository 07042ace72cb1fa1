/*
 * Takes notification envelopes from a Unix stream socket and passes them to a log file and to
 * browsers as server-sent events. An acceptor thread starts one reader thread per connection;
 * readers split the byte stream into envelopes, number them, log them and keep the latest in
 * memory under one mutex. Each event stream holds its own cursor into that numbering, so several
 * browsers can read the same notifications independently. Shutdown runs through a shared flag that
 * the polling loops check.
 */
#include "push_listener.h"

#include <httplib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

// Notifications kept for browsers that come to read them.
constexpr size_t kKeptNotifications = 256;
// Also bounds how long an idle event stream goes before its session is checked again.
constexpr std::chrono::milliseconds kEventWait{500};

// The envelope's session id read here when the plug-in offers no reader.
int own_extract_sid(std::string& message) {
    // The false argument turns off exceptions: bad JSON yields a discarded value, which fails the
    // object test.
    auto parsed = nlohmann::json::parse(message, nullptr, false);
    if (!parsed.is_object()) return -127;
    int sid = -127;
    auto it = parsed.find("sid");
    if (it != parsed.end() && it->is_number_integer()) {
        sid = it->get<int>();
        parsed.erase(it);
        message = parsed.dump();
    }
    return sid;
}

}  // namespace

push_listener::push_listener(std::string socket_path, std::string log_path, extract_sid_fn extract_sid)
    : socket_path_(std::move(socket_path)), log_path_(std::move(log_path)), extract_sid_(extract_sid) {}

push_listener::~push_listener() { stop(); }

bool push_listener::start() {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the copy below includes the terminating
    // NUL.
    if (socket_path_.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "wlc-webd: push socket path too long: %s\n", socket_path_.c_str());
        return false;
    }
    std::memcpy(address.sun_path, socket_path_.c_str(), socket_path_.size() + 1);
    std::string dir = socket_path_.substr(0, socket_path_.find_last_of('/'));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    ::unlink(socket_path_.c_str());
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_fd_, 16) != 0) {
        std::fprintf(stderr, "wlc-webd: cannot listen on %s: %s\n", socket_path_.c_str(), std::strerror(errno));
        if (listen_fd_ >= 0) ::close(listen_fd_);
        listen_fd_ = -1;
        return false;
    }
    acceptor_ = std::thread([this] { accept_loop(); });
    return true;
}

void push_listener::stop() {
    if (stopping_.exchange(true)) return;
    // The acceptor is joined first, so no new entry can reach readers_ while it is walked without
    // the lock below.
    if (acceptor_.joinable()) acceptor_.join();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Wakes readers blocked in poll. Each reader removes its descriptor from clients_ under
        // this lock before closing it, so a number already closed and reused is not shut down
        // here.
        for (int fd : clients_) ::shutdown(fd, SHUT_RDWR);
    }
    for (auto& t : readers_) t.join();
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(socket_path_.c_str());
    }
    listen_fd_ = -1;
}

void push_listener::accept_loop() {
    while (!stopping_) {
        pollfd pfd{listen_fd_, POLLIN, 0};
        // The 200 ms limit lets the loop notice stopping_ without a connection arriving.
        if (::poll(&pfd, 1, 200) <= 0) continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard<std::mutex> lock(mutex_);
        clients_.push_back(fd);
        readers_.emplace_back([this, fd] { serve(fd); });
    }
}

// One connection: envelopes separated by NUL bytes, until the sender closes.
void push_listener::serve(int fd) {
    try {
        std::string buffer;
        char chunk[4096];
        while (!stopping_) {
            pollfd pfd{fd, POLLIN, 0};
            int ready = ::poll(&pfd, 1, 200);
            if (ready == 0) continue;
            if (ready < 0 && errno == EINTR) continue;
            ssize_t n = ready > 0 ? ::recv(fd, chunk, sizeof chunk, 0) : -1;
            if (n <= 0) break;
            buffer.append(chunk, static_cast<size_t>(n));
            size_t nul;
            // One read may hold several envelopes or part of one: "a\0b\0c" delivers a and b, and
            // c waits for more bytes. A tail without its NUL is dropped when the connection ends.
            while ((nul = buffer.find('\0')) != std::string::npos) {
                deliver(buffer.substr(0, nul));
                buffer.erase(0, nul + 1);
            }
        }
    } catch (...) {
        // A broken notification must not end the web server.
    }
    std::lock_guard<std::mutex> lock(mutex_);
    clients_.erase(std::remove(clients_.begin(), clients_.end(), fd), clients_.end());
    ::close(fd);
}

// Writes "<sid> <envelope without its sid>" to the push log, one line each.
void push_listener::deliver(std::string message) {
    int sid = extract_sid_ != nullptr ? extract_sid_(message) : own_extract_sid(message);
    // Line breaks would split the log line and also the single "data:" line of the event.
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    std::lock_guard<std::mutex> lock(mutex_);
    std::ofstream log(log_path_, std::ios::app);
    log << sid << ' ' << message << '\n';
    kept_.push_back(kept{next_sequence_++, sid, std::move(message)});
    // With 256 kept, the next arrival drops the oldest, so a reader further behind misses it.
    if (kept_.size() > kKeptNotifications) kept_.pop_front();
    arrived_.notify_all();
}

uint64_t push_listener::next_sequence() {
    std::lock_guard<std::mutex> lock(mutex_);
    return next_sequence_;
}

std::vector<std::string> push_listener::wait_for(int sid, uint64_t& cursor, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    // An arrival for any session ends the wait, so the result may be empty before the timeout.
    arrived_.wait_for(lock, timeout, [&] { return next_sequence_ > cursor || stopping_; });
    std::vector<std::string> out;
    for (auto const& k : kept_)
        if (k.sequence >= cursor && k.sid == sid) out.push_back(k.message);
    // Moves past other sessions' notifications too. With cursor 3, an arrival numbered 3 raises
    // next_sequence_ to 4, is returned if its sid matches, and leaves the cursor at 4.
    cursor = next_sequence_;
    return out;
}

void push_listener::serve_events(httplib::Request const& req, httplib::Response& resp,
                                 std::function<std::optional<int>(httplib::Request const&)> session_sid) {
    std::optional<int> sid = session_sid(req);
    if (!sid) {
        resp.status = 401;
        resp.set_content(R"({"error":{"message":"not logged in","status":401}})", "application/json");
        return;
    }
    // Starting at the next number means older kept notifications are not replayed, while those
    // arriving before the first wait are still found.
    auto cursor = std::make_shared<uint64_t>(next_sequence());
    auto greeted = std::make_shared<bool>(false);
    httplib::Request const* request = &req;
    resp.set_header("Cache-Control", "no-cache");
    resp.set_chunked_content_provider(
        "text/event-stream", [this, request, session_sid, sid, cursor, greeted](size_t, httplib::DataSink& sink) {
            if (!*greeted) {
                *greeted = true;
                // A line starting with a colon is a comment in an event stream, so the browser
                // raises no event for it.
                std::string hello = ": connected\n\n";
                return sink.write(hello.data(), hello.size());
            }
            // The stream ends with the session (or with the listener).
            if (stopping_ || session_sid(*request) != sid) {
                sink.done();
                return true;
            }
            for (auto const& message : wait_for(*sid, *cursor, kEventWait)) {
                std::string event = "data: " + message + "\n\n";
                if (!sink.write(event.data(), event.size())) return false;
            }
            return true;
        });
}
