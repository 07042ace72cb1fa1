/*
 * Parses request bodies with JSON exceptions off, so malformed text becomes a discarded value
 * instead of a throw. An RPC body takes two steps over the same request and method: read_rpc_body
 * sorts it, then, on a forward verdict, fill_caller writes the session's identity into it.
 */
#include "bodies.h"

#include <set>

namespace webd {

bool is_web_server_method(std::string const& method) { return method.rfind("auth.", 0) == 0; }

bool carries_sid(std::string const& method) {
    static std::set<std::string> const methods = {
        "configuration.edit_mode.enable",
        "configuration.edit_mode.disable",
        "configuration.edit_mode.is_available",
        "configuration.user.change_password",
    };
    return methods.count(method) != 0;
}

bool read_login_body(std::string const& body, std::string& user, std::string& password) {
    json parsed = json::parse(body, nullptr, false);
    if (!parsed.is_object()) return false;
    auto u = parsed.find("username");
    auto p = parsed.find("password");
    if (u == parsed.end() || !u->is_string() || p == parsed.end() || !p->is_string()) return false;
    // Written only after both fields pass, so a refusal leaves the outputs untouched.
    user = u->get<std::string>();
    password = p->get<std::string>();
    return true;
}

rpc_body_verdict read_rpc_body(std::string const& body, json& request, std::string& method) {
    request = json::parse(body, nullptr, false);
    method.clear();
    if (request.is_discarded()) return rpc_body_verdict::not_json;
    if (request.is_object()) {
        auto m = request.find("method");
        if (m != request.end() && m->is_string()) method = m->get<std::string>();
    }
    // Valid JSON that is not an object, such as [1], has an empty method and is forwarded.
    return is_web_server_method(method) ? rpc_body_verdict::web_server_only : rpc_body_verdict::forward;
}

void fill_caller(json& request, std::string const& method, caller const& c) {
    if (!request.is_object()) return;
    json& args = request["args"];
    if (args.is_null()) args = json::object();
    if (!args.is_object()) return;
    // Replaces the whole object, so a sid or edit_mode sent by the client does not survive.
    args["user"] = json{{"name", c.name}, {"hostname", c.address}, {"edit_mode", c.edit_mode}, {"sid", c.sid}};
    if (carries_sid(method)) args["sid"] = c.sid;
}

}  // namespace webd
