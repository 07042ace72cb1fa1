// Session-manager client (stand-in): each call becomes one request to the
// "session" manager of the messaging socket (nipc_call.h), and the reply
// fields are copied back into the caller's records.
//
// Operations: "config" {sid, command} -> {rc, rcode, holder_sid, holder_name};
// "init" {kind, pid, uid, gid, mode, terminal} -> {rc, sid, permissions};
// "destroy" {kind, sid, pid, uid, gid, command} -> {rc};
// "list" {kind} -> {rc, sessions: [{sid, pid, user, terminal, permissions}]};
// "timers" {session_number, sid, pid, uid, gid, command} -> {rc, result}.
#include "session_mgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nipc_call.h"

namespace {

using json = nlohmann::json;

constexpr int kCallFailed = -1;

// A text field of a record, read up to its NUL and never past its width.
std::string field_text(char const* field, size_t width) {
    size_t n = 0;
    while (n < width && field[n] != '\0') ++n;
    return std::string(field, n);
}

// Copies text into a field, cut so that a NUL always fits.
void set_field(char* field, size_t width, std::string const& text) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), std::min(text.size(), width - 1));
}

// A request with the calling process's credentials (copied: the records are packed).
json with_cred(json request, session_mgr_ucred_t const cred) {
    request["pid"] = cred.pid;
    request["uid"] = cred.uid;
    request["gid"] = cred.gid;
    return request;
}

int32_t int_of(json const& reply, char const* key) {
    auto it = reply.find(key);
    return it != reply.end() && it->is_number_integer() ? it->get<int32_t>() : 0;
}

std::string text_of(json const& reply, char const* key) {
    auto it = reply.find(key);
    return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

json call(nipc_data* handle, json request, bool& ok) {
    return nipc_call_manager(handle, "session", std::move(request), ok);
}

}  // namespace

int session_mgr_config_cmd(nipc_data* handle, session_mgr_cfg_cmd_t const* request, int flags, uint32_t command,
                           session_mgr_cfg_cmd_t* reply, int options) {
    (void)flags;
    (void)options;
    if (request == nullptr || reply == nullptr) return kCallFailed;
    bool ok = false;
    json r = call(handle, json{{"op", "config"}, {"sid", request->sid}, {"command", command}}, ok);
    if (!ok) return kCallFailed;
    std::memset(reply, 0, sizeof *reply);
    reply->rcode = static_cast<uint32_t>(int_of(r, "rcode"));
    reply->holder_sid = int_of(r, "holder_sid");
    set_field(reply->holder_name, sizeof reply->holder_name, text_of(r, "holder_name"));
    return 0;
}

int session_mgr_init_session(nipc_data* handle, session_mgr_init_req_t const* request, session_mgr_init_resp_t* reply,
                             int flags) {
    (void)flags;
    if (request == nullptr || reply == nullptr) return kCallFailed;
    bool ok = false;
    json r = call(handle,
                  with_cred(json{{"op", "init"},
                                 {"kind", request->kind},
                                 {"mode", request->mode},
                                 {"terminal", field_text(request->terminal, sizeof request->terminal)}},
                            request->cred),
                  ok);
    if (!ok) return kCallFailed;
    reply->sid = int_of(r, "sid");
    reply->permissions = int_of(r, "permissions");
    return 0;
}

int session_mgr_destroy_session_cmd(nipc_data* handle, session_mgr_destroy_req_t const* request, uint8_t* reply,
                                    int flags, uint32_t command, int options) {
    (void)flags;
    (void)options;
    if (request == nullptr) return kCallFailed;
    bool ok = false;
    call(handle,
         with_cred(json{{"op", "destroy"}, {"kind", request->kind}, {"sid", request->sid}, {"command", command}},
                   request->cred),
         ok);
    if (!ok) return kCallFailed;
    if (reply != nullptr) *reply = 0;
    return 0;
}

int session_mgr_get_sessions(nipc_data* handle, int kind, int flags, session_mgr_session_t** records, uint64_t* count) {
    (void)flags;
    if (records == nullptr || count == nullptr) return kCallFailed;
    *records = nullptr;
    *count = 0;
    bool ok = false;
    json r = call(handle, json{{"op", "list"}, {"kind", kind}}, ok);
    if (!ok) return kCallFailed;
    auto it = r.find("sessions");
    if (it == r.end() || !it->is_array()) return kCallFailed;
    if (it->empty()) return 0;
    auto* list = static_cast<session_mgr_session_t*>(std::calloc(it->size(), sizeof(session_mgr_session_t)));
    if (list == nullptr) return kCallFailed;
    size_t i = 0;
    for (auto const& s : *it) {
        if (!s.is_object()) continue;
        session_mgr_session_t& rec = list[i++];
        rec.sid = int_of(s, "sid");
        rec.pid = int_of(s, "pid");
        rec.permissions = int_of(s, "permissions");
        set_field(rec.user, sizeof rec.user, text_of(s, "user"));
        set_field(rec.terminal, sizeof rec.terminal, text_of(s, "terminal"));
    }
    *records = list;
    *count = i;
    return 0;
}

void session_mgr_free_sessions(session_mgr_session_t* records) { std::free(records); }

int session_mgr_timers_cmd(nipc_data* handle, session_mgr_timers_req_t const* request, size_t length, int flags,
                           uint32_t command, session_mgr_timers_resp_t* reply) {
    (void)flags;
    if (request == nullptr || reply == nullptr || length < sizeof *request) return kCallFailed;
    bool ok = false;
    json r = call(handle,
                  with_cred(json{{"op", "timers"},
                                 {"session_number", request->session_number},
                                 {"sid", request->sid},
                                 {"command", command}},
                            request->cred),
                  ok);
    if (!ok) return kCallFailed;
    std::memset(reply, 0, sizeof *reply);
    reply->result = int_of(r, "result");
    return 0;
}
