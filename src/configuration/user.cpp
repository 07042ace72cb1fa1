// Password change of a local account, put in force at once: the new password
// goes into the candidate configuration, which is then committed and
// confirmed on behalf of the caller's session.
#include <memory>
#include <string>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json.h"
#include "core/log.h"
#include "core/reply.h"
#include "core/session-mgr-wrappers.h"
#include "lh.h"
#include "web-log/edit-mode.h"

namespace {

constexpr size_t kMaxPasswordLength = 32;
// The session manager's highest permission level: such a session may change
// the password of any account.
constexpr int kHighestPermissionLevel = 15;

enum set_password_result { kPasswordSet = 0, kPasswordUsedBefore = 1, kPasswordFailed = 2 };

// The permission level of session sid, or -1 when the session manager does not
// know it (or cannot be asked).
int session_permissions(int sid) {
    int level = -1;
    hubrpc2_query_sess_get_all_sessions([&](void* data) {
        if (data == nullptr) return false;
        auto const* list = static_cast<session_mgr_sessions_t const*>(data);
        for (uint64_t i = 0; i < list->count; ++i)
            if (list->records[i].sid == sid) level = list->records[i].permissions;
        return true;
    });
    return level;
}

std::string caller_name(json const& args) {
    auto user = args.find("user");
    if (user == args.end() || !user->is_object()) return std::string();
    auto name = user->find("name");
    return name != user->end() && name->is_string() ? name->get<std::string>() : std::string();
}

set_password_result SetPassword(std::string const& login, std::string const& password) {
    std::unique_ptr<char[]> hex(lh_str_to_hex(password.c_str()));
    std::string command = "CA|access|users|" + login + "|#|ATTR_SET|hash|sha512 none " + hex.get();
    set_password_result result = kPasswordFailed;
    hubrpc2_query_cfg(command.c_str(), [&](message_s* reply) {
        WEB_LOG_DEBUG("change password rcode: %d", reply->status);
        if (reply->status == 0)
            result = kPasswordSet;
        else if (reply_payload_text(reply).find("password already used") != std::string::npos)
            result = kPasswordUsedBefore;
        else
            result = kPasswordFailed;
        return true;
    });
    return result;
}

}  // namespace

bool rpc_user_change_pwd(json const& req, json& resp) {
    if (!check_args(req)) {
        resp["error"] = rpc_error_undefined_property_args();
        return false;
    }
    for (char const* name : {"login", "password", "sid"}) {
        if (!check_required_arg(req, name)) {
            resp["error"] = rpc_error_undefined_property_of_args(name);
            return false;
        }
    }
    json const& args = req["args"];
    std::string login = args["login"].get<std::string>();
    std::string password = args["password"].get<std::string>();
    if (password.empty() || password.size() > kMaxPasswordLength) return false;
    // The device takes the password as a C string: a NUL inside would cut it short.
    if (password.find('\0') != std::string::npos)
        return rpc_generic_error(resp, "password must not hold NUL characters");
    if (!path_text_plain(login)) return rpc_generic_error(resp, "login must not hold '|', '#' or control characters");
    int sid = 0;
    if (!read_session_id(req, resp, "args.sid", sid)) return false;

    // Only the account's own session, or a session of the highest permission
    // level, may change a password.
    if (login != caller_name(args) && session_permissions(sid) < kHighestPermissionLevel)
        return rpc_generic_error(resp,
                                 "only a user with the highest permission level can change another user's password");

    // The change is put in force with the whole candidate: never while
    // another session holds edit mode and may have changes pending there.
    if (!check_edit_mode_not_held_by_another(resp, sid)) return false;

    switch (SetPassword(login, password)) {
        case kPasswordUsedBefore:
            return rpc_generic_error(resp, "password already used");
        case kPasswordFailed:
            return false;
        case kPasswordSet:
            break;
    }
    return hubrpc2_query_cfg_commit(login.c_str(), sid, [&](message_s* commit_reply) {
        if (commit_reply->status != 0) {
            WEB_LOG_ERROR("Commit error");
            return false;
        }
        return hubrpc2_query_cfg_confirm(login.c_str(), sid, [&](message_s* confirm_reply) {
            if (confirm_reply->status != 0) {
                WEB_LOG_ERROR("Confirm error");
                return false;
            }
            return true;
        });
    });
}
