#include "classes/rexd-wrappers.h"

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "administration/background-operations.h"
#include "core/log.h"
#include "device_root.h"
#include "ipchub.h"
#include "syslog_lib.h"

namespace {

constexpr size_t kSunPathSize = 108;
constexpr socklen_t kSockNameLength = 110;
constexpr int kMaxEvents = 4;
constexpr int kWaitMs = 500;

// A debug line without the file-and-line prefix in its syslog form.
void debug_plain(weblog::where w, std::string const& text) {
    if (SYSLOG_flag_get(weblog::kFacility, 7)) SYSLOG_message(7, "%%%s-%s-%s: %s", "WEB", "D", "DEBUG", text.c_str());
    logger_print(hv_default_logger(), 1, "%s [%s:%d:%s]\n", text.c_str(), w.file, w.line, w.func);
}

#define REXD_DEBUG_PLAIN(...) debug_plain(WEB_LOG_WHERE, ::weblog::format(__VA_ARGS__))

std::string client_path(char const* format) {
    char buf[kSunPathSize] = {};
    std::snprintf(buf, sizeof buf, format, static_cast<unsigned long>(pthread_self()));
    return buf;
}

// The descriptors of one run; each -1 until opened.
struct run_state {
    uint8_t flags = 0;
    int data = -1;
    int mgmt = -1;
    int epoll = -1;
    int sig = -1;
    sigset_t mask_at_start;
    std::string data_client;  // device paths of the client socket files
    std::string mgmt_client;
};

// Closes one client socket and removes its socket file. The file is the
// socket's own bound address; when that cannot be read the path the run bound
// is removed all the same, and the clean-up reports the failure.
bool close_client_socket(run_state& st, int& fd, std::string const& device_path, char const* what) {
    bool ok = true;
    if (st.epoll >= 0) epoll_ctl(st.epoll, EPOLL_CTL_DEL, fd, nullptr);
    sockaddr_un bound{};
    socklen_t length = kSockNameLength;
    std::string file;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        int err = errno;
        WEB_LOG_ERROR("get path %s socket failed %d (%s)", what, err, std::strerror(err));
        ok = false;
    } else if (length > offsetof(sockaddr_un, sun_path) && bound.sun_path[0] != '\0') {
        file.assign(bound.sun_path, strnlen(bound.sun_path, sizeof bound.sun_path));
    }
    if (file.empty()) file = device::device_path(device_path);
    close(fd);
    fd = -1;
    unlink(file.c_str());
    return ok;
}

// Runs once at every end of a run, with the result the run is to return.
// Every descriptor is closed and every client socket file removed whatever
// fails on the way.
int clean_up(run_state& st, int result) {
    if (st.data >= 0 && !close_client_socket(st, st.data, st.data_client, "rex")) result = -1;
    if (st.mgmt >= 0 && !close_client_socket(st, st.mgmt, st.mgmt_client, "rex mgmt")) result = -1;
    if (st.sig >= 0) {
        if (st.epoll >= 0) epoll_ctl(st.epoll, EPOLL_CTL_DEL, st.sig, nullptr);
        close(st.sig);
        st.sig = -1;
    }
    if (st.epoll >= 0) {
        close(st.epoll);
        st.epoll = -1;
    }
    int rc = pthread_sigmask(SIG_SETMASK, &st.mask_at_start, nullptr);
    if (rc != 0) {
        WEB_LOG_ERROR("set signals mask failed %d (%s)", rc, std::strerror(rc));
        result = -1;
    }
    return result;
}

// Creates a client socket bound to its per-thread path and connects it to the
// daemon. A stale socket file of an earlier run is removed before binding.
bool open_client_socket(int& fd, std::string const& client, char const* daemon, char const* what) {
    unlink(device::device_path(client).c_str());
    int rc = socket_init(client.c_str());
    if (rc < 0) {
        int err = errno;
        WEB_LOG_ERROR("socket_init (%s) failed, rc = %d (%s)", what, rc, std::strerror(err));
        errno = err;
        return false;
    }
    fd = rc;
    set_socket_nonblocking(fd);
    rc = socket_connect(fd, daemon);
    if (rc < 0) {
        int err = errno;
        if (!(rc == -2 && err == ENOENT))
            WEB_LOG_ERROR("socket_connect (%s) failed, rc = %d (%s)", what, rc, std::strerror(err));
        errno = err;
        return false;
    }
    return true;
}

// Forwards one signal read from the signal descriptor; false when the
// management message could not be written whole.
bool forward_signal(run_state& st) {
    signalfd_siginfo info;
    std::memset(&info, 0, sizeof info);
    ssize_t n = read(st.sig, &info, sizeof info);
    if (n != static_cast<ssize_t>(sizeof info)) {
        WEB_LOG_ERROR("lenght of signal incorrect (%d != %zu)", static_cast<int>(n), sizeof info);
        return true;
    }
    rexd_mgmt_message message{};
    message.byte_order = 1;
    message.word1 = info.ssi_signo;
    message.word2 = 0;
    // MSG_NOSIGNAL: a closed daemon side must not raise SIGPIPE on the worker.
    ssize_t written = send(st.mgmt, &message, sizeof message, MSG_NOSIGNAL);
    if (written < static_cast<ssize_t>(sizeof message)) {
        int err = errno;
        WEB_LOG_ERROR("write failed %d (%s)", err, std::strerror(err));
        return false;
    }
    return true;
}

enum class mgmt_result { skipped, ended };

mgmt_result read_mgmt(run_state& st, int32_t* exit_code) {
    rexd_mgmt_message message;
    std::memset(&message, 0, sizeof message);
    ssize_t n = read(st.mgmt, &message, sizeof message);
    if (n != static_cast<ssize_t>(sizeof message) && n != 0) {
        WEB_LOG_ERROR("lenght of message incorrect (%d != %zu)", static_cast<int>(n), sizeof message);
        return mgmt_result::skipped;
    }
    rexd_mgmt_message_to_host(message);
    if (message.word1 != 0) {
        int32_t code = static_cast<int32_t>(message.word2);
        if (exit_code != nullptr) *exit_code = code;
        REXD_DEBUG_PLAIN("Execution done with code %d\n", code);
    }
    return mgmt_result::ended;
}

}  // namespace

void rexd_mgmt_message_to_host(rexd_mgmt_message& message) {
    if ((message.byte_order & 1) == 0) {
        message.word1 = ntohl(message.word1);
        message.word2 = ntohl(message.word2);
    }
}

int remote_execution_add_event(int epoll_fd, int fd) {
    if (epoll_fd == -1 || fd == -1) return -1;
    epoll_event event{};
    event.events = EPOLLIN | EPOLLERR | EPOLLHUP | EPOLLET;
    event.data.fd = fd;
    if (epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &event) != 0) {
        WEB_LOG_ERROR("cannot add new event");
        return -1;
    }
    return 0;
}

int remote_execution_handler(int in_fd, int out_fd, bool is_input, bool drain) {
    char buffer[kRexdChunkSize];
    unsigned long self = static_cast<unsigned long>(pthread_self());
    while (true) {
        std::memset(buffer, 0, sizeof buffer);
        ssize_t n = read(in_fd, buffer, sizeof buffer);
        if (n == 0 && !is_input) {
            REXD_DEBUG_PLAIN("connection closed");
            return -1;
        }
        if (n < 1) return 0;
        if (out_fd >= 0 && write(out_fd, buffer, static_cast<size_t>(n)) < 0) {
            // the copy is best effort; the handler still gets the chunk
        }
        rexd_operation op;
        if (find_rexd_operation(self, op) && op.handler) {
            std::string chunk(buffer, strnlen(buffer, static_cast<size_t>(n)));
            try {
                op.handler(chunk, op);
            } catch (std::exception const& e) {
                WEB_LOG_ERROR("background operation handler failed: %s", e.what());
            } catch (...) {
                WEB_LOG_ERROR("background operation handler failed");
            }
        }
        if (!drain) return 0;
    }
}

namespace {

// Connects the run's client sockets: the data socket only when attaching, then
// the management socket. False, with the failure logged, when either fails or
// the host is not this device.
bool connect_to_daemon(run_state& st, bool attach, int remote) {
    bool connected = false;
    if (remote != 0) {
        WEB_LOG_ERROR("remote connection not supported!");
        errno = EINVAL;
    } else {
        st.data_client = client_path(REXD_DATA_CLIENT_PATH_FORMAT);
        st.mgmt_client = client_path(REXD_MGMT_CLIENT_PATH_FORMAT);
        connected = (!attach || open_client_socket(st.data, st.data_client, REXD_DATA_SOCKET_PATH, "data")) &&
                    open_client_socket(st.mgmt, st.mgmt_client, REXD_MGMT_SOCKET_PATH, "mgmt");
    }
    if (!connected) WEB_LOG_ERROR("cannot estabilish connection with REXd (%s)", std::strerror(errno));
    return connected;
}

// Opens the epoll set and the signal descriptor (every signal blocked on the
// thread) and registers the run's descriptors with the set. False, with the
// failure logged, when a step fails.
bool open_event_set(run_state& st, bool attach) {
    st.epoll = epoll_create1(EPOLL_CLOEXEC);
    if (st.epoll < 0) {
        int err = errno;
        WEB_LOG_ERROR("epoll_create1 failed, rc = %d (%s)", st.epoll, std::strerror(err));
        return false;
    }
    sigset_t all;
    sigfillset(&all);
    int rc = pthread_sigmask(SIG_BLOCK, &all, nullptr);
    if (rc != 0) {
        WEB_LOG_ERROR("block signals failed %d (%s)", rc, std::strerror(rc));
        return false;
    }
    st.sig = signalfd(-1, &all, SFD_NONBLOCK | SFD_CLOEXEC);
    if (st.sig < 0) {
        int err = errno;
        WEB_LOG_ERROR("signal handle failed, rc = %d (%s)", st.sig, std::strerror(err));
        return false;
    }

    if (attach) remote_execution_add_event(st.epoll, st.data);
    remote_execution_add_event(st.epoll, st.mgmt);
    remote_execution_add_event(st.epoll, st.sig);
    return true;
}

// What one ready descriptor means for the run.
enum class event_outcome {
    handled,  // go on waiting
    failed,   // a stream failed: the events of this wait are still handled, then the run ends
    ended,    // the daemon reported the end: the run ends at once
    hung_up,  // a socket closed or failed: the run ends at once, without reading pending output
};

event_outcome handle_event(run_state& st, rexd_ctx const& ctx, bool attach, bool read_output,
                           epoll_event const& event, int count) {
    int fd = event.data.fd;
    uint32_t mask = event.events;
    if (mask & EPOLLHUP) {
        WEB_LOG_DEBUG("epoll_wait %d socket closed (0x%X) events %d count", fd, mask, count);
        return event_outcome::hung_up;
    }
    if (mask & EPOLLERR) {
        WEB_LOG_DEBUG("epoll_wait %d socket async error (0x%X) events %d count", fd, mask, count);
        return event_outcome::hung_up;
    }
    if ((mask & EPOLLIN) == 0) {
        WEB_LOG_ERROR("epoll_wait %d socket (0x%X) events %d count", fd, mask, count);
        return event_outcome::handled;
    }
    if (attach && fd == st.data) {
        if (read_output && remote_execution_handler(st.data, -1, false, false) == -1) return event_outcome::failed;
    } else if (fd == st.mgmt) {
        if (read_mgmt(st, ctx.exit_code) == mgmt_result::ended) return event_outcome::ended;
    } else if (fd == st.sig) {
        if (!forward_signal(st)) return event_outcome::failed;
    } else {
        WEB_LOG_ERROR("unhandled event on %d socket\n", fd);
    }
    return event_outcome::handled;
}

// Waits for and handles the run's events until the run ends. True when the run
// ended with the daemon's report, a failed stream or a failed wait (pending
// output is still to be read); false when a socket hung up.
bool run_events(run_state& st, rexd_ctx const& ctx, bool attach, bool read_output) {
    bool running = true;
    while (running) {
        epoll_event events[kMaxEvents];
        int count = epoll_wait(st.epoll, events, kMaxEvents, kWaitMs);
        if (count < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            WEB_LOG_ERROR("event poll failed %d (%s)", err, std::strerror(err));
            break;
        }
        bool go_on = true;
        for (int i = 0; i < count && running; ++i) {
            switch (handle_event(st, ctx, attach, read_output, events[i], count)) {
                case event_outcome::hung_up: return false;
                case event_outcome::ended: running = false; break;
                case event_outcome::failed: go_on = false; break;
                case event_outcome::handled: break;
            }
        }
        if (!go_on) running = false;
    }
    return true;
}

}  // namespace

int remote_execution(rexd_ctx ctx, int remote) {
    run_state st;
    st.flags = ctx.flags;
    bool const attach = (ctx.flags & REXD_FLAG_ATTACH) != 0;
    bool const read_output = attach && (ctx.flags & REXD_FLAG_NO_OUTPUT) == 0;

    // The terminal and the standard streams belong to the host: nothing here
    // reads or changes them. Only the signal mask is recorded, to be left as found.
    sigemptyset(&st.mask_at_start);
    pthread_sigmask(SIG_BLOCK, nullptr, &st.mask_at_start);

    if (!connect_to_daemon(st, attach, remote) || !open_event_set(st, attach)) return clean_up(st, -1);
    if (!run_events(st, ctx, attach, read_output)) return clean_up(st, 0);

    // Output that arrived together with the end report is still handed on.
    if (read_output && st.data >= 0) remote_execution_handler(st.data, -1, false, true);
    return clean_up(st, 0);
}
