// Host entry points and the dispatcher: the road of one request from the host
// web server to its handler and back.
#include "core/hub-rpc2.h"

#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/log.h"
#include "core/method-table.h"
#include "core/object-family.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "qiv_callbacks.h"
#include "web-log/web-log.h"

namespace {

// The library's process-wide objects, created at load in this order and
// destroyed in the reverse order at unload. Nothing here talks to a daemon
// except the messaging library's own initialisation.
nweb::sock_wrapper<int> g_main_socket;
nweb::sock_wrapper<int> g_techsupport_socket;
nweb::nipc_wrapper<nipc_data*> g_nipc;
method_table const g_method_table = build_method_table();

// Requests nest a few levels deep. A deeper one is refused before anything
// copies or walks it: those recurse once per level, and a request nested
// deeply enough would overflow the host's stack.
constexpr size_t kMaxRequestDepth = 64;

// Whether value nests more than limit levels deep, measured without recursion.
bool nested_deeper_than(json const& value, size_t limit) {
    std::vector<std::pair<json const*, size_t>> stack{{&value, 0}};
    while (!stack.empty()) {
        auto [v, depth] = stack.back();
        stack.pop_back();
        if (depth > limit) return true;
        if (v->is_structured())
            for (auto const& child : *v) stack.emplace_back(&child, depth + 1);
    }
    return false;
}

// Read and written without a lock: the host calls from one thread.
bool g_initialised = false;

// Present and neither null nor an empty array nor an empty object.
bool not_empty_member(json const& args, char const* name) {
    return args.is_object() && args.contains(name) && !args[name].empty();
}

json member_or_null(json const& value, char const* name) {
    return value.is_object() && value.contains(name) ? value[name] : json();
}

// The critical reboot line and its accounting record, before the handler runs.
void log_reboot_notice(json const& req) {
    json args = member_or_null(req, "args");
    json user = member_or_null(args, "user");
    std::string name = member_or_null(user, "name").dump();
    std::string host = member_or_null(user, "hostname").dump();
    std::string page = member_or_null(args, "breadcrumbs").dump();
    WEB_LOG_CRITICAL(weblog::format("user '%s' with IP '%s' on page '%s' initiated system reboot", name.c_str(),
                                    host.c_str(), page.c_str()));
    write_tacacs_log(name, host, "initiated system reboot on page " + page);
}

// Reads the old value of the object a change is about to make: the reply of
// the get_one its facts name, from the candidate configuration.
void pre_read(method_table const& table, std::string const& method, method_facts const& facts, json const& pre_request,
              json& old_value) {
    json const& args = pre_request["args"];
    if (!not_empty_member(args, "id") && !not_empty_member(args, "mac") && !facts.before_unkeyed) return;
    auto it = table.find(facts.before);
    if (it == table.end()) {
        WEB_LOG_ERROR("can't find get_one method variant for method %s", method.c_str());
        return;
    }
    it->second.handler(pre_request, old_value);
}

}  // namespace

nweb::sock_wrapper<int>& get_sock_wrapper() { return g_main_socket; }
nweb::sock_wrapper<int>& get_sock_wrapper_show_techsupport() { return g_techsupport_socket; }
nweb::nipc_wrapper<nipc_data*>& get_nipc_wrapper() { return g_nipc; }
method_table const& get_method_table() { return g_method_table; }

void hubrpc2_init() {
    QIVconfig_callbacks_init();
    QIVinfo_callbacks_init();
}

bool hubrpc2_initialised() { return g_initialised; }

extern "C" bool hubrpc2_rpc_query(json const* request, json* response) {
    return hubrpc2_dispatch(request, response, g_method_table);
}

namespace {

// A request whose edit mode is a text that cannot stand in a path slot
// (a marker prefix, "|", "#", a control character) is answered with the
// edit mode's 400 before anything is read; no mode, or another value, is
// left to the handler.
bool mode_plain(json const& req, json& resp) {
    std::string const mode = mode_of(req.contains("args") ? req["args"] : json());
    return mode.empty() || check_mode_sendable(resp, mode);
}

}  // namespace

bool hubrpc2_dispatch(json const* request, json* response, method_table const& table) {
    if (!g_initialised) {
        hubrpc2_init();
        g_initialised = true;
    }
    json& resp = *response;
    if (request == nullptr || !request->is_object() || !request->contains("method")) {
        WEB_LOG_ERROR("undefined required field `method`");
        return rpc_internal_error(resp, "undefined required field `method`");
    }
    std::string method;
    try {
        method = (*request)["method"].get<std::string>();
    } catch (std::exception const& e) {
        return rpc_internal_error(resp, e.what());
    }
    auto it = table.find(method);
    if (it == table.end()) {
        WEB_LOG_ERROR("field 'method' not found");
        resp["error"] = rpc_error_method_not_found(method);
        return false;
    }

    if (nested_deeper_than(*request, kMaxRequestDepth)) {
        WEB_LOG_ERROR("request nested too deeply");
        return rpc_generic_error(resp, "request nested too deeply");
    }

    std::string failure;
    try {
        rpc_handler const& handler = it->second.handler;
        method_facts const& facts = it->second.facts;
        // The request as handlers and the audit log see it: the dispatcher's
        // own copy, which change handlers may rewrite in place (their
        // arguments turned into text); the host's value is never touched.
        json req = *request;
        json pre_request;
        json old_value;
        if (facts.before != nullptr) {
            pre_request = req;
            pre_request["args"]["user"]["edit_mode"] = "CA";
        }
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        command_guard_reset();
        // Each list read once per request: a read repeated by the handlers
        // this request runs is answered from the request's memo (core.h).
        read_memo_scope read_memo;
        if (method == "system.reload") log_reboot_notice(req);
        if (!pre_request.is_null()) pre_read(table, method, facts, pre_request, old_value);
        // The edit mode is the first slot of every command a handler builds:
        // one that cannot stand there as it is is refused for every method.
        bool ok = mode_plain(req, resp) && handler(req, resp);
        // A refused command text is answered as a validation error on its field.
        if (command_guard_report(req, resp)) ok = false;
        if (!ok && !(resp.is_object() && resp.contains("error"))) {
            WEB_LOG_ERROR("executing failed");
            rpc_internal_error(resp, "executing failed");
        }
        log_web(req, resp, method, facts, old_value);
        return ok;
    } catch (std::exception const& e) {
        failure = e.what();
    } catch (...) {
        failure = "unknown";
    }
    // The mutex is released and the request's values are gone before the reply is written.
    return rpc_internal_error(resp, failure);
}
