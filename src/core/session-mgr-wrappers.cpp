/*
 * Wraps the session manager's calls: each function fills a request, sends it over the shared
 * handle and gives the reply to the callback. The callback runs only when the call succeeded, and
 * its result becomes the function's result, so false can mean either failure. Replies are local to
 * the function or released when it returns, so a callback must copy whatever it wants to keep.
 */
#include "core/session-mgr-wrappers.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/sock-wrapper.h"
#include "device_accounts.h"

namespace {

constexpr int kCallFlags = 5;
constexpr uint32_t kInitKind = 15;
constexpr uint8_t kInitMode = 4;
constexpr uint32_t kDestroyKind = 2;
constexpr int kListKind = 15;

// Asked for on every call, so no handle is stored here.
nipc_data* handle() { return get_nipc_wrapper().handle; }

// The uid and gid of the user's account, else of the account "remote" that
// stands for users known only to a remote server.
bool fill_payload_ucreds(char const* user, session_mgr_ucred_t* cred) {
    // A null user is looked up as the empty name.
    passwd* pwd = device_getpwnam(user != nullptr ? user : "");
    if (pwd == nullptr) {
        // Only a warning, because the "remote" account may still supply the ids; the request fails
        // when that is missing too.
        WEB_LOG_WARNING("pwd is NULL\n");
        pwd = device_getpwnam("remote");
        if (pwd == nullptr) {
            WEB_LOG_ERROR("pwd is NULL\n");
            return false;
        }
    }
    // Only uid and gid are filled in; pid is left for the caller to set.
    cred->uid = pwd->pw_uid;
    cred->gid = pwd->pw_gid;
    return true;
}

// The edit-mode functions differ only in their command. They pass their own __func__ as caller,
// because here it would name this helper in the log.
bool config_cmd(char const* caller, int sid, uint32_t command, mgr_callback const& cb) {
    session_mgr_cfg_cmd_t request;
    session_mgr_cfg_cmd_t reply;
    // Zeroed so that fields not set below reach the manager as zeros and not as leftover stack
    // bytes.
    std::memset(&request, 0, sizeof request);
    std::memset(&reply, 0, sizeof reply);
    request.sid = static_cast<uint32_t>(sid);
    if (session_mgr_config_cmd(handle(), &request, kCallFlags, command, &reply, 0) != 0) {
        WEB_LOG_ERROR("%s: session_mgr_config_cmd() failed", caller);
        return false;
    }
    return cb(&reply);
}

}  // namespace

bool hubrpc2_query_cfg_enable_edit_mode(int sid, mgr_callback const& cb) {
    return config_cmd(__func__, sid, SESSION_MGR_CMD_EDIT_ENABLE, cb);
}

bool hubrpc2_query_cfg_disable_edit_mode(int sid, mgr_callback const& cb) {
    return config_cmd(__func__, sid, SESSION_MGR_CMD_EDIT_DISABLE, cb);
}

bool hubrpc2_query_is_edit_mode_available(int sid, mgr_callback const& cb) {
    return config_cmd(__func__, sid, SESSION_MGR_CMD_EDIT_IS_AVAILABLE, cb);
}

bool hubrpc2_query_sess_login(char const* user, int session_number, int pid, mgr_callback const& cb) {
    session_mgr_init_req_t request;
    unsigned char reply_buffer[sizeof(session_mgr_init_resp_t)];
    std::memset(&request, 0, sizeof request);
    std::memset(reply_buffer, 0, sizeof reply_buffer);
    // Comes before the call, so a user without usable ids opens no session.
    if (!fill_payload_ucreds(user, &request.cred)) {
        WEB_LOG_ERROR("%s: error get pwnam", __func__);
        return false;
    }
    request.kind = kInitKind;
    // The pid is the one the caller gives, not that of this process.
    request.cred.pid = pid;
    request.mode = kInitMode;
    // Session number 7 gives "web7"; snprintf cuts the text to the field's width and always ends
    // it with a NUL.
    std::snprintf(request.terminal, sizeof request.terminal, "web%d", session_number);
    auto* reply = reinterpret_cast<session_mgr_init_resp_t*>(reply_buffer);
    if (session_mgr_init_session(handle(), &request, reply, kCallFlags) != 0) {
        WEB_LOG_ERROR("%s: session_mgr_init_session() failed", __func__);
        return false;
    }
    return cb(reply);
}

bool hubrpc2_query_sess_logout(int sid, mgr_callback const& cb) {
    session_mgr_destroy_req_t request;
    std::memset(&request, 0, sizeof request);
    uint8_t reply_byte = 0;
    request.kind = kDestroyKind;
    request.sid = sid;
    // The credentials are those of this process, unlike at login, where uid and gid come from the
    // user's account. The session to end is named by sid alone.
    request.cred.pid = ::getpid();
    request.cred.uid = ::getuid();
    request.cred.gid = ::getgid();
    if (session_mgr_destroy_session_cmd(handle(), &request, &reply_byte, kCallFlags, SESSION_MGR_CMD_DESTROY, 0) != 0) {
        WEB_LOG_ERROR("%s: session_mgr_destroy_session_cmd() failed", __func__);
        return false;
    }
    // There is no reply record to hand over, so the callback gets null and must not read through
    // it.
    return cb(nullptr);
}

bool hubrpc2_query_sess_get_all_sessions(mgr_callback const& cb) {
    // Set by the call on success; a failed call returns before the guard exists, so nothing is
    // released then.
    session_mgr_session_t* records = nullptr;
    uint64_t count = 0;
    if (session_mgr_get_sessions(handle(), kListKind, kCallFlags, &records, &count) != 0) {
        WEB_LOG_ERROR("%s: session_mgr_get_sessions() failed", __func__);
        return false;
    }
    // The table is released right after the callback, whatever it does.
    struct release {
        session_mgr_session_t* p;
        ~release() { session_mgr_free_sessions(p); }
    } guard{records};
    // Pairs the count with the pointer for the callback without owning the records; the guard
    // still does.
    session_mgr_sessions_t list{count, records};
    return cb(&list);
}

bool hubrpc2_query_sess_update_timers(char const* user, int session_number, int sid, int pid, mgr_callback const& cb) {
    session_mgr_timers_req_t request;
    session_mgr_timers_resp_t reply;
    std::memset(&request, 0, sizeof request);
    std::memset(&reply, 0, sizeof reply);
    if (!fill_payload_ucreds(user, &request.cred)) {
        WEB_LOG_ERROR("%s: error get pwnam", __func__);
        return false;
    }
    // The number is sent as an integer here, whereas login puts it into the terminal name.
    request.session_number = session_number;
    request.sid = sid;
    request.cred.pid = pid;
    if (session_mgr_timers_cmd(handle(), &request, sizeof request, kCallFlags, SESSION_MGR_CMD_TIMERS, &reply) != 0) {
        WEB_LOG_ERROR("%s: session_mgr_timers_cmd() failed", __func__);
        return false;
    }
    return cb(&reply);
}
