// Creating, changing and deleting the VRRP instances of a bridge.
#include <string>
#include <vector>

#include "configuration/bridges/advanced/vrrp/vrrp.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/family-engine.h"
#include "core/json-reflection.h"
#include "core/refusal-rewrite.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"

namespace {

// A decimal number as the device names it: digits only, no leading zero.
bool canonical_decimal(std::string const& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
           (text == "0" || text[0] != '0');
}

std::string text_of(json const& obj, char const* name) { return get_value_from_args(obj, name); }

// The identifiers a change puts into its commands as they are, given to the
// command guard: one it refuses ends the change (the guard's refusal is the
// answer).
void refuse_unsendable_identifiers(json const& args, json&) {
    if (command_guard_check("vrrp_id", text_of(args, "vrrp_id"), command_slot::request))
        command_guard_check("id", text_of(args, "id"), command_slot::request);
}

// The instance a change is about (null when args.id names no bridge or the
// bridge has no such instance); false with resp holding the read's error.
bool look_up_instance(json const& args, std::string const&, json& found, json& resp) {
    int number = 0;
    std::string unused;
    return !vrrp_bridge_number(text_of(args, "id"), number, unused) ||
           family_look_up(vrrp_instances(), args, text_of(args, "vrrp_id"), found, resp);
}

std::vector<refusal_rule> const& create_refusals() {
    static std::vector<refusal_rule> const rules = {
        {"is already configured on bridge", "", "", "vrrp already created", ""},
    };
    return rules;
}

// The plain members of an instance, in the order they are sent.
std::vector<std::string> const& plain_members() {
    static std::vector<std::string> const names = {
        "force_up",  "adversity",     "garp_delay", "garp_refresh", "garp_refresh_repeat", "garp_repeat",
        "nopreempt", "preempt_delay", "version",    "group",        "source_ip",
    };
    return names;
}

std::string password_type(std::string const& mode) {
    return mode == "ascii-text none" ? "TYPE_PASS_1_8" : "TYPE_VRRP_PASS_SECRET";
}

// The entries of `priorities` and `virtual_ips`: each an object with the
// members its commands need.
void validate_entries(json& errors, json const& args) {
    web_validate_entries(
        errors, args, {"virtual_ips", "an entry needs its addr", "TYPE_VRRP_VIRTUAL_IP", "addr", "TYPE_IP_MASK_OPT"});
    web_validate_entries(errors, args,
                         {"priorities", "an entry needs a unit (a whole decimal number) and a priority",
                          "TYPE_VRRP_PRIORITY", "priority", "TYPE_VRRP_ROUTER_PRIORITY"},
                         [](json const& entry) { return canonical_decimal(text_of(entry, "unit")); });
}

void validate_instance(json& errors, json const& args) {
    web_validate_texts(errors, args, plain_members());
    web_validate_texts(errors, args,
                       {"enable", "primary_virtual_ip", "authentication_key", "authentication_key_input_mode",
                        "authentication_algorithm"});
    validate_entries(errors, args);
    web_validate_bool(errors, args, {"enable", "force_up", "nopreempt"});
    web_validate_string_nullable(errors, args, "source_ip", "TYPE_IP_ADDR");
    web_validate_string(errors, args, "version", "TYPE_VRRP_VERSION");
    web_validate_password_nullable(errors, args, "authentication_key", password_type);
    web_check_value_in_nullable(errors, args, "authentication_algorithm", {"md5", "cleartext"});
    web_validate_number_nullable(errors, args, "adversity", "TYPE_VRRP_TIMER_ADVERTISE");
    web_validate_number_nullable(errors, args, "garp_delay", "TYPE_INT_1_60");
    web_validate_string_nullable(errors, args, "garp_refresh", "TYPE_INT_1_65535");
    web_validate_number_nullable(errors, args, "garp_refresh_repeat", "TYPE_INT_1_60");
    web_validate_number_nullable(errors, args, "garp_repeat", "TYPE_INT_1_60");
    web_validate_string_nullable(errors, args, "group", "TYPE_VRRP_GROUP_ID");
    web_validate_string(errors, args, "preempt_delay", "TYPE_VRRP_PREEMPT_DELAY");
    // An enabled instance needs its primary address: the empty text is checked too.
    if (text_of(args, "enable") == "true")
        web_validate_string(errors, args, "primary_virtual_ip", "TYPE_IP_MASK_OPT");
    else
        web_validate_string_nullable(errors, args, "primary_virtual_ip", "TYPE_IP_MASK_OPT");
}

// The key and its algorithm; nothing when the request carries no key.
void add_authentication(std::vector<std::string>& commands, json const& args, attr_params const& instance) {
    if (!has_text(args, "authentication_key")) return;
    attr_params key = instance;
    key.name = "authentication_key";
    attr_params algorithm = instance;
    algorithm.name = "authentication_algorithm";
    algorithm.value2 = text_of(args, "authentication_algorithm");
    if (!text_of(args, "authentication_key").empty()) {
        set_password(commands, args, key, false);
        set_string_params(commands, args, algorithm);
    } else {
        commands.push_back(algorithm.perform_operation(ATTR_DEFAULT));
        set_password(commands, args, key, false);
    }
}

// The priorities the instance has (`current`, as get_one read them) are
// removed unit by unit and the requested ones created; nothing when the
// request carries no priorities.
void add_priorities(std::vector<std::string>& commands, json const& args, json const& current,
                    attr_params const& instance) {
    if (!args.contains("priorities") || !args["priorities"].is_array()) return;
    attr_params list = instance;
    list.included_obj = "priorities";
    for (auto const& entry : current) {
        attr_params clear = list;
        clear.value2 = "units " + entry["unit"].dump();
        commands.push_back(clear.perform_operation(OBJ_DEFAULT_BY_FILTER));
    }
    for (auto const& entry : args["priorities"]) {
        std::string const unit = "u" + text_of(entry, "unit");
        attr_params create = list;
        create.attribute = unit;
        commands.push_back(create.perform_operation(OBJ_CREATE));
        attr_params priority = list;
        priority.included_obj_id = unit;
        priority.attribute = "priority";
        priority.value2 = text_of(entry, "priority");
        commands.push_back(priority.perform_operation(ATTR_SET));
    }
}

// The commands of a set_one on the instance as it is (`before`).
void add_instance_commands(json const& args, json const& before, std::vector<std::string>& commands, json& errors) {
    refuse_unsendable_identifiers(args, errors);
    if (command_guard_refused()) return;
    attr_params const instance = family_path(vrrp_instances(), "", args, text_of(args, "vrrp_id"));
    if (has_text(args, "primary_virtual_ip") &&
        text_of(args, "primary_virtual_ip") != text_of(before, "primary_virtual_ip")) {
        attr_params primary = instance;
        primary.name = "primary_virtual_ip";
        primary.value2 = text_of(args, "primary_virtual_ip");
        set_string_params(commands, args, primary);
    }
    add_authentication(commands, args, instance);
    set_string_params(commands, args, plain_members(), instance);
    attr_params enable = instance;
    enable.name = "enable";
    set_bool_param(commands, args, enable);
    add_priorities(commands, args, before["priorities"], instance);
    // An empty list removes every address; no list leaves them.
    if (args.contains("virtual_ips") && args["virtual_ips"].is_array())
        replace_address_list(commands, instance, "virtual-ips", before["virtual_ips"], args["virtual_ips"]);
}

}  // namespace

bool rpc_vrrp_create(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.bridges.vrrp.create";
    r.required = {{"args.id", ""}, {"args.vrrp_id", ""}};
    r.stringify = false;
    r.admit = refuse_unsendable_identifiers;
    r.checks = check_at::before_lookup;
    r.check = [](json const& args, json& errors) {
        // The instance is found again only by the canonical text of its id.
        std::string const vrrp_id = text_of(args, "vrrp_id");
        if (!canonical_decimal(vrrp_id))
            errors.push_back(
                validation_error("vrrp_id", json{{"msg", "a number from 1 to 255 without sign or leading zero"},
                                                 {"type", "TYPE_INT_1_255"},
                                                 {"value", vrrp_id}}));
        else
            qiv_validate_field_value_by_xml(errors, args, "vrrp_id", "TYPE_INT_1_255");
        int number = 0;
        if (errors.empty()) check_vrrp_bridge_id(args, errors, number);
    };
    r.look_up = look_up_instance;
    r.present = "vrrp already created";
    r.build = [](json const& args, json const&, std::vector<std::string>& commands, json&) {
        attr_params p = family_path(vrrp_instances(), "", args, "");
        p.attribute = family_key(vrrp_instances(), args, text_of(args, "vrrp_id"));
        commands.push_back(p.perform_operation(OBJ_CREATE));
    };
    r.refusals = &create_refusals();
    return run_change(r, req, resp);
}

bool rpc_vrrp_set_one(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.bridges.vrrp.set_one";
    r.required = {{"args.id", ""}, {"args.vrrp_id", ""}};
    r.look_up = look_up_instance;
    r.absent = "vrrp not found";
    r.check = [](json const& args, json& errors) { validate_instance(errors, args); };
    r.build = add_instance_commands;
    r.read_back = engine_method<&vrrp_instances, &family_get_one>;
    return run_change(r, req, resp);
}
