// The session manager: the table of management sessions (sid, user, pid,
// terminal, permissions from the user's account), their idle timers and the
// one edit-mode lock on the candidate configuration. Served as the "session"
// manager of the manager socket (nipc_mgr.h); the operations and their fields
// are those of the platform's session-manager client (session_mgr.cpp).
//
// Configuration-command result codes: 0 done, 8 edit mode available to the
// session, 9 held by another session (holder_sid, holder_name filled),
// 11 unknown session. Closing a session releases its lock. A session idle
// longer than the idle time-out (control verb "session_idle_timeout",
// {"seconds": n}; 1800 s at start) is closed on the next call.
//
// Control verb {"cmd": "sessions"} -> {"sessions": [...], "edit_holder": sid or 0}.
#include "session_mgr.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "accounts.h"
#include "devsim.h"
#include "nipc_mgr.h"

namespace devsim {
namespace {

using steady = std::chrono::steady_clock;

struct session {
    int32_t sid = 0;
    int32_t pid = 0;
    uint32_t uid = 0;
    std::string user;
    std::string terminal;
    int permissions = 0;
    steady::time_point last_used;
};

struct state {
    std::map<int32_t, session> sessions;
    int32_t next_sid = 1;
    int32_t edit_holder = 0;  // 0: nobody
    std::chrono::seconds idle_timeout{1800};
};

state& st() {
    static state s;
    return s;
}

void close_session(int32_t sid) {
    st().sessions.erase(sid);
    if (st().edit_holder == sid) st().edit_holder = 0;
}

void expire_idle() {
    auto now = steady::now();
    std::vector<int32_t> idle;
    for (auto const& [sid, s] : st().sessions)
        if (now - s.last_used > st().idle_timeout) idle.push_back(sid);
    for (int32_t sid : idle) close_session(sid);
}

json session_json(session const& s) {
    return json{
        {"sid", s.sid}, {"pid", s.pid}, {"user", s.user}, {"terminal", s.terminal}, {"permissions", s.permissions}};
}

template <typename T>
T member(json const& req, char const* key, T fallback) {
    auto it = req.find(key);
    if (it == req.end() || it->is_null()) return fallback;
    return it->get<T>();
}

json on_config(json const& req) {
    auto sid = static_cast<int32_t>(member<int64_t>(req, "sid", -1));
    auto command = member<uint32_t>(req, "command", 0);
    json r{{"rc", 0}, {"rcode", SESSION_MGR_RC_OK}, {"holder_sid", 0}, {"holder_name", ""}};
    auto it = st().sessions.find(sid);
    if (it == st().sessions.end()) {
        r["rcode"] = SESSION_MGR_RC_INVALID_SID;
        return r;
    }
    it->second.last_used = steady::now();
    int32_t holder = st().edit_holder;
    bool other = holder != 0 && holder != sid;
    if (other) {
        r["holder_sid"] = holder;
        r["holder_name"] = st().sessions[holder].user;
    }
    switch (command) {
        case SESSION_MGR_CMD_EDIT_ENABLE:
            if (other)
                r["rcode"] = SESSION_MGR_RC_EDIT_LOCKED;
            else
                st().edit_holder = sid;
            return r;
        case SESSION_MGR_CMD_EDIT_DISABLE:
            if (other)
                r["rcode"] = SESSION_MGR_RC_EDIT_LOCKED;
            else
                st().edit_holder = 0;
            return r;
        case SESSION_MGR_CMD_EDIT_IS_AVAILABLE:
            r["rcode"] = other ? SESSION_MGR_RC_EDIT_LOCKED : SESSION_MGR_RC_EDIT_AVAILABLE;
            return r;
        default:
            return json{{"rc", -1}};
    }
}

json on_init(json const& req) {
    auto account = accounts::by_uid(member<uint32_t>(req, "uid", 0));
    std::string terminal = member<std::string>(req, "terminal", "");
    if (!account || terminal.empty()) return json{{"rc", 1}};
    session s;
    s.sid = st().next_sid++;
    s.pid = member<int32_t>(req, "pid", 0);
    s.uid = account->uid;
    s.user = account->name;
    s.terminal = terminal;
    s.permissions = account->permissions;
    s.last_used = steady::now();
    st().sessions[s.sid] = s;
    return json{{"rc", 0}, {"sid", s.sid}, {"permissions", s.permissions}};
}

json on_destroy(json const& req) {
    auto sid = static_cast<int32_t>(member<int64_t>(req, "sid", -1));
    if (st().sessions.count(sid) == 0) return json{{"rc", 1}};
    close_session(sid);
    return json{{"rc", 0}};
}

json on_list(json const&) {
    json list = json::array();
    for (auto const& [sid, s] : st().sessions) list.push_back(session_json(s));
    return json{{"rc", 0}, {"sessions", list}};
}

// Refreshes the session named by its sid, when it is the given account's
// on terminal "web<n>"; another session on the same terminal and account
// (one a dead web server left) is never refreshed in its place.
json on_timers(json const& req) {
    std::string terminal = "web" + std::to_string(member<int32_t>(req, "session_number", -1));
    auto uid = member<uint32_t>(req, "uid", 0);
    auto it = st().sessions.find(static_cast<int32_t>(member<int64_t>(req, "sid", 0)));
    if (it == st().sessions.end() || it->second.terminal != terminal || it->second.uid != uid)
        return json{{"rc", 0}, {"result", 1}};
    it->second.last_used = steady::now();
    return json{{"rc", 0}, {"result", 0}};
}

json serve(json const& req) {
    expire_idle();
    std::string op = member<std::string>(req, "op", "");
    if (op == "config") return on_config(req);
    if (op == "init") return on_init(req);
    if (op == "destroy") return on_destroy(req);
    if (op == "list") return on_list(req);
    if (op == "timers") return on_timers(req);
    return json{{"error", "unknown operation"}};
}

module const session_module("session manager", [] {
    // The login-record file of the system, empty at boot (the C library's
    // login-record functions do not create it).
    std::string utmp = path("/var/run/utmp");
    int fd = ::open(utmp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create " + utmp);
    ::close(fd);
    register_manager("session", serve);
    register_control("sessions", [](json const&) {
        expire_idle();
        json r = on_list(json::object());
        r.erase("rc");
        r["edit_holder"] = st().edit_holder;
        return r;
    });
    register_control("session_idle_timeout", [](json const& req) {
        st().idle_timeout = std::chrono::seconds(member<int64_t>(req, "seconds", 1800));
        return json{{"ok", true}};
    });
});

}  // namespace
}  // namespace devsim
