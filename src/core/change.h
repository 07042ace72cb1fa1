// The recipe of every configuration change. A change request goes through
// the same phases whatever it changes; a handler fills in the steps that are
// its own (how the object is looked up, what is checked, which commands are
// built) and `run_change` does the rest, in this order:
//
//   1. arguments: check_contains on args.user.edit_mode and `required`;
//   2. the edit-mode refusals (change_allowed: "RU", an edit mode that is
//      empty or cannot stand in a command), unless the checks come first;
//   3. the scalars of args become text in the request itself (the
//      dispatcher hands every handler its own copy; the audit log reads the
//      converted values);
//   4. `admit`: what must hold before anything is read (a parent's key that
//      must stand in a command);
//   5. `check`: every validation error of the request in one reply, at the
//      point `check_at` says;
//   6. existence: `look_up` reads the object as it is; a read that fails
//      ends the request with that read's error. `absent` answers a missing
//      object, `present` one that already exists;
//   7. `build` the commands (errors found here end the request too);
//   8. send them as one transaction (or `send` when the change must go out
//      in several steps), a known refusal rewritten by `refusals`;
//   9. the answer: `read_back` on the request; when the change was accepted
//      but the read back fails, the reply says that the change was applied
//      and the change is audited here (`audit`), since the dispatcher audits
//      only successful replies. Without `read_back` the answer is `then`
//      on the request, or the command's own reply.
//
// Nothing is sent before every check passed; a request refused at any phase
// changes nothing. A text that the command guard refused (command-guard.h)
// while `admit` or `build` ran ends the change there: the dispatcher answers
// the guard's refusal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/method-table.h"
#include "core/refusal-rewrite.h"

// Where the checks of a change run.
enum class check_at {
    after_lookup,      // on an object known to exist
    before_lookup,     // a request that cannot be valid is refused without reading
    before_edit_mode,  // before the edit-mode refusal, too
};

// Reads the object a change is about; false with resp holding the read's
// error. `found` is left null when the object is absent.
using change_look_up = std::function<bool(json const& args, std::string const& mode, json& found, json& resp)>;
// Appends validation errors of args.
using change_check = std::function<void(json const& args, json& errors)>;
// Builds the commands of the change (no datastore in their paths: they go
// into a transaction); `before` is the object as look_up found it (null
// without look_up). Errors found while building go into errors.
using change_build =
    std::function<void(json const& args, json const& before, std::vector<std::string>& commands, json& errors)>;
// Sends the built commands itself; false with resp holding the failure.
using change_send =
    std::function<bool(json const& args, json const& before, std::vector<std::string> const& commands, json& resp)>;
// Writes the audit lines of a change that was applied but not read back.
using change_audit = std::function<void(json const& req, json const& before)>;

struct change_recipe {
    std::string method;              // the method, for log lines ("configuration.acl.set_one")
    json required = json::object();  // check_contains samples beside args.user.edit_mode
    // Phase 3 (false: args stay as given, for a create whose follow-ups
    // read them as they are).
    bool stringify = true;
    change_check admit;  // phase 4 (optional)
    change_check check;  // phase 5 (optional)
    check_at checks = check_at::after_lookup;
    change_look_up look_up;  // phase 6 (optional)
    std::string absent;      // 400 text for a missing object ("": a missing object goes on)
    std::string present;     // 400 text for an existing object ("": goes on)
    change_build build;      // phase 7
    // A change of one command goes out as that command (its path then holds
    // the datastore), not as a transaction of one.
    bool single_as_is = false;
    change_send send;  // replaces phase 8's transaction (optional)
    // The device's known refusals (a table that outlives the request; null: none).
    std::vector<refusal_rule> const* refusals = nullptr;
    rpc_handler read_back;  // phase 9 (optional)
    change_audit audit;     // null: audit_unread_args with `before`
    rpc_handler then;       // without read_back: the answer, as it answers (optional)
};

// Runs the change of req along r; the reply into resp.
bool run_change(change_recipe const& r, json const& req, json& resp);

// ------------------------------------------------------------------ steps

// The edit-mode refusals of every change: "RU" (400 "Edit Mode not
// enabled"), and an edit mode that is empty or cannot stand in a command.
bool change_allowed(json& resp, std::string const& mode);
// Sends a command or transaction; false with resp holding the device's
// refusal (a known one rewritten by `refusals`), or 500 "no reply from the
// configuration manager" when no reply came.
bool send_change(std::string const& text, std::vector<refusal_rule> const& refusals, json& resp);
// The reply of a change whose command had no answer at all: 500 "no reply
// from the configuration manager" unless resp already holds an error.
bool change_no_reply(json& resp);

// ------------------------------------------------------------------ changes read back

// A change the device accepted whose read back then failed (`reply`: the
// read's reply): resp becomes the read's error with the message "the change
// was applied, but reading it back failed: <the read's message>" (500 "no
// reply from the configuration manager" when no reply came), the failure is
// logged under `method`, and `audit` writes the change's audit lines (a
// failure of the audit is logged). Returns false.
bool applied_but_unread(std::string const& method, json const& reply, json& resp, std::function<void()> const& audit);
// The attribute lines from `before` to `after` (objects as get_one shows
// them) with the identity of args.
void audit_object_change(json const& args, json const& before, json const& after);
// The audit of a change without a member table: `after` is `before` with
// every member of args but the identity ("id", "user") that `before` shows
// (scalars in the JSON type `before` shows them in, arrays and objects as
// given).
void audit_unread_args(json const& args, json const& before);
// The value a member has after a change sent as `text`, in the JSON type
// the object shows it in (a boolean, an integer, or the text).
json change_applied_value(json const& shown, std::string const& text);
// The answer of a change the device accepted: `read` on req into resp; when
// the read fails, applied_but_unread under `method` with `audit`.
bool answer_read_back(std::string const& method, rpc_handler const& read, json const& req, json& resp,
                      std::function<void()> const& audit);
// As answer_read_back, audited by audit_unread_args with `before` (the
// object as it was, as `read` shows it).
bool answer_change(std::string const& method, rpc_handler const& read, json const& req, json const& before, json& resp);
