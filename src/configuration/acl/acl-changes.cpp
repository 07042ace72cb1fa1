// Creating, changing and deleting access lists and their rules.
#include <string>
#include <vector>

#include "configuration/acl/acl.h"
#include "core/change.h"
#include "core/family-engine.h"
#include "core/json-reflection.h"
#include "core/refusal-rewrite.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "utils/utils.h"

namespace {

char const* const kLists = "access-lists";
char const* const kRules = "access-list-entries";

std::string text(json const& obj, char const* name) { return get_value_from_args(obj, name); }

// The lists, and their rules keyed "<list> <index>" in a table of their
// own; a deletion names rules by their whole key.
family_desc make_family(char const* list, bool rules) {
    family_desc f;
    f.area = "";
    f.list = list;
    f.deletion = delete_with::object_list;
    if (rules) {
        f.key = "rule_id";
        // The list name comes from args.id, so the request must carry it next to the index: id
        // "lan" and index "10" give the key "lan 10".
        f.key_of = [](json const& args, std::string const& index) { return text(args, "id") + " " + index; };
        f.elements_by_key = false;
    }
    return f;
}

}  // namespace

family_desc const& acl_lists_family() {
    static family_desc const family = make_family(kLists, false);
    return family;
}

family_desc const& acl_rules_family() {
    static family_desc const family = make_family(kRules, true);
    return family;
}

namespace {

// ------------------------------------------------------------ rule checks

// The members of a rule that are texts; the four condition objects are not.
char const* const kTextMembers[] = {"index",
                                    "enable",
                                    "action",
                                    "vid",
                                    "cos",
                                    "dscp",
                                    "ipp",
                                    "protocol",
                                    "destination_port_range",
                                    "source_port_range"};

void check_rule(json const& rule, json& errors) {
    for (char const* name : kTextMembers) web_validate_text(errors, rule, name);
    for (char const* condition : {"source_mac", "destination_mac", "source_ip", "destination_ip"})
        if (rule.contains(condition) && rule[condition].is_object())
            web_validate_texts(errors, rule[condition], {"mac", "ip", "wildcard"});
    web_validate_bool(errors, rule, "enable");
    web_check_value_in(errors, rule, "action", {"permit", "deny"});
    web_validate_string_nullable(errors, rule, "vid", "TYPE_VLAN_ID_1_4094");
    web_validate_string_nullable(errors, rule, "cos", "TYPE_QOS_COS");
    web_validate_string_nullable(errors, rule, "dscp", "TYPE_QOS_DSCP");
    web_validate_string_nullable(errors, rule, "ipp", "TYPE_QOS_IPP");
    web_validate_string_nullable(errors, rule, "protocol", "TYPE_PROTOCOL_ID_HEX");
    for (char const* mac : {"source_mac", "destination_mac"}) {
        // A condition that is absent or not an object gets no error here; condition_texts later
        // turns it into "", which resets it on the device.
        if (!rule.contains(mac) || !rule[mac].is_object()) continue;
        web_validate_string_nullable(errors, rule[mac], "mac", "TYPE_MAC_ADDR");
        web_validate_string_nullable(errors, rule[mac], "wildcard", "TYPE_MAC_ADDR");
    }
    for (char const* ip : {"destination_ip", "source_ip"}) {
        if (!rule.contains(ip) || !rule[ip].is_object()) continue;
        for (char const* part : {"ip", "wildcard"})
            if (text(rule[ip], part) != "0.0.0.0") web_validate_string_nullable(errors, rule[ip], part, "TYPE_IP_ADDR");
    }
    // The text "any" is what port_range_to_string shows for an open range; letting it through
    // keeps a rule that was read acceptable when it is sent back.
    for (char const* range : {"destination_port_range", "source_port_range"})
        if (text(rule, range) != "any") web_validate_string_nullable(errors, rule, range, "TYPE_PORT_RANGE_REDUCE");
}

// ------------------------------------------------------------ rule commands

bool tcp_or_udp(std::string const& protocol) {
    // Protocol texts are hexadecimal, so 11 is 17, the number of UDP, and 6 is TCP. The texts are
    // compared as they stand; a rule read from the device has the 0x form, since protocol_text
    // writes 17 as 0x11.
    return protocol == "6" || protocol == "11" || protocol == "0x6" || protocol == "0x11";
}

// `rule` (a copy) with its conditions as the texts sent: "<ip> <wildcard>",
// "<mac> <wildcard>", or "" for no condition. An IP condition object whose
// parts are not both texts stays an object and is not sent.
void condition_texts(json& rule) {
    for (char const* ip : {"destination_ip", "source_ip"}) {
        // A missing condition is added as null by this operator[] and then becomes "", so a rule
        // sent without its address conditions has them reset, whereas an absent vid or cos is left
        // as it is.
        json& c = rule[ip];
        if (!c.is_object()) {
            c = "";
        } else if (has_text(c, "ip") && has_text(c, "wildcard")) {
            std::string address = text(c, "ip"), wildcard = text(c, "wildcard");
            c = address.empty() && wildcard.empty() ? std::string() : address + " " + wildcard;
        }
    }
    for (char const* mac : {"destination_mac", "source_mac"}) {
        json& c = rule[mac];
        bool both = c.is_object() && !text(c, "mac").empty() && !text(c, "wildcard").empty();
        c = both ? text(c, "mac") + " " + text(c, "wildcard") : std::string();
    }
}

// When rule[name] is a text: ATTR_SET with it, ATTR_DEFAULT for "".
void set_member(std::vector<std::string>& commands, json const& rule, attr_params p, char const* name) {
    p.name = name;
    p.value2 = text(rule, name);
    set_string_params(commands, rule, p);
}

// Writes one rule as a sequence whose order matters: port ranges reset, action and enable, marks
// to clear, the match conditions, then the port ranges to set. The rule is taken by value because
// condition_texts rewrites its conditions.
void rule_commands(std::vector<std::string>& commands, json rule, json const& args) {
    attr_params const entry = family_path(acl_rules_family(), "", args, text(rule, "index"));
    attr_params match = entry;
    match.included_obj = "match";
    condition_texts(rule);
    // Both ranges are reset every time and set again only for TCP or UDP, so a rule moved from
    // protocol 0x6 to 0x1 keeps no old range. A range left out of the request is cleared as well.
    for (char const* range : {"destination_port_range", "source_port_range"}) {
        attr_params p = match;
        p.name = range;
        commands.push_back(p.perform_operation(ATTR_DEFAULT));
    }
    set_member(commands, rule, entry, "action");
    set_member(commands, rule, entry, "enable");
    std::vector<std::string> conditions = {
        "vid", "cos", "protocol", "destination_mac", "source_mac", "destination_ip", "source_ip"};
    // A mark that is to be cleared goes out now, ahead of the conditions, while one with a value
    // waits in the list. For ipp "5" with dscp "" the dscp reset precedes the ipp setting, so the
    // old mark is gone before the new one is set.
    for (char const* mark : {"ipp", "dscp"}) {
        if (has_text(rule, mark) && text(rule, mark).empty()) {
            set_member(commands, rule, match, mark);
        } else {
            conditions.push_back(mark);
        }
    }
    if (tcp_or_udp(text(rule, "protocol")))
        for (char const* range : {"destination_port_range", "source_port_range"}) conditions.push_back(range);
    for (auto const& name : conditions) set_member(commands, rule, match, name.c_str());
}

// The rules of a set_one that are written: the elements that have an index.
std::vector<json const*> written_rules(json const& args) {
    // The check and the commands both go through this selection, so what is written is what was
    // checked. The pointers lead into args, which must outlive them unchanged; an element without
    // an index is passed over without an error.
    std::vector<json const*> rules;
    if (args.contains("rules") && args["rules"].is_array())
        for (auto const& rule : args["rules"])
            if (rule.is_object() && rule.contains("index")) rules.push_back(&rule);
    return rules;
}

void check_list(json const& args, json& errors) {
    if (web_validate_text(errors, args, "description")) validate_description(errors, args);
    for (json const* rule : written_rules(args)) {
        // Each rule collects its errors apart, so that its index can be added to them before they
        // join the others and the client can tell the rules apart.
        json found = json::array();
        check_rule(*rule, found);
        for (auto& e : found) {
            // The index is reported as a text in both cases: the number 10 becomes "10".
            e["index"] = (*rule)["index"].is_string() ? (*rule)["index"] : json((*rule)["index"].dump());
            errors.push_back(std::move(e));
        }
    }
}

void list_commands(json const& args, json const&, std::vector<std::string>& commands, json&) {
    std::string const id = text(args, "id");
    if (has_text(args, "description")) {
        attr_params p = family_path(acl_lists_family(), "", args, id);
        p.name = "description";
        p.value2 = string_to_hex(text(args, "description"));
        set_string_params(commands, args, p);
    }
    for (json const* rule : written_rules(args)) rule_commands(commands, *rule, args);
}

}  // namespace

bool rpc_acl_create(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.acl.create";
    r.required = {{"args.id", ""}};
    r.stringify = false;
    r.checks = check_at::before_lookup;
    r.check = [](json const& args, json& errors) {
        qiv_check_args_and_validate_field_value_by_xml(errors, args, "id", "TYPE_STRING_31");
    };
    r.look_up = find_acl;
    r.present = "acl already created";
    r.single_as_is = true;
    r.build = [](json const& args, json const&, std::vector<std::string>& commands, json&) {
        // The new name goes as the value of the create, not into the path, because there is no
        // object of that name yet to address.
        attr_params p{text(args["user"], "edit_mode"), "", kLists};
        p.value2 = text(args, "id");
        commands.push_back(p.perform_operation(OBJ_CREATE));
    };
    return run_change(r, req, resp);
}

bool rpc_acl_rule_create(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.acl.rules.create";
    r.required = {{"args.id", ""}, {"args.rule_id", ""}};
    r.stringify = false;
    // An unknown list looks up as null just like an unused rule number, so this step alone does
    // not tell whether the list exists.
    r.look_up = find_acl_rule;
    r.present = "acl rule already created";
    // The rule and its action in one transaction: a refused create leaves
    // no rule behind and no action is sent for it.
    r.build = [](json const& args, json const&, std::vector<std::string>& commands, json&) {
        // The create is addressed to the table with the key as its value; the action is addressed
        // to the rule that the create has just made, so it must come second.
        attr_params create = family_path(acl_rules_family(), "", args, "");
        create.value2 = family_key(acl_rules_family(), args, text(args, "rule_id"));
        attr_params action = family_path(acl_rules_family(), "", args, text(args, "rule_id"));
        action.attribute = "action";
        action.value2 = "deny";
        commands = {create.perform_operation(OBJ_CREATE), action.perform_operation(ATTR_SET)};
    };
    // Static because the recipe holds only a pointer to it.
    static std::vector<refusal_rule> const refusals = {
        {"Maximum number of access list rules", "", "", "maximum acl rules created", ""}};
    r.refusals = &refusals;
    return run_change(r, req, resp);
}

bool rpc_acl_set_one(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.acl.set_one";
    r.required = {{"args.id", ""}};
    r.look_up = find_acl;
    r.absent = "acl not found";
    r.check = check_list;
    r.build = list_commands;
    r.read_back = rpc_acl_get_one;
    return run_change(r, req, resp);
}
