// Login, logout, session timers and the session list, for the web server
// around each web session. Nothing here checks a password: the web server
// has accepted the login before it calls "auth.login".
#include "auth/auth.h"

#include <arpa/inet.h>
#include <paths.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/checks.h"
#include "core/json.h"
#include "core/log.h"
#include "core/reply.h"
#include "core/session-mgr-wrappers.h"
#include "device_root.h"

// Keeps two stores in step for a web session: the session manager, which is queried, and the
// login-record file, where each session number has its own entry. Arguments are checked first,
// with any error put in resp; work that depends on the session manager then runs in the callback
// that receives its reply. Login writes a live record and logout overwrites it with a dead one,
// both built by fill_utmp_record so that the ids match. The timer refresh and the session list
// leave the login-record file alone. The assertions pin the field offsets of the binary record.
static_assert(offsetof(struct utmp, ut_type) == 0, "ut_type at 0");
static_assert(offsetof(struct utmp, ut_pid) == 4, "ut_pid at 4");
static_assert(offsetof(struct utmp, ut_line) == 8, "ut_line at 8");
static_assert(offsetof(struct utmp, ut_id) == 40, "ut_id at 40");
static_assert(offsetof(struct utmp, ut_user) == 44, "ut_user at 44");
static_assert(offsetof(struct utmp, ut_host) == 76, "ut_host at 76");

namespace {

constexpr unsigned char kReservedMark = 3;

// Copies at most N - 1 bytes into a cleared field, so the text always ends in a NUL: the 32-byte
// ut_user keeps 31 characters of a longer name.
template <size_t N>
void copy_cut(char (&field)[N], std::string const& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The id of web session n. The short form "w<n>" ends in a NUL, the long form
// has three non-zero digits: the two never meet.
void fill_id(char (&id)[4], int n) {
    std::memset(id, 0, sizeof id);
    if (n >= 0 && n < 100) {
        id[0] = 'w';
        if (n < 10) {
            id[1] = static_cast<char>('0' + n);
        } else {
            id[1] = static_cast<char>('0' + n / 10);
            id[2] = static_cast<char>('0' + n % 10);
        }
        return;
    }
    // The long form adds 1 to each base-255 digit to keep zero out of it. For n = 1000 the digits
    // are 0, 3, 235, stored as 1, 4, 236 after the 'w'. The last byte is therefore non-zero here,
    // while in the short form it stays NUL.
    id[0] = 'w';
    unsigned v = static_cast<unsigned>(n);
    for (int i = 3; i >= 1; --i) {
        id[i] = static_cast<char>(v % 255 + 1);
        v /= 255;
    }
}

// Writes the record through the C library, on the device's login-record file.
void put_record(struct utmp const& record) {
    // pututline searches forward from the current position for an entry with the same ut_id, hence
    // the rewind by setutent. A match is replaced in place; otherwise a new entry is added.
    std::string file = device::device_path(_PATH_UTMP);
    ::utmpname(file.c_str());
    ::setutent();
    ::pututline(&record);
    ::endutent();
}

// Throws when "args" is absent, so call it only after check_required has passed.
json const& args_of(json const& req) { return req.at("args"); }

// check_args, then each required argument in order; the first missing one is
// the 400 error.
bool check_required(json const& req, json& resp, std::initializer_list<char const*> names) {
    if (!check_args(req)) {
        resp["error"] = rpc_error_undefined_property_args();
        return false;
    }
    for (char const* name : names) {
        if (!check_required_arg(req, name)) {
            resp["error"] = rpc_error_undefined_property_of_args(name);
            return false;
        }
    }
    return true;
}

// The required pid and session number, in this order, each an integer
// within int (a 400 error otherwise).
bool read_pid_and_session_number(json const& req, json& resp, int& pid, int& session_id) {
    if (!check_required(req, resp, {"pid", "session_id"})) return false;
    // The second read is skipped when the first fails, so resp keeps the error about pid.
    return read_int_arg(req, resp, "args.pid", pid) && read_int_arg(req, resp, "args.session_id", session_id);
}

// Applies the same range as fill_utmp_record. Handlers call it before they touch a record, which
// is why they can ignore the result of the write or clear.
bool check_session_number(json& resp, int n) {
    if (n >= 0 && n <= kMaxUtmpSessionNumber) return true;
    resp["error"] = rpc_error_invalid_parameter_value("session_id", std::to_string(n),
                                                      {"0.." + std::to_string(kMaxUtmpSessionNumber)});
    return false;
}

}  // namespace

bool fill_utmp_record(struct utmp& record, std::string const& user, std::string const& host, int n, short type) {
    // Cleared before the range check, so a refused number leaves an all-zero record and the fields
    // not set below are zero.
    std::memset(&record, 0, sizeof record);
    if (n < 0 || n > kMaxUtmpSessionNumber) return false;
    record.ut_type = type;
    record.ut_pid = ::getpid();
    char line[sizeof record.ut_line + 16];
    std::snprintf(line, sizeof line, "web%d", n);
    copy_cut(record.ut_line, line);
    fill_id(record.ut_id, n);
    copy_cut(record.ut_user, user);
    if (!host.empty()) {
        copy_cut(record.ut_host, host);
        // Parses the full host text, not the cut copy. An IPv4 address fills only the first word,
        // an IPv6 address all four; a host name that is neither keeps its text with a zero
        // address.
        if (::inet_pton(AF_INET, host.c_str(), &record.ut_addr_v6[0]) != 1 &&
            ::inet_pton(AF_INET6, host.c_str(), &record.ut_addr_v6[0]) != 1)
            std::memset(record.ut_addr_v6, 0, sizeof record.ut_addr_v6);
    }
    // The field can be narrower than time_t, so the cast goes to the field's own type.
    record.ut_tv.tv_sec = static_cast<decltype(record.ut_tv.tv_sec)>(std::time(nullptr));
    record.__glibc_reserved[0] = static_cast<char>(kReservedMark);
    return true;
}

bool write_utmp_record(std::string const& user, std::string const& host, int n) {
    struct utmp record;
    if (!fill_utmp_record(record, user, host, n, USER_PROCESS)) return false;
    put_record(record);
    return true;
}

bool clear_utmp_record(int n) {
    struct utmp record;
    // Same number, same id and line as the live record, so the dead one takes its place; the empty
    // strings leave user, host and address zero.
    if (!fill_utmp_record(record, std::string(), std::string(), n, DEAD_PROCESS)) return false;
    put_record(record);
    return true;
}

bool rpc_auth_login(json const& req, json& resp) {
    if (!check_required(req, resp, {"username"})) return false;
    json const& args = args_of(req);
    std::string username = args.at("username").get<std::string>();
    WEB_LOG_DEBUG("username: %s", username.c_str());
    int pid = 0, session_id = 0;
    if (!read_pid_and_session_number(req, resp, pid, session_id)) return false;
    std::string host = args.contains("hostname") ? args.at("hostname").get<std::string>() : std::string();
    if (!check_session_number(resp, session_id)) return false;

    // The login record is written once the session manager has accepted the
    // session, so that a refused login leaves no live record behind.
    return hubrpc2_query_sess_login(username.c_str(), session_id, pid, [&](void* data) {
        // Without reply data the login fails and no record is written.
        if (data == nullptr) return false;
        auto const* reply = static_cast<session_mgr_init_resp_t const*>(data);
        WEB_LOG_DEBUG("sid = %d", reply->sid);
        write_utmp_record(username, host, session_id);
        return rpc_success(resp, json{{"sid", reply->sid}, {"permissions", reply->permissions}});
    });
}

bool rpc_auth_update_session_timer(json const& req, json& resp) {
    if (!check_required(req, resp, {"username"})) return false;
    json const& args = args_of(req);
    std::string username = args.at("username").get<std::string>();
    // Unlike login, which only requires the argument to be present, the refresh also refuses an
    // empty name.
    if (username.empty()) {
        resp["error"] = rpc_error_invalid_parameter_value("username", username, {"not empty username string"});
        return false;
    }
    int pid = 0, session_id = 0;
    if (!read_pid_and_session_number(req, resp, pid, session_id)) return false;
    // The session manager refreshes only the session it is named (args.sid).
    int sid = 0;
    // Optional: when absent, sid stays 0 and is passed on as such; when present but unreadable,
    // the request fails.
    if (args.contains("sid") && !read_session_id(req, resp, "args.sid", sid)) return false;
    return hubrpc2_query_sess_update_timers(username.c_str(), session_id, sid, pid, [&](void* data) {
        if (data == nullptr) return false;
        auto const* reply = static_cast<session_mgr_timers_resp_t const*>(data);
        if (reply->result == 0) return rpc_success(resp, json{{"message", "ok"}});
        resp["error"] = json{{"message", "failed"}};
        return false;
    });
}

bool rpc_auth_clear_utmp(json const& req, json& resp) {
    if (!check_required(req, resp, {"session_id"})) return false;
    int n = 0;
    if (!read_int_arg(req, resp, "args.session_id", n)) return false;
    if (!check_session_number(resp, n)) return false;
    // Only the login record is touched here; the session manager is not told, and the answer does
    // not depend on a record having existed.
    resp["data"] = json{{"session_id", n}};
    clear_utmp_record(n);
    return true;
}

bool rpc_auth_logout(json const& req, json& resp) {
    int session_id = 0;
    if (!read_int_arg(req, resp, "args.session_id", session_id)) return false;
    int sid = 0;
    if (!read_session_id(req, resp, "args.sid", sid)) return false;
    // Checked before the session manager is asked, so an out-of-range number cannot end session
    // sid and leave its record live. The two numbers differ: sid names the session manager's
    // session, session_id the login record.
    if (!check_session_number(resp, session_id)) return false;
    return hubrpc2_query_sess_logout(sid, [&](void*) {
        clear_utmp_record(session_id);
        return rpc_success(resp, json{{"sid", sid}});
    });
}

bool rpc_auth_get_all_sessions(json const&, json& resp) {
    return hubrpc2_query_sess_get_all_sessions([&](void* data) {
        if (data == nullptr) return false;
        auto const* list = static_cast<session_mgr_sessions_t const*>(data);
        // Starts as an array so that an empty list is answered as [] rather than null.
        json sessions = json::array();
        for (uint64_t i = 0; i < list->count; ++i) {
            session_mgr_session_t const& s = list->records[i];
            // The name may fill its field without a NUL, so the scan is bounded by the field size.
            size_t len = 0;
            while (len < sizeof s.user && s.user[len] != '\0') ++len;
            sessions.push_back(json{{"username", std::string(s.user, len)}, {"sid", s.sid}, {"pid", s.pid}});
        }
        return rpc_success(resp, sessions);
    });
}
