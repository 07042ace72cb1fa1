/*
 * Answers the read, create, change, copy, delete and relationship requests of configuration
 * objects from descriptors: a list of keyed objects, a single object, or several lists served as
 * one. Reads end in read_list or read_object, whose output holds the data on success; on failure
 * an error object comes back for the caller to turn into the reply. Creates and changes fill a
 * change_recipe with callbacks for the checks, the look-up, the commands and the read back, and
 * run_change drives them. A member table is walked separately for checks, for commands and for the
 * audit, so one entry decides all three. The callbacks capture the descriptor and local state by
 * reference, so both must outlive the run_change call.
 */
#include "core/family-engine.h"

#include <cstdlib>
#include <utility>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/log.h"
#include "core/object-family.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "web-log/web-log.h"

namespace {

// This text is also a marker: family_read_as_get_all compares an error's message with it to tell a
// missing reply from an error the device gave. Build the no-reply error from this constant, not
// from a reworded copy.
char const kNoReply[] = "no reply from the configuration manager";

// Returns a reference into req, or to a shared empty object when args is missing or not an object,
// so callers can look members up without testing args first. The reference lives no longer than
// req, so don't pass a temporary request.
json const& args_of(json const& req) {
    static json const none = json::object();
    // contains() must come before the subscript, because a const json may not be indexed with a
    // key it lacks. Both branches are const lvalues, so no copy is made.
    return req.is_object() && req.contains("args") && req["args"].is_object() ? req["args"] : none;
}

std::string text_of(json const& obj, std::string const& name) { return get_value_from_args(obj, name); }

// A member that the checks and commands take: absent (checked: a companion
// may require it) or a string. An object or an array is left alone.
bool takes(json const& obj, std::string const& name) { return !obj.contains(name) || obj[name].is_string(); }

// Completes one object read from the list: its nested read, then the view
// args ask for. False: error is the nested read's error object.
bool complete(family_desc const& f, json& object, std::string const& mode, json const& args, json& error,
              bool nested = true) {
    // With nested false the nested read is left out but the view below still applies. read_list
    // passes false for a family whose nested read is meant for get_one, which saves one query per
    // listed object.
    if ((f.nested_read || f.parent_nested_read) && nested) {
        json failure;
        bool const read = f.parent_nested_read
                              ? f.parent_nested_read(object, mode, text_of(args, f.parent_arg), failure)
                              : f.nested_read(object, mode, failure);
        if (!read) {
            // A reader may fail without filling in an error; a failure that is not an object
            // becomes the 500 no-reply error, so the caller gets an error object either way.
            error = failure.is_object() ? std::move(failure) : rpc_error_response(500, kNoReply);
            return false;
        }
    }
    // The view runs after the nested read, so it can also work on the members that read added.
    if (f.view) f.view(object, args);
    return true;
}

// The list of datastore `mode`; `shown`: every object completed.
bool read_list(family_desc const& f, std::string const& mode, json const& args, json& out, bool shown) {
    json list;
    if (f.read || f.parent_read || f.args_read) {
        // When several readers are set, args_read wins over parent_read, and parent_read over the
        // plain one. They differ in what they are told: all of args, the parent's key, or just the
        // datastore.
        bool const read = f.args_read     ? f.args_read(list, mode, args)
                          : f.parent_read ? f.parent_read(list, mode, text_of(args, f.parent_arg))
                                          : f.read(list, mode);
        if (!read) {
            // A failed reader may have left its error object in list. Anything else there, such as
            // null or a half-filled array, is replaced by the no-reply error.
            out = list.is_object() ? std::move(list) : rpc_error_response(500, kNoReply);
            return false;
        }
    } else {
        // Without a reader of its own the family is read generically: the empty id makes the path
        // end at the list itself, and the filter "all" asks for every object in it.
        attr_params p = family_path(f, mode, args, "");
        p.value2 = "all";
        if (!query_record_list(p.perform_operation(OBJ_GET_BY_FILTER), f.record_size, f.reader_limit, list, f.decode)) {
            // Here null stands for a missing reply; any other content is passed on as the error.
            out = list.is_null() ? rpc_error_response(500, kNoReply) : std::move(list);
            return false;
        }
    }
    // The list's reply is done with: the objects' own queries may go out now.
    if (shown)
        for (auto& object : list)
            if (!complete(f, object, mode, args, out, !f.nested_read_get_one_only)) return false;
    // Up to this point out has been written by failures alone, so the caller gets either the whole
    // list or an error, not a partial list.
    out = std::move(list);
    return true;
}

// Looks the object up on one read of the list; `shown`: the object found is
// completed. False: resp holds the read's error.
bool look_up(family_desc const& f, std::string const& mode, json const& args, std::string const& id, json& resp,
             json& found, bool shown) {
    json list;
    // The list is read without completing its objects, so in a list of 50 the nested read runs
    // once, for the object found, and not 50 times. The match therefore sees the objects before
    // their nested read and view.
    if (!read_list(f, mode, args, list, false)) return rpc_read_error(resp, list);
    json const* object = find_object(list, f.shown_key.empty() ? f.key : f.shown_key, id);
    // An absent object is not a failure: found becomes null and the result is still true, so
    // callers must test for null and give their own "not found". The object is copied because list
    // ends with this function.
    found = object != nullptr ? *object : json();
    if (shown && !found.is_null()) {
        json error;
        if (!complete(f, found, mode, args, error)) return rpc_read_error(resp, error);
    }
    return true;
}

// The arguments a handler requires (check_contains samples), with the
// parent's key of a family under a parent.
json required_args(family_desc const& f, json sample) {
    // The sample maps a dotted path to a value of the wanted type. A family with parent_arg "p"
    // and key_args {"k"} adds "args.p" and "args.k" as texts to what the handler passed in.
    if (!f.parent_list.empty()) sample["args." + f.parent_arg] = "";
    for (auto const& name : f.key_args) sample["args." + name] = "";
    return sample;
}

// A family under a parent: the parent's key must be able to stand in a
// command; a key of several parts: its parts pass key_check (the request
// is answered with a 400 otherwise).
bool parent_allowed(family_desc const& f, json const& args, json& resp) {
    json errors = json::array();
    if (!f.parent_list.empty()) check_slot_text(errors, args, f.parent_arg);
    // The key's parts are checked after the parent's key has passed, so a refused parent key is
    // reported without follow-on errors from key_check.
    if (f.key_check && errors.empty()) f.key_check(errors, args);
    return errors.empty() || rpc_errors_array(resp, errors);
}

// A deletion of a family whose keys are built on members of args: those
// are required, and refused by the command guard when they cannot stand in
// a command, before anything is sent.
bool key_args_allowed(family_desc const& f, json const& req, json& resp) {
    if (f.key_args.empty()) return true;
    // Presence is checked first, then the edit mode, then the key texts. The loop below relies on
    // this order, as it reads members that must already be there.
    json sample = {{"args.ids", json::array()}, {"args.user.edit_mode", ""}};
    for (auto const& name : f.key_args) sample["args." + name] = "";
    if (!check_contains(req, resp, sample)) return false;
    json const& args = args_of(req);
    if (!check_edit_mode(resp, mode_of(args))) return false;
    for (auto const& name : f.key_args)
        if (!command_guard_check(name, text_of(args, name), command_slot::request)) return false;
    return true;
}

// Runs the handler that gives a change its final reply. With reply_with::command no handler runs
// and resp stays as the caller left it.
bool answer_with(family_desc const& f, reply_with how, json const& req, json& resp) {
    switch (how) {
        case reply_with::get_one:
            return family_get_one(f, req, resp);
        case reply_with::get_all:
            return family_get_all(f, req, resp);
        case reply_with::set_one:
            resp = json::object();
            return family_set_one(f, req, resp);
        case reply_with::command:
            break;
    }
    return true;
}

// Declared ahead because the two walks call each other: walk_checks enters a nested object through
// this function, which calls walk_checks for the inner members.
void walk_member_checks(std::vector<family_member> const& members, std::vector<std::string> const& order,
                        json const& obj, json& errors);

// A nested object is checked with itself as obj, so inner checks see inner names and not the outer
// arguments. When it is absent none of its inner checks run, not even those of members that would
// be required inside it.
void walk_checks(family_member const& m, json const& obj, json& errors) {
    if (m.send == send_as::object) {
        if (!obj.contains(m.name)) return;
        if (obj[m.name].is_object()) {
            walk_member_checks(m.inner, m.check_order, obj[m.name], errors);
        } else if (m.check) {
            // For a nested member, check is the not_object check given to nested(): it runs when
            // the value is present but not an object, and it is the place to report that.
            // walk_commands builds nothing for such a value.
            m.check(errors, obj, m.name);
        }
        return;
    }
    family_check_member(m, obj, errors);
}

// The path is taken by value, so what one member writes into it can't leak into the next member's
// command. Callers pass the object's path and this function adds the member's name, attribute and
// value.
void walk_commands(family_member const& m, json const& obj, attr_params path, std::vector<std::string>& commands) {
    // A value that is present but not a text yields no command. An absent member does go on, since
    // the helpers and custom functions below are given obj and can decide for themselves.
    if (obj.contains(m.name) && !obj[m.name].is_string() && m.send != send_as::object) return;
    path.name = m.name;
    path.attribute = m.attribute;
    path.value2.clear();
    switch (m.send) {
        case send_as::plain:
            path.value2 = text_of(obj, m.name);
            set_string_params(commands, obj, path);
            break;
        case send_as::hex:
            set_hex_string_params(commands, obj, {m.name}, path);
            break;
        case send_as::required:
            path.value2 = text_of(obj, m.name);
            set_required_string_params(commands, obj, path);
            break;
        // Both kinds of secret go through set_password with the same path; the last argument, true
        // for secret_keep_empty, is the whole difference between them.
        case send_as::secret:
        case send_as::secret_keep_empty:
            set_password(commands, obj, path, m.send == send_as::secret_keep_empty);
            break;
        case send_as::custom:
            if (m.commands) m.commands(commands, obj, path);
            break;
        case send_as::object: {
            if (!obj.contains(m.name) || !obj[m.name].is_object()) return;
            // included_obj has room for one slot, so nesting is one level deep. A nested object
            // inside a nested object is logged and skipped, because a second slot would overwrite
            // the first and address the wrong place.
            if (!path.included_obj.empty()) {
                WEB_LOG_ERROR("nested object %s of an inner list is not addressable", m.name.c_str());
                return;
            }
            attr_params inner_path = path;
            // Inner members share the outer path plus the slot. For nested("a", "s", {plain("b")})
            // the command for b carries included_obj "s" and name "b"; the name "a" serves for
            // finding the value in the request and does not appear.
            inner_path.included_obj = m.slot;
            inner_path.name.clear();
            inner_path.attribute.clear();
            for (auto const& inner : m.inner) walk_commands(inner, obj[m.name], inner_path, commands);
            break;
        }
        case send_as::none:
            break;
    }
}

// Returns a pointer into the table, good for as long as the table is neither changed nor
// destroyed, or null for a name the table lacks; walk_member_checks skips such a name.
family_member const* find_member(std::vector<family_member> const& members, std::string const& name) {
    for (auto const& m : members)
        if (m.name == name) return &m;
    return nullptr;
}

// The checks of a member table in `order` (member names; empty: table
// order); a member the order leaves out is still refused when it is not a
// text.
void walk_member_checks(std::vector<family_member> const& members, std::vector<std::string> const& order,
                        json const& obj, json& errors) {
    if (order.empty()) {
        for (auto const& m : members) walk_checks(m, obj, errors);
        return;
    }
    // The order also selects which checks run. With a table of text members a, b, c and the order
    // {"b", "a"}, b and a get their full checks and c is merely tested for being a text. A new
    // member with a check of its own must be added to a non-empty order too.
    for (auto const& name : order) {
        family_member const* m = find_member(members, name);
        if (m != nullptr) walk_checks(*m, obj, errors);
    }
    for (auto const& m : members) {
        bool listed = false;
        for (auto const& name : order) listed = listed || name == m.name;
        if (!listed && m.send != send_as::object) web_validate_text(errors, obj, m.name);
    }
}

// `before` with the members of `changes` that the table sends.
void apply_members(std::vector<family_member> const& members, json const& changes, json& before) {
    for (auto const& m : members) {
        // Members the old object lacks are not added, so the predicted object keeps the old one's
        // set of members. The is_object test also ends the recursion when the old value of a
        // nested member isn't an object.
        if (!changes.contains(m.name) || !before.is_object() || !before.contains(m.name)) continue;
        json const& value = changes[m.name];
        if (m.send == send_as::object) {
            // Inner members are merged one by one, so those the request leaves out keep their old
            // values instead of vanishing with a wholesale replacement.
            if (value.is_object()) apply_members(m.inner, value, before[m.name]);
        } else if (value.is_string() && m.send != send_as::none) {
            before[m.name] = change_applied_value(before[m.name], value.get<std::string>());
        }
    }
}

}  // namespace

// Finds an object by its key, which may be a text or a number: id "10" matches both "10" and 10,
// while "010" does not match 10. The pointer leads into list and dies when list is changed, moved
// or destroyed. The first match wins.
json const* find_object(json const& list, std::string const& key, std::string const& id) {
    // Null and error objects are not arrays, so a look-up in them finds nothing.
    if (!list.is_array()) return nullptr;
    for (auto const& object : list)
        if (object.is_object() && object.contains(key) &&
            (object[key] == json(id) || (object[key].is_number() && object[key].dump() == id)))
            return &object;
    return nullptr;
}

// Records a change when no fresh read of the object is at hand: the state after it is computed by
// laying the sent members over the state before. It is a prediction from the request, not what the
// device holds. check_only members are left out, as they are not sent.
void audit_unread_change(std::vector<family_member> const& members, json const& args, json const& before) {
    json after = before;
    apply_members(members, args, after);
    audit_object_change(args, before, after);
}

// ------------------------------------------------------------------ members

void family_check_member(family_member const& m, json const& obj, json& errors) {
    // A text member given as an array or an object is refused (it would be
    // neither checked nor sent); a secret's input mode is a text of it too.
    bool const texts = web_validate_text(errors, obj, m.name);
    // For a secret "x" the member "x_input_mode" must be a text as well. The two tests are made
    // separately so that a request with both wrong gets both errors.
    bool const secret = m.send == send_as::secret || m.send == send_as::secret_keep_empty;
    bool const mode_text = !secret || web_validate_text(errors, obj, m.name + "_input_mode");
    if (!texts || !mode_text) return;
    // The check also runs when the member is absent, so a check for an optional member must allow
    // for that itself, as check_in does.
    if (m.check && takes(obj, m.name)) m.check(errors, obj, m.name);
}

// Base of most other factories: send keeps its default here, and the factories built on this one
// overwrite it. A new kind of member also needs its case in walk_commands.
family_member plain(std::string name, member_check check, std::string attribute) {
    family_member m;
    m.name = std::move(name);
    m.check = std::move(check);
    m.attribute = std::move(attribute);
    return m;
}

family_member hex(std::string name, member_check check, std::string attribute) {
    family_member m = plain(std::move(name), std::move(check), std::move(attribute));
    m.send = send_as::hex;
    return m;
}

family_member required(std::string name, member_check check, std::string attribute) {
    family_member m = plain(std::move(name), std::move(check), std::move(attribute));
    m.send = send_as::required;
    return m;
}

family_member secret(std::string name, member_check check, bool keep_empty, std::string attribute) {
    family_member m = plain(std::move(name), std::move(check), std::move(attribute));
    m.send = keep_empty ? send_as::secret_keep_empty : send_as::secret;
    return m;
}

// The commands function receives the path with name already set to this member. It is also called
// when the member is absent, but not when it is present with something other than a text.
family_member custom(std::string name, member_check check, member_commands commands) {
    family_member m = plain(std::move(name), std::move(check));
    m.send = send_as::custom;
    m.commands = std::move(commands);
    return m;
}

// check_order names inner members and follows the rules of walk_member_checks. It affects the
// checks; the commands go out in the order of inner.
family_member nested(std::string name, std::string slot, std::vector<family_member> inner,
                     std::vector<std::string> check_order, member_check not_object) {
    family_member m;
    m.name = std::move(name);
    m.check = std::move(not_object);
    m.send = send_as::object;
    m.slot = std::move(slot);
    m.inner = std::move(inner);
    m.check_order = std::move(check_order);
    return m;
}

// Makes a member that is checked but yields no command and no audited difference. A value that has
// to reach the device needs another kind, or a family function that builds its command.
family_member check_only(std::string name, member_check check) {
    family_member m = plain(std::move(name), std::move(check));
    m.send = send_as::none;
    return m;
}

// The type is captured by value because the returned check is stored in a table and outlives this
// call.
member_check check_type(std::string type) {
    return [type](json& errors, json const& obj, std::string const& name) {
        web_validate_string(errors, obj, name, type);
    };
}

member_check check_type_nullable(std::string type) {
    return [type](json& errors, json const& obj, std::string const& name) {
        web_validate_string_nullable(errors, obj, name, type);
    };
}

member_check check_bool() {
    return [](json& errors, json const& obj, std::string const& name) { web_validate_bool(errors, obj, name); };
}

// An absent member passes, so this check by itself does not make the member required.
member_check check_in(std::vector<std::string> values) {
    return [values](json& errors, json const& obj, std::string const& name) {
        if (obj.contains(name)) qiv_check_value_in(errors, obj, name, values);
    };
}

// The member name is ignored: validate_description is given the whole object and picks the member
// itself, so this check does not follow a member of another name.
member_check check_description() {
    return [](json& errors, json const& obj, std::string const&) { validate_description(errors, obj); };
}

// The type a secret is checked against depends on its companion mode. With "x_input_mode" equal to
// "ascii-text none", x is checked against clear_type; with another mode it is checked against
// stored_type and, if that passes, also as an encrypted password. Without a text mode nothing is
// checked.
member_check check_secret(std::string clear_type, std::string stored_type) {
    return [clear_type, stored_type](json& errors, json const& obj, std::string const& name) {
        std::string const mode_field = name + "_input_mode";
        if (!obj.contains(mode_field) || !obj[mode_field].is_string()) return;
        qiv_check_args_and_check_value_in(errors, obj, mode_field, get_password_variants());
        // A secret that is not a text is already reported by family_check_member; an absent one
        // goes on to the type check.
        if (obj.contains(name) && !obj[name].is_string()) return;
        bool clear = obj[mode_field].get<std::string>() == "ascii-text none";
        std::string const& type = clear ? clear_type : stored_type;
        if (qiv_check_args_and_validate_field_value_by_xml(errors, obj, name, type) && !clear)
            validate_encrypted_password_web(errors, obj, name.c_str(), type);
    };
}

// ------------------------------------------------------------------ reads

std::string family_key(family_desc const& f, json const& args, std::string const& id) {
    return f.key_of ? f.key_of(args, id) : id;
}

attr_params family_path(family_desc const& f, std::string const& mode, json const& args, std::string const& id) {
    // An empty id means the list itself, so key_of isn't called and no key is built from nothing.
    std::string const key = id.empty() ? id : family_key(f, args, id);
    if (f.parent_list.empty()) return attr_params{mode, f.area, f.list, key};
    attr_params p{mode};
    // The order of the slots is the order of the path. Area "a", parent list "p", parent key "x",
    // no parent object, list "l" and key "7" give a, p, x, l, 7. An empty text is dropped and
    // holds no place, so the later slots move up.
    for (std::string const& slot : {f.area, f.parent_list, text_of(args, f.parent_arg), f.parent_object, f.list, key})
        if (!slot.empty()) p.append_slot(slot);
    return p;
}

// Gives the completed object in the datastore of the edit mode. True with a null found means there
// is no such object; false means resp already holds the read's error.
bool family_look_up(family_desc const& f, json const& args, std::string const& id, json& found, json& resp) {
    return look_up(f, mode_of(args), args, id, resp, found, true);
}

bool family_read(family_desc const& f, std::string const& mode, json const& args, json& out) {
    return read_list(f, mode, args, out, true);
}

bool family_read_as_get_all(family_desc const& f, std::string const& mode, json const& args, json& out) {
    if (family_read(f, mode, args, out)) return true;
    // Zero means the family keeps the error's own status. Otherwise the status is replaced for
    // errors other than the no-reply one, which stays a 500.
    if (f.get_all_error_status != 0 && out.value("message", "") != kNoReply) out["status"] = f.get_all_error_status;
    return false;
}

// The family's own check runs last and even when members were refused, so it must cope with bad
// values and can add its errors to theirs.
void family_member_checks(family_desc const& f, json const& args, json& errors) {
    walk_member_checks(f.members, f.check_order, args, errors);
    if (f.check) f.check(errors, args);
}

// Commands come in table order, followed by the family's own. Where the device needs one setting
// before another, the table order is what provides it.
void family_member_commands(family_desc const& f, json const& args, attr_params const& path,
                            std::vector<std::string>& commands) {
    for (auto const& m : f.members) walk_commands(m, args, path, commands);
    if (f.commands) f.commands(commands, args, path);
}

// ------------------------------------------------------------------ handlers

bool family_get_all(family_desc const& f, json const& req, json& resp) {
    if (!check_contains(req, resp, required_args(f, {{"args.user.edit_mode", ""}}))) return false;
    json const& args = args_of(req);
    // The edit mode and the parent's key become part of the query text, so both are checked before
    // the first read.
    if (!check_mode_sendable(resp, mode_of(args)) || !parent_allowed(f, args, resp)) return false;
    json list;
    if (!family_read_as_get_all(f, mode_of(args), args, list)) return rpc_read_error(resp, list);
    return rpc_success(resp, std::move(list));
}

bool family_get_one(family_desc const& f, json const& req, json& resp) {
    if (!check_contains(req, resp, required_args(f, {{"args." + f.key, ""}, {"args.user.edit_mode", ""}})))
        return false;
    json const& args = args_of(req);
    if (!check_mode_sendable(resp, mode_of(args)) || !parent_allowed(f, args, resp)) return false;
    json object;
    // On failure look_up has already written the reply; an absent object comes back as success
    // with null and is answered on the next line.
    if (!look_up(f, mode_of(args), args, text_of(args, f.key), resp, object, true)) return false;
    if (object.is_null()) return rpc_generic_error(resp, f.not_found);
    return rpc_success(resp, std::move(object));
}

bool family_create(family_desc const& f, json const& req, json& resp) {
    change_recipe r;
    r.method = f.prefix + ".create";
    r.required = required_args(f, {{"args." + f.key, ""}});
    r.stringify = false;
    // Shared by two callbacks: r.check fills it and r.build, which runs later, empties it into the
    // commands. Both hold it by reference, which works because run_change returns before it goes
    // out of scope.
    std::vector<std::string> follow;
    r.checks = check_at::before_lookup;
    r.check = [&f, &follow](json const& args, json& errors) {
        // Below a parent both keys go into every command: neither may end a
        // slot, and the follow-ups are not built on a key that cannot stand.
        bool keys_sendable = true;
        if (!f.parent_list.empty()) {
            bool const parent_sendable = check_slot_text(errors, args, f.parent_arg);
            // The key's check stands to the left of && so that it runs even after the parent's key
            // was refused, and both errors are reported.
            keys_sendable = check_slot_text(errors, args, f.key) && parent_sendable;
        }
        if (f.parent_list.empty() && !name_given(errors, args, f.key)) keys_sendable = false;
        if (keys_sendable && !f.id_type.empty())
            qiv_check_args_and_validate_field_value_by_xml(errors, args, f.key, f.id_type);
        // The follow-ups are built on the new object's path: never on an id
        // that its own type refuses.
        if (!keys_sendable || !errors.empty()) return;
        // The follow-ups' path has an empty mode, matching the create command that r.build makes
        // when there are follow-ups.
        if (f.follow_up) f.follow_up(args, family_path(f, "", args, text_of(args, f.key)), follow, errors);
    };
    // Existence is all that matters here, so the object is not completed and no nested read is
    // spent on it.
    r.look_up = [&f](json const& args, std::string const& mode, json& found, json& resp) {
        return look_up(f, mode, args, text_of(args, f.key), resp, found, false);
    };
    r.present = f.already_created;
    // Alone, the create goes out as it is; with follow-ups, the create and
    // they stand or fall together in one transaction.
    r.single_as_is = true;
    r.build = [&f, &follow](json const& args, json const&, std::vector<std::string>& commands, json&) {
        // A lone create goes out as it is and has to name the edit mode itself; one that shares a
        // transaction with follow-ups leaves it empty as they do. The empty id makes the path end
        // at the list, and the new object's name travels in value2.
        attr_params p = family_path(f, follow.empty() ? mode_of(args) : std::string(), args, "");
        p.value2 = text_of(args, f.key);
        commands.push_back(p.perform_operation(OBJ_CREATE));
        // The create must come first, because the follow-ups address the object it makes. Their
        // texts are moved out, so this callback can build the commands once per request.
        for (auto& c : follow) commands.push_back(std::move(c));
    };
    r.refusals = &f.refusals;
    if (f.create_reply == reply_with::get_one || f.create_reply == reply_with::get_all) {
        reply_with const how = f.create_reply;
        r.read_back = [&f, how](json const& q, json& s) { return answer_with(f, how, q, s); };
        r.audit = [](json const& q, json const&) { log_created_object(q); };
    } else if (f.create_reply == reply_with::set_one) {
        // The same request is handed to family_set_one, so the members sent along with the create
        // are checked and applied there, with the reply coming from that method.
        r.then = [&f](json const& q, json& s) { return family_set_one(f, q, s); };
    }
    return run_change(r, req, resp);
}

bool family_set_one(family_desc const& f, json const& req, json& resp) {
    change_recipe r;
    r.method = f.prefix + ".set_one";
    r.required = required_args(f, f.set_one_args.is_object() ? f.set_one_args : json::object());
    r.required["args." + f.key] = "";
    // The parent's key is checked apart from the members because the look-up already builds its
    // path on it, while the member checks may be set to run after the look-up.
    r.admit = [&f](json const& args, json& errors) {
        if (!f.parent_list.empty()) check_slot_text(errors, args, f.parent_arg);
    };
    r.checks = f.check_before_lookup ? check_at::before_lookup : check_at::after_lookup;
    r.check = [&f](json const& args, json& errors) { family_member_checks(f, args, errors); };
    // Besides proving that the object exists, this keeps its state before the change, which the
    // audit callback below receives as before.
    r.look_up = [&f](json const& args, std::string const& mode, json& found, json& resp) {
        return look_up(f, mode, args, text_of(args, f.key), resp, found, false);
    };
    r.absent = f.set_one_not_found.empty() ? f.not_found : f.set_one_not_found;
    r.build = [&f](json const& args, json const&, std::vector<std::string>& commands, json&) {
        family_member_commands(f, args, family_path(f, "", args, text_of(args, f.key)), commands);
    };
    r.refusals = &f.refusals;
    // Any setting other than get_all is answered with the changed object, including
    // reply_with::command.
    reply_with const how = f.set_one_reply == reply_with::get_all ? reply_with::get_all : reply_with::get_one;
    r.read_back = [&f, how](json const& q, json& s) { return answer_with(f, how, q, s); };
    // The fallback audit compares the old object with the one predicted from the arguments.
    r.audit = [&f](json const& q, json const& before) { audit_unread_change(f.members, q["args"], before); };
    return run_change(r, req, resp);
}

bool family_copy(family_desc const& f, json const& req, json& resp) {
    json const& args = args_of(req);
    // Both names are looked up on one read of the list.
    json list;
    // Remembers a successful read between the calls of the lookup. After a failed read it stays
    // false, so another call would read again instead of searching an empty list.
    bool read = false;
    copy_lookup lookup = [&f, &args, &list, &read](std::string const& name, bool& found, json& error) {
        if (!read) {
            if (!read_list(f, mode_of(args), args, list, false)) {
                error = list;
                return false;
            }
            read = true;
        }
        found = find_object(list, f.shown_key.empty() ? f.key : f.shown_key, name) != nullptr;
        return true;
    };
    // A family without a message of its own for copying reuses the one from create.
    std::string const& exists = f.copy_exists.empty() ? f.already_created : f.copy_exists;
    if (!copy_profiles(req, resp, f.list, f.area, lookup, {exists, f.copy_missing})) return false;
    rpc_handler const get_all = [&f](json const& q, json& s) { return family_get_all(f, q, s); };
    return answer_read_back(f.prefix + ".copy", get_all, req, resp, [&req] { log_copied_object(req); });
}

bool family_delete_by_ids_list(family_desc const& f, json const& req, json& resp) {
    switch (f.deletion) {
        case delete_with::wlc_list:
            return delete_profiles_by_ids_or_macs_list(req, resp, f.list, f.after_delete);
        case delete_with::radius_list:
            return radius_delete_profiles_by_ids_list(req, resp, f.list);
        case delete_with::object_list: {
            json const& args = args_of(req);
            if (!key_args_allowed(f, req, resp)) return false;
            attr_params p = family_path(f, "", args, "");
            // Without a key_of, or when elements_by_key is off, the ids are used as the request
            // gives them. Otherwise key_of turns each id into the key its element has in the list,
            // the same mapping family_path applies to a non-empty id.
            if (!f.key_of || !f.elements_by_key) return delete_object_by_ids_list(req, resp, p);
            return delete_object_by_ids_list(req, resp, p,
                                             [&f, &args](std::string const& id) { return f.key_of(args, id); });
        }
        case delete_with::parent_list:
            return delete_inner_objects_by_ids_list(req, resp, family_path(f, "", args_of(req), ""), f.parent_arg);
    }
    // Every case above returns; this serves a value outside them.
    return false;
}

// Answered from the descriptor, without a query to the device.
bool family_max_count(family_desc const& f, json const& /*req*/, json& resp) {
    return rpc_success(resp, json{{"max_count", f.max_count}});
}

// ------------------------------------------------------------------ singletons

namespace {

// The object of datastore `mode`; false with error the read's error object
// (null when no reply came, or for a decoded record refused).
bool read_object(singleton_desc const& s, std::string const& mode, json& out, json& error) {
    if (s.read) {
        json object;
        if (!s.read(object, mode)) {
            // The reader reports its error through the same variable as its data, so out stays
            // untouched on failure.
            error = object.is_object() ? std::move(object) : rpc_error_response(500, kNoReply);
            return false;
        }
        out = std::move(object);
        return true;
    }
    attr_params p{mode, s.area, s.object};
    json object;
    if (!query_record_single(p.perform_operation(OBJ_GET), s.record_size, object, s.decode)) {
        // The generic read answers with the descriptor's fixed message, whatever the cause,
        // whereas a reader of its own can pass on a more exact error.
        error = rpc_error_response(500, s.read_error);
        return false;
    }
    out = std::move(object);
    return true;
}

// The path of the object: <area>|<object>, then a keyed singleton's key.
attr_params singleton_path(singleton_desc const& s, json const& args) {
    // The mode is left empty because this path serves changes. Reads build theirs in read_object
    // with the datastore they were asked for.
    attr_params p{"", s.area, s.object};
    if (!s.key.empty()) p.append_slot(text_of(args, s.key));
    return p;
}

// A keyed singleton as a change finds it: `found` null when its key names
// no object; false with resp holding the failed read's error.
bool keyed_look_up(singleton_desc const& s, json const& args, std::string const& mode, json& found, json& resp) {
    std::string const key = text_of(args, s.key);
    bool listed = true;
    json error;
    // The listing can be asked at two moments. Here it comes before the read, to answer an unknown
    // key without reading it; with listed_on_failed_read it is asked below, after a read has
    // failed.
    if (s.listed && !s.listed_on_failed_read) {
        if (!s.listed(key, mode, listed, error)) return rpc_read_error(resp, error);
        if (!listed) return true;
    }
    // A key that cannot stand in a path as it is names no object.
    if (!path_text_plain(key)) {
        found = json();
        return true;
    }
    if (!s.keyed_read(found, mode, key)) {
        json list_error;
        // A failed read counts as "no such object" when the listing succeeds and lacks the key. If
        // the listing has the key, or fails itself, the error of the first read is answered and
        // list_error is dropped.
        if (s.listed && s.listed_on_failed_read && s.listed(key, mode, listed, list_error) && !listed) {
            found = json();
            return true;
        }
        return rpc_read_error(resp, found);
    }
    // Without a nested read, or after a good one, the chain stops at true; rpc_read_error is
    // reached when the nested read has failed.
    return !s.keyed_nested_read || s.keyed_nested_read(found, mode, key, error) || rpc_read_error(resp, error);
}

bool keyed_get_one(singleton_desc const& s, json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}, {"args." + s.key, ""}})) return false;
    json const& args = args_of(req);
    if (!check_mode_sendable(resp, mode_of(args))) return false;
    std::string const key = text_of(args, s.key);
    // A key that cannot stand in a path as it is is not read: a family whose
    // listing answers a failed read gives its "not found", any other the
    // command guard's refusal.
    if (!path_text_plain(key)) {
        if (s.listed_on_failed_read && !s.not_found.empty()) return rpc_generic_error(resp, s.not_found);
        return command_guard_check(s.key, key, command_slot::request);
    }
    json object, error;
    // keyed_read leaves either the object or its error in the same variable, while the nested read
    // has an error of its own so that it can't overwrite the object.
    if (!s.keyed_read(object, mode_of(args), key)) return rpc_read_error(resp, object);
    if (s.keyed_nested_read && !s.keyed_nested_read(object, mode_of(args), key, error))
        return rpc_read_error(resp, error);
    return rpc_success(resp, object);
}

}  // namespace

// For callers that need just success or failure; the error object is thrown away.
bool singleton_read(singleton_desc const& s, std::string const& mode, json& out) {
    json error;
    return read_object(s, mode, out, error);
}

bool singleton_read(singleton_desc const& s, std::string const& mode, json& out, json& error) {
    return read_object(s, mode, out, error);
}

bool singleton_get_one(singleton_desc const& s, json const& req, json& resp) {
    if (!s.key.empty()) return keyed_get_one(s, req, resp);
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    if (!check_mode_sendable(resp, mode_of(args_of(req)))) return false;
    json object, error;
    if (!read_object(s, mode_of(args_of(req)), object, error)) return rpc_read_error(resp, error);
    return rpc_success(resp, std::move(object));
}

bool singleton_set_one(singleton_desc const& s, json const& req, json& resp) {
    change_recipe r;
    r.method = s.prefix + ".set_one";
    // An unkeyed singleton always exists, so its checks can run before the look-up. A keyed one
    // moves them after it below, so that an unknown key is answered before errors in its members,
    // unless check_before_edit_mode asks for the earliest point.
    r.checks = s.check_before_edit_mode ? check_at::before_edit_mode : check_at::before_lookup;
    r.check = [&s](json const& args, json& errors) {
        walk_member_checks(s.members, s.check_order, args, errors);
        if (s.check) s.check(errors, args);
    };
    // The object as it was, for the audit of a change whose read back fails;
    // the change goes to the candidate, whatever the edit mode.
    r.look_up = [&s](json const& args, std::string const& mode, json& found, json& resp) {
        if (!s.key.empty()) return keyed_look_up(s, args, mode, found, resp);
        json error;
        // Reads "CA" and not the mode passed in, which the keyed look-up above does use.
        return read_object(s, "CA", found, error) || rpc_read_error(resp, error);
    };
    if (!s.key.empty()) {
        r.required = {{"args." + s.key, ""}};
        r.absent = s.not_found;
        if (!s.check_before_edit_mode) r.checks = check_at::after_lookup;
    }
    r.build = [&s](json const& args, json const& before, std::vector<std::string>& commands, json&) {
        attr_params const path = singleton_path(s, args);
        for (auto const& m : s.members) walk_commands(m, args, path, commands);
        // The singleton's own commands follow those of the members and also receive the object as
        // it was, so they can depend on the old values.
        if (s.commands) s.commands(commands, args, before, path);
    };
    r.read_back = [&s](json const& q, json& out) {
        return s.get_one ? s.get_one(q, out) : singleton_get_one(s, q, out);
    };
    if (!s.members.empty())
        r.audit = [&s](json const& q, json const& before) { audit_unread_change(s.members, q["args"], before); };
    return run_change(r, req, resp);
}

// ------------------------------------------------------------------ families over several lists

bool group_read(family_group const& g, std::string const& mode, json& out) {
    // Collects locally and hands over at the end: if the second of three lists fails, out holds
    // that error and nothing of the first list.
    json all = json::array();
    for (family_desc const* f : g.lists) {
        json list;
        if (!family_read(*f, mode, json::object(), list)) {
            out = std::move(list);
            return false;
        }
        for (auto& o : list) all.push_back(std::move(o));
    }
    out = std::move(all);
    return true;
}

// Searches the lists in the group's order and stops at the first that has the id, so later lists
// are not read and an earlier one wins when two share an id. `in`, which may be null, receives the
// family of the match. Without a match the result is true and found is unchanged, so pass it in as
// null.
bool group_look_up(family_group const& g, std::string const& mode, std::string const& id, json& found, json& resp,
                   family_desc const** in) {
    for (family_desc const* f : g.lists) {
        json list;
        if (!family_read(*f, mode, json::object(), list)) return rpc_read_error(resp, list);
        if (json const* object = find_object(list, f->key, id)) {
            found = *object;
            if (in != nullptr) *in = f;
            return true;
        }
    }
    return true;
}

bool group_get_all(family_group const& g, json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    std::string const mode = mode_of(args_of(req));
    if (!check_mode_sendable(resp, mode)) return false;
    json all;
    if (!group_read(g, mode, all)) return rpc_read_error(resp, all);
    return rpc_success(resp, all);
}

bool group_get_one(family_group const& g, json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    json const& args = args_of(req);
    if (!check_mode_sendable(resp, mode_of(args))) return false;
    json found;
    if (!group_look_up(g, mode_of(args), text_of(args, "id"), found, resp)) return false;
    if (found.is_null()) return rpc_generic_error(resp, g.not_found);
    return rpc_success(resp, found);
}

bool group_delete_by_ids_list(family_group const& g, json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.ids", json::array()}, {"args.user.edit_mode", ""}})) return false;
    json const& args = args_of(req);
    std::string const mode = mode_of(args);
    if (!change_allowed(resp, mode)) return false;
    json errors = json::array();
    // This must pass before the loop below, where get_ref throws on an element that is not a text.
    if (!check_elements(args["ids"], "ids", errors)) return rpc_errors_array(resp, errors);
    // The lists as they are, each read once; a deleted object leaves them.
    std::vector<json> lists;
    json deleted = json::object();
    for (family_desc const* f : g.lists) {
        // Entry i of lists belongs to entry i of g.lists; the deletion loop depends on that
        // pairing. All reads are done before the first deletion, so a failed read leaves the
        // device unchanged.
        lists.emplace_back();
        if (!family_read(*f, mode, json::object(), lists.back())) return rpc_read_error(resp, lists.back());
        // Every list gets its entry, so the reply names a list with an empty array when nothing
        // was deleted from it.
        deleted[f->list] = json::array();
    }
    std::string const breadcrumbs = text_of(args, "breadcrumbs");
    json failed = json::array();
    for (auto const& element : args["ids"]) {
        std::string const& id = element.get_ref<std::string const&>();
        // After the search i is the first list that has the id, and gone points into it. If no
        // list has it, i equals lists.size() and must not be used as an index, which is why the
        // null test comes first.
        size_t i = 0;
        json const* gone = nullptr;
        while (i < lists.size() && (gone = find_object(lists[i], g.lists[i]->key, id)) == nullptr) ++i;
        if (gone == nullptr) {
            // A failure is noted and the loop goes on, so one bad id does not stop the rest. An id
            // given twice that just one list holds is deleted the first time and reported here the
            // second time.
            failed.push_back("object '" + id + "' not found");
            continue;
        }
        family_desc const& f = *g.lists[i];
        json message;
        if (!delete_entry_by_id(f.list, args["user"], id, message, breadcrumbs, f.after_delete)) {
            WEB_LOG_ERROR("removing %s %s is failed", f.list.c_str(), element.dump().c_str());
            failed.push_back(message);
            continue;
        }
        deleted[f.list].push_back(id);
        // The deleted object is recognised by its address, so gone must still point into lists[i]
        // here. The assignment after the loop destroys that array and leaves gone dangling. A
        // failed deletion doesn't get this far, so its object stays in the list.
        json kept = json::array();
        for (auto& o : lists[i])
            if (&o != gone) kept.push_back(std::move(o));
        lists[i] = std::move(kept);
    }
    // Set before the failures are looked at, so what was deleted is recorded even when some ids
    // failed.
    resp["data"] = deleted;
    if (failed.empty()) return true;
    return rpc_errors_array(resp, failed);
}

// ------------------------------------------------------------------ relationships

namespace {

json relationships_of(family_desc const& f, family_relationship const& r, json const& objects, json const& referrers) {
    std::string const key = f.key;
    return get_relationships(objects, referrers.is_array() ? referrers : json::array(), r.match, r.project,
                             [key](json const& object) -> char const* {
                                 // The returned pointer refers to the text inside the object, not
                                 // to a copy, so the object must stay alive and unchanged while it
                                 // is used. A missing or non-text key gives "".
                                 return object.contains(key) && object[key].is_string()
                                            ? object[key].get_ref<std::string const&>().c_str()
                                            : "";
                             });
}

// The referrers of a relationship method; false with resp the reply of
// the failed read.
bool read_referrers(family_relationship const& r, std::string const& mode, json& referrers, json& resp) {
    if (r.referrers(referrers, mode)) return true;
    // Drops anything a previous step put in resp, so the error is written into an empty reply.
    resp = json::object();
    return rpc_read_error(resp, referrers);
}

// The reads of the relationship methods go to the datastore of the edit
// mode: one that cannot stand in a command is refused before any of them.
bool relationship_read_allowed(json const& req, json& resp, json sample) {
    sample["args.user.edit_mode"] = "";
    return check_contains(req, resp, sample) && check_mode_sendable(resp, mode_of(args_of(req)));
}

}  // namespace

bool family_relationship_one(family_desc const& f, family_relationship const& r, json const& req, json& resp) {
    if (!relationship_read_allowed(req, resp, {{"args." + f.key, ""}})) return false;
    json const& args = args_of(req);
    std::string const mode = mode_of(args);
    if (!parent_allowed(f, args, resp)) return false;
    json referrers, object;
    auto const read_object = [&] {
        // The object is completed before matching, so the relationship's functions also see the
        // members of its nested read.
        if (!look_up(f, mode, args, text_of(args, f.key), resp, object, true)) return false;
        return !object.is_null() || rpc_generic_error(resp, f.not_found);
    };
    // && stops at the first failed read, so resp describes that one. The order decides which error
    // is answered when both would fail: by default the referrers come first here, while
    // family_relationship_all begins with the objects, and reads_reversed swaps either.
    bool const read = r.reads_reversed ? read_object() && read_referrers(r, mode, referrers, resp)
                                       : read_referrers(r, mode, referrers, resp) && read_object();
    if (!read) return false;
    // The single object is wrapped in an array of one, so both relationship methods share
    // relationships_of and answer in the same form.
    resp = json{{"data", relationships_of(f, r, json::array({object}), referrers)}};
    return true;
}

bool family_relationship_all(family_desc const& f, family_relationship const& r, json const& req, json& resp) {
    if (!relationship_read_allowed(req, resp, json::object())) return false;
    json const& args = args_of(req);
    std::string const mode = mode_of(args);
    if (!parent_allowed(f, args, resp)) return false;
    json objects, referrers;
    auto const read_objects = [&] {
        // Uses the same read as family_get_all, so a failure carries the status the family sets
        // for its list.
        if (family_read_as_get_all(f, mode, args, objects)) return true;
        resp = json::object();
        return rpc_read_error(resp, objects);
    };
    bool const read = r.reads_reversed ? read_referrers(r, mode, referrers, resp) && read_objects()
                                       : read_objects() && read_referrers(r, mode, referrers, resp);
    if (!read) return false;
    resp = json{{"data", relationships_of(f, r, objects, referrers)}};
    return true;
}

bool family_relationships_edit(family_desc const& f, family_relationship const& r, json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.relationships", json::array()}, {"args.user.edit_mode", ""}})) return false;
    json const& args = args_of(req);
    std::string const mode = mode_of(args);
    // A relationship may bring its own edit mode rule in place of the usual one. Whichever
    // applies, the mode must still be fit to stand in a command, which is tested next.
    bool allowed = r.edit_mode_check ? r.edit_mode_check(resp, mode) : check_edit_mode(resp, mode);
    if (!allowed || !check_mode_sendable(resp, mode)) return false;
    json errors = json::array();
    // The whole set of changes is validated before the first is applied, so a malformed entry is
    // refused with nothing sent.
    if (!validate_relationships_changes_obj(args["relationships"], errors)) return rpc_errors_array(resp, errors);

    std::string const key = f.key;
    // The callbacks adapt the general routine to this family: one writes an object's id under the
    // family's key, one reads that object's present relationships, and set_reference with the
    // audited set_one changes the referrers. The changes are thus made on the referring objects,
    // not on the object of this family.
    bool ok = change_relationship_for_profile(
        args["user"], args["relationships"], [key](json& a, std::string const& id) { a[key] = id; },
        [&f, &r](json const& q, json& s) { return family_relationship_one(f, r, q, s); }, r.set_reference,
        audited_set_one(req, r.referrer_set_one, r.referrer_get_one), errors);
    if (!ok) return rpc_errors_array(resp, errors);
    return rpc_generic_success(resp);
}
