// Fuzz target: the harness's login and RPC bodies as the HTTP layer hands
// them over (byte 0 even: a login body; odd: an RPC body).
#include <cstdint>
#include <string>

#include "bodies.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 1) return 0;
    std::string body(reinterpret_cast<char const*>(data + 1), size - 1);
    if ((data[0] & 1) == 0) {
        std::string user, password;
        webd::read_login_body(body, user, password);
        return 0;
    }
    webd::json request;
    std::string method;
    webd::rpc_body_verdict v = webd::read_rpc_body(body, request, method);
    if (v == webd::rpc_body_verdict::web_server_only)
        fuzz::require(method.rfind("auth.", 0) == 0, "only the web server's own methods are kept from clients");
    if (v != webd::rpc_body_verdict::forward) return 0;
    webd::caller c{"admin", "127.0.0.1", "CA", 7};
    webd::fill_caller(request, method, c);
    if (request.is_object() && request["args"].is_object()) {
        webd::json const& user = request["args"]["user"];
        fuzz::require(user["name"] == "admin" && user["sid"] == 7,
                      "args.user is the session's, whatever the body says");
    }
    // What the harness answers is always serialisable.
    request.dump(-1, ' ', false, webd::json::error_handler_t::replace);
    return 0;
}
