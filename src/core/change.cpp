/*
 * Takes a change request through a fixed order of refusals, lookup, building, sending and
 * answering. run_change drives it with the optional callbacks of a recipe, and the first phase
 * that fails ends the run. The object found by the lookup is handed on as `before` to the build,
 * the sending and the audit. Once the device has accepted a change, the code no longer treats it
 * as refused: a failed read back gives an error that says so and still leaves audit lines. The
 * sending and read-back steps can also be called without a recipe.
 */
#include "core/change.h"

#include <cstdlib>
#include <exception>
#include <utility>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/object-family.h"
#include "core/reply.h"
#include "core/setters.h"
#include "web-log/web-log.h"

namespace {

char const kNoReply[] = "no reply from the configuration manager";

// Returns an lvalue, so the conditional in send_and_answer yields a reference either way and
// copies no table.
std::vector<refusal_rule> const& no_refusals() {
    static std::vector<refusal_rule> const none;
    return none;
}

// Phase 5 when it is due at `at`: false with resp holding the errors.
bool checked(change_recipe const& r, check_at at, json const& args, json& resp) {
    // run_change calls this at three points, and r.checks matches just one of them, so a check
    // runs at most once.
    if (r.checks != at || !r.check) return true;
    json errors = json::array();
    r.check(args, errors);
    return errors.empty() || rpc_errors_array(resp, errors);
}

// Phases 8 and 9.
bool send_and_answer(change_recipe const& r, json const& req, json const& before, std::vector<std::string>& commands,
                     json& resp) {
    json const& args = req["args"];
    // A recipe's own send replaces the wrapping into a transaction and the refusal rewriting too,
    // so r.refusals has no effect beside it. Without it, single_as_is applies only to exactly one
    // command; two commands are wrapped as usual.
    bool const sent = r.send ? r.send(args, before, commands, resp)
                             : send_change(r.single_as_is && commands.size() == 1 ? commands.front()
                                                                                  : stringize_transaction(commands),
                                           r.refusals != nullptr ? *r.refusals : no_refusals(), resp);
    if (!sent) return false;
    // read_back wins over then if a recipe sets both. The lambda may capture by reference because
    // answer_read_back runs it, if at all, before returning.
    if (r.read_back)
        return answer_read_back(r.method, r.read_back, req, resp, [&r, &req, &before] {
            if (r.audit) {
                r.audit(req, before);
            } else {
                audit_unread_args(req["args"], before);
            }
        });
    if (r.then) {
        // Drops the command's reply, so that nothing of it shows in the answer that then builds.
        resp = json::object();
        return r.then(req, resp);
    }
    return true;
}

}  // namespace

bool run_change(change_recipe const& r, json const& req, json& resp) {
    json required = r.required.is_object() ? r.required : json::object();
    // Added to a copy, as the recipe is const. The sample is a text, so mode_of below finds a text
    // and cannot mistake a number for a missing mode.
    required["args.user.edit_mode"] = "";
    if (!check_contains(req, resp, required)) return false;
    std::string const mode = mode_of(req["args"]);
    if (r.checks != check_at::before_edit_mode && !change_allowed(resp, mode)) return false;
    // The request is the dispatcher's own copy (or the calling handler's):
    // its scalars become text where every later reader sees them.
    json& args = const_cast<json&>(req)["args"];
    if (r.stringify) stringify_nodes(args);
    if (r.admit) {
        json errors = json::array();
        r.admit(args, errors);
        if (!errors.empty()) return rpc_errors_array(resp, errors);
    }
    // A text that the command guard refused ends the change: nothing more is
    // read or sent, and the dispatcher answers the guard's refusal.
    if (command_guard_refused()) return false;
    if (!checked(r, check_at::before_edit_mode, args, resp)) return false;
    // The refusal put off above. It still comes ahead of the lookup, so no object is read for a
    // mode that allows no change.
    if (r.checks == check_at::before_edit_mode && !change_allowed(resp, mode)) return false;
    if (!checked(r, check_at::before_lookup, args, resp)) return false;

    // Stays null without a look_up. A recipe that sets `absent` therefore needs a look_up, or it
    // refuses every request.
    json before;
    if (r.look_up && !r.look_up(args, mode, before, resp)) return false;
    if (before.is_null() && !r.absent.empty()) return rpc_generic_error(resp, r.absent);
    if (!before.is_null() && !r.present.empty()) return rpc_generic_error(resp, r.present);
    if (!checked(r, check_at::after_lookup, args, resp)) return false;

    std::vector<std::string> commands;
    json errors = json::array();
    if (r.build) r.build(args, before, commands, errors);
    // Errors that build collected are answered ahead of a refusal by the command guard. Either one
    // stops the commands, even those already in the list.
    if (!errors.empty()) return rpc_errors_array(resp, errors);
    if (command_guard_refused()) return false;
    return send_and_answer(r, req, before, commands, resp);
}

// ------------------------------------------------------------------ steps

bool change_allowed(json& resp, std::string const& mode) {
    return check_edit_mode(resp, mode) && check_mode_sendable(resp, mode);
}

bool change_no_reply(json& resp) {
    // An error already in resp says more than the general text, so it is kept.
    if (!(resp.is_object() && resp.contains("error"))) rpc_internal_error(resp, kNoReply);
    return false;
}

bool send_change(std::string const& text, std::vector<refusal_rule> const& refusals, json& resp) {
    bool const sent = apply_command(text, resp);
    // The error member is looked at before `sent`: a reply that carries an error is a failure
    // whatever apply_command returned. Only a failure without an error counts as no reply.
    if (resp.is_object() && resp.contains("error")) {
        if (!refusals.empty()) rewrite_refusal(resp, refusals);
        return false;
    }
    return sent || change_no_reply(resp);
}

// ------------------------------------------------------------------ changes read back

json change_applied_value(json const& shown, std::string const& text) {
    // Keeps the audit from showing a change of type as a change of value. With 5 shown, "12"
    // becomes the number 12, while "12a" stays text because strtoll stops at the "a". An empty
    // text is kept out, since strtoll would end at its terminator and yield 0.
    if (shown.is_boolean() && (text == "true" || text == "false")) return text == "true";
    if (shown.is_number() && !text.empty()) {
        char* end = nullptr;
        long long n = std::strtoll(text.c_str(), &end, 10);
        if (end != nullptr && *end == '\0') return n;
    }
    return text;
}

void audit_object_change(json const& args, json const& before, json const& after) {
    std::string user, address, page;
    get_log_identity(args, user, address, page);
    log_object_changes(before, after, user, address, page);
}

void audit_unread_args(json const& args, json const& before) {
    // Starts as a copy, so members that the request does not name show no difference.
    json after = before;
    if (args.is_object() && after.is_object())
        for (auto const& [name, value] : args.items()) {
            // Members that `before` lacks are parameters of the request and not attributes of the
            // object, and are left out.
            if (name == "user" || name == "id" || !after.contains(name)) continue;
            after[name] = value.is_string() ? change_applied_value(after[name], value.get<std::string>()) : value;
        }
    audit_object_change(args, before, after);
}

bool applied_but_unread(std::string const& method, json const& reply, json& resp, std::function<void()> const& audit) {
    json error = reply.is_object() && reply.contains("error") ? reply["error"] : rpc_error_response(500, kNoReply);
    std::string message = error.contains("message") && error["message"].is_string()
                              ? error["message"].get<std::string>()
                              : std::string("the read failed");
    error["message"] = "the change was applied, but reading it back failed: " + message;
    WEB_LOG_ERROR("%s: the change was applied, the read back failed", method.c_str());
    // Until here resp may hold the data of the accepted command, which must not stand beside an
    // error.
    resp.erase("data");
    resp["error"] = error;
    // The error reply is complete by now. An exception from the audit is caught so that it cannot
    // replace that reply.
    try {
        if (audit) audit();
    } catch (std::exception const& e) {
        WEB_LOG_ERROR("audit log of an applied change failed: %s", e.what());
    }
    return false;
}

bool answer_read_back(std::string const& method, rpc_handler const& read, json const& req, json& resp,
                      std::function<void()> const& audit) {
    // Read into a separate object: resp keeps the command's reply until the read succeeds, and a
    // failed read hands its own error to applied_but_unread.
    json reply = json::object();
    if (read(req, reply)) {
        resp = std::move(reply);
        return true;
    }
    return applied_but_unread(method, reply, resp, audit);
}

bool answer_change(std::string const& method, rpc_handler const& read, json const& req, json const& before,
                   json& resp) {
    json const& args = req["args"];
    return answer_read_back(method, read, req, resp, [&args, &before] { audit_unread_args(args, before); });
}
