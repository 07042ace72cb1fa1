/*
 * Turns list deletions and copies asked for in a request into device commands and gathers the
 * outcome in one reply. A list deletion passes through prepare_list, which checks the request,
 * then delete_each, which calls a remover for each element, and ends in reply_with_deleted. The
 * removers check the names that go into the command, build it with attr_params and hand it to
 * send_deletion. The copies share copy_checked and differ in their lookup and fault texts. Checks
 * come first because nothing here undoes a deletion when a later element fails.
 */
#include "core/object-family.h"

#include <initializer_list>
#include <vector>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/log.h"
#include "core/method-table.h"
#include "core/reply.h"
#include "core/validation.h"
#include "web-log/web-log.h"

namespace {

char const kInvalidValue[] = "invalid value";

// Sends one deletion command into a scratch reply; `out` becomes its message.
bool send_deletion(std::string const& command, json& out) {
    // Each command gets its own scratch object, so the answer for one element cannot overwrite the
    // reply that the caller puts together at the end.
    json scratch = json::object();
    bool ok = apply_command(command, scratch);
    // Success needs both a true result and a message under "data". A true result without that
    // message counts as a failure.
    if (ok && scratch.contains("data") && scratch["data"].contains("message")) {
        out = scratch["data"]["message"];
    } else if (scratch.contains("error") && scratch["error"].contains("message")) {
        out = scratch["error"]["message"];
        ok = false;
    } else {
        // No reply came from the device.
        out = "executing failed";
        ok = false;
    }
    return ok;
}

}  // namespace

namespace {

// What a list operation takes from its request.
struct list_request {
    bool macs_allowed;         // "macs" is used in place of "ids" when present
    char const* list_name;     // the list args.qiv_profiles_name must name; null: not asked
    bool any_name = false;     // args.qiv_profiles_name required, whatever list it names
    std::string parent_arg{};  // the args member naming the parent object ("": none)
};

// The checks every list operation makes before the first deletion. On
// success `elements` is the checked array and `mode` the edit mode.
bool prepare_list(json const& req, json& resp, list_request const& how, json& elements, std::string& mode) {
    // A request without args gives null here, which the is_object test below can handle;
    // operator[] on a const json must not be used with a missing key. The reference keeps the
    // temporary alive until the function returns.
    json const& args = req.is_object() && req.contains("args") ? req["args"] : json();
    // When a request carries both "macs" and "ids", "macs" is used and "ids" is ignored.
    bool macs = how.macs_allowed && args.is_object() && args.contains("macs");
    std::string key = macs ? "macs" : "ids";
    // The reads further down rely on this check for the members they take, so a new read of args
    // needs its entry in spec.
    json spec = {{"args." + key, json::array()}, {"args.user.edit_mode", ""}};
    if (how.list_name != nullptr || how.any_name) spec["args.qiv_profiles_name"] = "";
    if (!how.parent_arg.empty()) spec["args." + how.parent_arg] = "";
    if (!check_contains(req, resp, spec)) return false;
    if (how.list_name != nullptr) {
        std::string const& named = args["qiv_profiles_name"].get_ref<std::string const&>();
        if (named != how.list_name) {
            resp["error"] = rpc_error_invalid_parameter_value("qiv_profiles_name", named, {how.list_name});
            return false;
        }
    }
    mode = args["user"]["edit_mode"].get<std::string>();
    if (!check_edit_mode(resp, mode) || !check_mode_sendable(resp, mode)) return false;
    json errors = json::array();
    if (!how.parent_arg.empty() && !check_slot_text(errors, args, how.parent_arg))
        return rpc_errors_array(resp, errors);
    // The whole array is checked before the caller deletes anything, so one refused element stops
    // the request with nothing deleted. delete_each also relies on it, since its get_ref throws on
    // an element that is not a string.
    if (!check_elements(args[key], key, errors)) return rpc_errors_array(resp, errors);
    // Assigned last, so elements is untouched after a refusal, whereas mode may already hold the
    // request's value.
    elements = args[key];
    return true;
}

// Deletes each element in order with `remove`; gathers the deleted elements
// and the failures' texts.
void delete_each(json const& elements, std::string const& list, std::function<bool(std::string const&, json&)> remove,
                 json& deleted, json& failed) {
    // A failure does not end the loop: for a, b, c with b failing, deleted becomes [a, c] and
    // failed holds the message of b.
    for (auto const& element : elements) {
        std::string const& id = element.get_ref<std::string const&>();
        json message;
        if (remove(id, message)) {
            deleted.push_back(id);
            continue;
        }
        WEB_LOG_ERROR("removing %s %s is failed", list.c_str(), element.dump().c_str());
        failed.push_back(message);
    }
}

// The reply of a list operation: what was deleted, and the failures' texts
// beside it when an element failed.
bool reply_with_deleted(json& resp, std::string const& list, json const& deleted, json& failed) {
    // Set even when there are failures, and as an empty array when no element was deleted, so the
    // reply still names what is gone from the configuration.
    resp["data"] = json{{list, deleted}};
    if (failed.empty()) return true;
    return rpc_errors_array(resp, failed);
}

// Copies after the checks shared by every form; `lookup` tells whether a
// name is in the list.
bool copy_checked(json const& req, json& resp, std::string const& list, std::string const& area,
                  copy_lookup const& lookup, copy_texts const& texts) {
    json const& args = req.is_object() && req.contains("args") ? req["args"] : json();
    // "mac" wins over "id" when both are present. The target is read from "new_id" in both forms
    // and is validated as the same type as the source.
    bool mac = args.is_object() && args.contains("mac");
    std::string key = mac ? "mac" : "id";
    char const* type = mac ? "TYPE_MAC_ADDR" : "TYPE_STRING_COMMUNITY";
    if (!check_contains(req, resp, json{{"args." + key, ""}, {"args.new_id", ""}, {"args.user.edit_mode", ""}}))
        return false;
    std::string mode = args["user"]["edit_mode"].get<std::string>();
    if (!check_edit_mode(resp, mode) || !check_mode_sendable(resp, mode)) return false;

    // The three checks below add to one array, so a request with several faults gets them in a
    // single reply.
    json errors = json::array();
    qiv_check_args_and_validate_field_value_by_xml(errors, args, key, type);
    qiv_check_args_and_validate_field_value_by_xml(errors, args, std::string("new_id"), type);
    name_given(errors, args, "new_id");
    if (!errors.empty()) return rpc_errors_array(resp, errors);

    std::string source = args[key].get<std::string>();
    std::string target = args["new_id"].get<std::string>();
    // Names that cannot stand in a command are refused before any read.
    json refused = json::array();
    for (auto const& [field, value] :
         std::vector<std::pair<std::string, std::string>>{{key, source}, {"new_id", target}})
        if (value.empty() || !path_text_plain(value)) refused.push_back(slot_text_error(field, value, type));
    if (!refused.empty()) return rpc_errors_array(resp, refused);
    // The target is looked up first and must be absent, then the source, which must be present.
    // Copying an existing name onto itself is therefore refused as already created.
    for (auto const& [name, present_is_fault] :
         std::vector<std::pair<std::string, bool>>{{target, true}, {source, false}}) {
        bool found = false;
        json error;
        // A false return means the lookup itself failed, which is answered with its own error and
        // not taken as "not in the list".
        if (!lookup(name, found, error)) {
            resp["error"] = error;
            return false;
        }
        // For the target the flag is true, so found = true is the fault; for the source it is
        // false, so found = false is.
        if (found == present_is_fault)
            return rpc_generic_error(resp, present_is_fault ? texts.already_created : texts.missing_source);
    }

    // The two names travel in value1 and value2 and no object id is set. Both have passed
    // path_text_plain above.
    attr_params p{mode, area, list};
    p.value1 = source;
    p.value2 = target;
    return apply_command(p.perform_operation(OBJ_COPY), resp);
}

}  // namespace

// The command is sent as given, so the names in it must have been checked by the caller, as the
// removers below do.
bool apply_deletion(std::string const& command, json& out) { return send_deletion(command, out); }

namespace {

// The deletions below a parent; `name` empty: args.qiv_profiles_name names
// the reply, `datastore` empty: the edit mode's.
bool delete_below_parent(json const& req, json& resp, attr_params const& list, std::string const& parent_arg,
                         std::string name, std::string const& datastore) {
    json elements;
    std::string mode;
    list_request how{false, nullptr};
    how.any_name = name.empty();
    how.parent_arg = parent_arg;
    if (!prepare_list(req, resp, how, elements, mode)) return false;
    // Must follow prepare_list, which has required the member because any_name was set from the
    // empty name.
    if (name.empty()) name = req["args"]["qiv_profiles_name"].get<std::string>();
    // The request's edit mode is still required and checked, even when datastore then replaces it.
    if (!datastore.empty()) mode = datastore;
    json deleted = json::array();
    json failed = json::array();
    delete_each(
        elements, name,
        [&](std::string const& id, json& message) {
            // append_slot changes p, so each element starts from a fresh copy of list; a shared
            // one would carry the slots of earlier elements into the next command.
            attr_params p = list;
            p.mode = mode;
            p.append_slot(id);
            return delete_included_object_by_id(p, message);
        },
        deleted, failed);
    return reply_with_deleted(resp, name, deleted, failed);
}

}  // namespace

bool delete_inner_objects_by_ids_list(json const& req, json& resp, attr_params const& list,
                                      std::string const& parent_arg) {
    return delete_below_parent(req, resp, list, parent_arg, "", "");
}

// A non-empty name becomes the key of the reply, and the request then need not carry
// qiv_profiles_name.
bool delete_inner_objects_by_ids_list(json const& req, json& resp, attr_params const& list,
                                      std::string const& parent_arg, std::string const& name,
                                      std::string const& datastore) {
    return delete_below_parent(req, resp, list, parent_arg, name, datastore);
}

bool delete_included_object_by_id(attr_params const& p, json& out) {
    // object_id must be filled, but included_obj_id may be empty, as it is when the object itself
    // is to be deleted. The mode is not checked here; the list operations take it from
    // prepare_list or from their caller's datastore.
    if (p.object_id.empty() || !path_text_plain(p.object_id) || !path_text_plain(p.included_obj_id)) {
        out = kInvalidValue;
        return false;
    }
    return send_deletion(p.perform_operation(OBJ_DEFAULT), out);
}

bool delete_entry_by_id(std::string const& list, json const& user, std::string const& id, json& out,
                        std::string const& breadcrumbs, deletion_follow_up const& then) {
    // The mode is read from user and checked here, so this function does not depend on
    // prepare_list having run.
    std::string mode = get_value_from_args(user, "edit_mode");
    if (mode.empty() || !path_text_plain(mode) || !path_text_plain(list) || id.empty() || !path_text_plain(id)) {
        out = kInvalidValue;
        return false;
    }
    attr_params p{mode, "wlc", list, id};
    if (!send_deletion(p.perform_operation(OBJ_DEFAULT), out)) return false;
    // The follow-up runs only after the device has confirmed the deletion, and may be left empty.
    // Its outcome does not change the result.
    if (then) then(user, id, breadcrumbs);
    return true;
}

bool radius_delete_included_object_by_id(std::string const& object, std::string const& object_id,
                                         std::string const& included_obj, std::string const& included_obj_id,
                                         json const& user, json& out) {
    std::string mode = get_value_from_args(user, "edit_mode");
    // Only the mode and object_id must be filled. The included object's two names may be empty,
    // which radius_delete_profiles_by_ids_list uses to delete the profile itself.
    if (mode.empty() || object_id.empty()) {
        out = kInvalidValue;
        return false;
    }
    for (std::string const* name :
         std::initializer_list<std::string const*>{&mode, &object, &object_id, &included_obj, &included_obj_id}) {
        if (!path_text_plain(*name)) {
            out = kInvalidValue;
            return false;
        }
    }
    attr_params p{mode, "radius", object, object_id, included_obj, included_obj_id};
    return send_deletion(p.perform_operation(OBJ_DEFAULT), out);
}

bool delete_profiles_by_ids_or_macs_list(json const& req, json& resp, std::string const& list,
                                         deletion_follow_up const& then) {
    json elements;
    std::string mode;
    // mode is not used after this call, because delete_entry_by_id reads the edit mode from user
    // again.
    if (!prepare_list(req, resp, list_request{true, list.c_str()}, elements, mode)) return false;
    json const& args = req["args"];
    json const& user = args["user"];
    std::string breadcrumbs = member_text(args, "breadcrumbs");
    json deleted = json::array();
    json failed = json::array();
    delete_each(
        elements, list,
        [&](std::string const& id, json& message) {
            return delete_entry_by_id(list, user, id, message, breadcrumbs, then);
        },
        deleted, failed);
    return reply_with_deleted(resp, list, deleted, failed);
}

bool radius_delete_profiles_by_ids_list(json const& req, json& resp, std::string const& list) {
    json elements;
    std::string mode;
    if (!prepare_list(req, resp, list_request{false, list.c_str()}, elements, mode)) return false;
    json const& user = req["args"]["user"];
    json deleted = json::array();
    json failed = json::array();
    delete_each(
        elements, list,
        [&](std::string const& id, json& message) {
            return radius_delete_included_object_by_id(list, id, "", "", user, message);
        },
        deleted, failed);
    return reply_with_deleted(resp, list, deleted, failed);
}

bool delete_object_by_ids_list(json const& req, json& resp, attr_params& p) {
    // The elements serve as object ids unchanged.
    return delete_object_by_ids_list(req, resp, p, [](std::string const& element) { return element; });
}

bool delete_object_by_ids_list(json const& req, json& resp, attr_params& p,
                               std::function<std::string(std::string const& element)> const& key) {
    json elements;
    std::string mode;
    if (!prepare_list(req, resp, list_request{true, nullptr}, elements, mode)) return false;
    // p belongs to the caller and is changed: after the call it holds the edit mode and the id of
    // the last element tried.
    p.mode = mode;
    json deleted = json::array();
    json failed = json::array();
    delete_each(
        elements, p.object,
        [&](std::string const& id, json& message) {
            // The command uses the mapped id, and that is the text checked before sending; the
            // reply lists the element as the request gave it.
            p.object_id = key(id);
            return delete_included_object_by_id(p, message);
        },
        deleted, failed);
    return reply_with_deleted(resp, p.object, deleted, failed);
}

bool copy_profiles(json const& req, json& resp, std::string const& list,
                   std::function<bool(json&, char const*)> const& get_all, bool with_wlc) {
    bool aps = list == "aps";
    // A failed read counts as "not in the list".
    copy_lookup lookup = [&req, &get_all](std::string const& name, bool& found, json&) {
        found = is_profile_exists(name, req["args"]["user"]["edit_mode"].get<std::string>(), get_all);
        return true;
    };
    return copy_checked(
        req, resp, list, with_wlc ? "wlc" : "", lookup,
        {aps ? "ap personal settings already created" : "profile already created",
         aps ? "ap personal settings being copied does not exist" : "profile being copied does not exist"});
}

// Serves readers that take a further bool; the flow is the same, with fixed texts about locations.
bool copy_profiles(json const& req, json& resp, std::string const& list,
                   std::function<bool(json&, char const*, bool)> const& get_all, bool with_wlc) {
    copy_lookup lookup = [&req, &get_all](std::string const& name, bool& found, json&) {
        found = is_profile_exists(name, req["args"]["user"]["edit_mode"].get<std::string>(), get_all);
        return true;
    };
    return copy_checked(req, resp, list, with_wlc ? "wlc" : "", lookup,
                        {"location already created", "location being copied does not exist"});
}

bool copy_profiles(json const& req, json& resp, std::string const& list, std::string const& area,
                   copy_lookup const& lookup, copy_texts const& texts) {
    // Here the caller supplies the lookup, so it can report a failed read through its error, which
    // the two forms above do not.
    return copy_checked(req, resp, list, area, lookup, texts);
}
