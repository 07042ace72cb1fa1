// The request bodies of the harness as the HTTP layer hands them over: what
// a login body must hold, and how an RPC body becomes the plug-in's request.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace webd {

using json = nlohmann::json;

// Methods that only the web server itself calls.
bool is_web_server_method(std::string const& method);

// Methods that name the acting session in args.sid.
bool carries_sid(std::string const& method);

// A login body {"username": text, "password": text}: true with both read.
bool read_login_body(std::string const& body, std::string& user, std::string& password);

// The logged-in caller an RPC request is made for.
struct caller {
    std::string name;
    std::string address;
    std::string edit_mode;
    int sid = 0;
};

enum class rpc_body_verdict {
    forward,          // request holds the body; it goes to the plug-in
    not_json,         // answered 400
    web_server_only,  // answered 403: the method is the web server's own
};

// Parses an RPC body into request and the method it names ("" when it names none).
rpc_body_verdict read_rpc_body(std::string const& body, json& request, std::string& method);

// Fills args.user (and, for the methods that carry it, args.sid) from the
// caller; a missing or null args becomes an object first, args of another
// type stay as they are.
void fill_caller(json& request, std::string const& method, caller const& c);

}  // namespace webd
