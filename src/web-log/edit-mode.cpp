// Edit mode: the right to change the candidate configuration, granted by the
// session manager to one session at a time. These handlers only ask.
#include <string>

#include "core/checks.h"
#include "core/json.h"
#include "core/reply.h"
#include "core/session-mgr-wrappers.h"
#include "web-log/edit-mode.h"

namespace {

// The holder's name, read up to its NUL and never past its field.
json holder_of(session_mgr_cfg_cmd_t const& reply) {
    size_t len = 0;
    while (len < sizeof reply.holder_name && reply.holder_name[len] != '\0') ++len;
    return json{{"sid", reply.holder_sid}, {"name", std::string(reply.holder_name, len)}};
}

bool invalid_session(json& resp) {
    resp["error"] = json{{"status", 400}, {"message", "invalid session id"}};
    return false;
}

// The session id of the request; false with a 400 error when it is not an
// int, and nothing is asked.
bool read_sid(json const& req, json& resp, int& sid) { return read_session_id(req, resp, "args.sid", sid); }

}  // namespace

bool edit_mode_locked(json& resp, session_mgr_cfg_cmd_t const& reply) {
    resp["error"] = json{{"status", 409},
                         {"message", "configuration has already been locked by another user"},
                         {"locked_by", holder_of(reply)}};
    return false;
}

bool check_edit_mode_not_held_by_another(json& resp, int sid) {
    return hubrpc2_query_is_edit_mode_available(sid, [&](void* data) {
        if (data == nullptr) return false;
        auto const& reply = *static_cast<session_mgr_cfg_cmd_t const*>(data);
        if (reply.rcode == SESSION_MGR_RC_EDIT_LOCKED) return edit_mode_locked(resp, reply);
        return true;
    });
}

bool rpc_configuration_enable_edit_mode(json const& req, json& resp) {
    int sid = -1;
    if (!read_sid(req, resp, sid)) return false;
    return hubrpc2_query_cfg_enable_edit_mode(sid, [&](void* data) {
        if (data == nullptr) return false;
        auto const& reply = *static_cast<session_mgr_cfg_cmd_t const*>(data);
        if (reply.rcode == SESSION_MGR_RC_INVALID_SID) return invalid_session(resp);
        if (reply.rcode == SESSION_MGR_RC_EDIT_LOCKED) return edit_mode_locked(resp, reply);
        return rpc_success(resp, json{{"status", "configuration edit mode enabled"}});
    });
}

bool rpc_configuration_disable_edit_mode(json const& req, json& resp) {
    int sid = -1;
    if (!read_sid(req, resp, sid)) return false;
    return hubrpc2_query_cfg_disable_edit_mode(sid, [&](void* data) {
        if (data == nullptr) return false;
        auto const& reply = *static_cast<session_mgr_cfg_cmd_t const*>(data);
        if (reply.rcode == SESSION_MGR_RC_INVALID_SID) return invalid_session(resp);
        // Only the holder gives edit mode back; another session's request
        // leaves the lock where it is.
        if (reply.rcode == SESSION_MGR_RC_EDIT_LOCKED) return edit_mode_locked(resp, reply);
        return rpc_success(resp, json{{"status", "configuration edit mode disabled"}});
    });
}

bool rpc_configuration_is_edit_mode_available(json const& req, json& resp) {
    int sid = -1;
    if (!read_sid(req, resp, sid)) return false;
    return hubrpc2_query_is_edit_mode_available(sid, [&](void* data) {
        if (data == nullptr) return false;
        auto const& reply = *static_cast<session_mgr_cfg_cmd_t const*>(data);
        json result{{"is_edit_mode_available", reply.rcode == SESSION_MGR_RC_EDIT_AVAILABLE}};
        if (reply.rcode == SESSION_MGR_RC_EDIT_LOCKED) result["locked_by"] = holder_of(reply);
        return rpc_success(resp, result);
    });
}
