/*
 * Reads access lists and their rules from the datastore a request names and answers the read
 * requests for them. The lists arrive as JSON, the rules as one table of packed records covering
 * all lists; the records are decoded, grouped by list name and then joined to their lists. The
 * lookups build on these two reads and keep nothing between calls. They return false only when a
 * read failed, with the error already in the reply, and report something that does not exist as a
 * null result, which the request handlers turn into a not-found error.
 */
#include "configuration/acl/acl.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "network_ip.h"
#include "utils/conversions.h"
#include "utils/value-tables.h"

namespace {

using nweb::utils::decimal_unless_unset;
using nweb::utils::value_text;

constexpr int kMaxCount = static_cast<int>(QIVCONFIG_ACL_ENTRIES_MAX);

// "0" for protocol 0, else "0x" and the number in lower-case hexadecimal.
std::string protocol_text(int32_t protocol) {
    if (protocol == 0) return "0";
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%" PRIx32, static_cast<uint32_t>(protocol));
    return buf;
}

json address_pair(char const* key, void const* address, void const* wildcard) {
    json pair = json::object();
    mac_to_json(pair, key, address);
    mac_to_json(pair, "wildcard", wildcard);
    return pair;
}

json address_pair(uint32_t address, uint32_t wildcard) {
    json pair = json::object();
    ip_to_json(pair, "ip", address);
    ip_to_json(pair, "wildcard", wildcard);
    return pair;
}

// The action is cast to its enum type because that type selects the to_json below, which writes
// "permit" or "deny" instead of a number.
json rule2json(acl_entry_record const& r) {
    json rule = {
        {"index", static_cast<int32_t>(r.index)},  // a copy: packed fields are not aligned
        {"enable", r.enable != 0},
        {"action", static_cast<QIVconfig_acl_rule_action_t>(r.action)},
        {"vid", decimal_unless_unset(r.vid, QIVCONFIG_ACL_VID_UNSET)},
        {"cos", decimal_unless_unset(r.cos, QIVCONFIG_ACL_COS_UNSET)},
        {"dscp", decimal_unless_unset(r.dscp, QIVCONFIG_ACL_DSCP_UNSET)},
        {"ipp", decimal_unless_unset(r.ipp, QIVCONFIG_ACL_IPP_UNSET)},
        {"protocol", protocol_text(r.protocol)},
        {"source_mac", address_pair("mac", r.source_mac, r.source_mac_wildcard)},
        {"destination_mac", address_pair("mac", r.destination_mac, r.destination_mac_wildcard)},
        {"source_ip", address_pair(r.source_ip, r.source_wildcard)},
        {"destination_ip", address_pair(r.destination_ip, r.destination_wildcard)},
        {"source_port_range", port_range_to_string(r.source_port_range)},
        {"destination_port_range", port_range_to_string(r.destination_port_range)},
    };
    return rule;
}

// The rule of `rules` whose index, written in decimal, is rule_id, or null.
json rule_of(json const& rules, std::string const& rule_id) {
    // The index is compared as text, so rule 10 is found by "10" but not by "010"; rules that are
    // not an array, as for a list with none, give null.
    if (rules.is_array())
        for (auto const& rule : rules)
            if (std::to_string(rule["index"].get<int32_t>()) == rule_id) return rule;
    return json();
}

}  // namespace

void to_json(json& j, QIVconfig_acl_rule_action_t const& a) {
    static value_text<QIVconfig_acl_rule_action_t> const kActions[] = {
        {QIVCONFIG_ACL_RULE_ACTION_PERMIT, "permit"},
        {QIVCONFIG_ACL_RULE_ACTION_DENY, "deny"},
        {QIVCONFIG_ACL_RULE_ACTION_NONE, ""},
    };
    j = nweb::utils::text_of_value(kActions, a);
}

void mac_to_json(json& obj, char const* key, void const* mac) {
    // A condition's address or mask may be a group address (a multicast
    // destination, a mask such as ff:ff:ff:00:00:00): it is shown as it is,
    // so that a rule sent back keeps it. All zero is no condition.
    char buf[NETWORK_MAC_ADDRESS_STR_LEN] = {};
    auto const* m = static_cast<network_mac_address_s const*>(mac);
    // An all-zero field skips the conversion and leaves the zeroed buffer, hence "". After a
    // failed conversion the buffer is emptied again, since it may hold part of a text.
    if (!network_mac_address_is_null(m) && network_mac_address_stringize(m, buf, sizeof buf) == -1) {
        WEB_LOG_ERROR("stringize mac error");
        buf[0] = '\0';
    }
    obj[key] = std::string(buf);
}

void ip_to_json(json& obj, char const* key, uint32_t address) {
    char buf[NETWORK_IP_ADDRESS_STR_LEN] = {};
    if (QIVconfig_dot_decimal_stringize(address, buf, sizeof buf) != 0) {
        WEB_LOG_ERROR("stringize ip error");
        buf[0] = '\0';
    }
    obj[key] = std::string(buf);
}

std::string port_range_to_string(uint32_t const* pair) {
    // The pair sits unaligned in its record: read it byte-wise.
    int32_t low = 0;
    int32_t high = 0;
    std::memcpy(&low, pair, sizeof low);
    std::memcpy(&high, reinterpret_cast<unsigned char const*>(pair) + sizeof low, sizeof high);
    auto const any = static_cast<int32_t>(QIVCONFIG_ACL_PORT_ANY);
    if (low == any && high == any) return "any";
    // A zero end counts as not given: (0, 0) is "", (0, 80) and (80, 0) are both "80", (80, 80) is
    // "80" and (80, 90) is "80-90".
    if (low == 0) return high == 0 ? std::string() : std::to_string(high);
    if (high != 0 && high != low) return std::to_string(low) + "-" + std::to_string(high);
    return std::to_string(low);
}

bool decode_acl_entries(message_s const* reply, json& out) {
    json entries = json::object();
    json error;
    bool ok = decode_record_table(reply, QIVCONFIG_ACL_ENTRIES_HEAD, sizeof(acl_entry_record),
                                  QIVCONFIG_ACL_ENTRIES_MAX, error, [&entries](unsigned char const* record) {
                                      auto const& r = *reinterpret_cast<acl_entry_record const*>(record);
                                      // The first rule of a list creates its member as null and
                                      // push_back makes that an array; lists without rules
                                      // therefore have no member in the result.
                                      entries[record_text(r.acl_name)].push_back(rule2json(r));
                                  });
    if (!ok) {
        out = json{{"error", error}};
        return false;
    }
    // Moved only after the whole table was decoded, so out never holds just some of the rules.
    out = std::move(entries);
    return true;
}

bool get_all_acl_entries(json& out, std::string const& mode) {
    attr_params p{mode, "access-list-entries"};
    bool ok = hubrpc2_query_cfg(p.perform_operation(OBJ_GET).c_str(),
                                [&out](message_s* reply) { return decode_acl_entries(reply, out); });
    // When no reply came the decoder has not run and out has no error yet; an error the decoder
    // did leave is kept. For this to work, out must come in without an "error" member.
    if (!ok && !out.contains("error")) out = json{{"error", rpc_error_invalid_header_len()}};
    return ok;
}

bool get_all_acls(json& out, std::string const& mode) {
    attr_params p{json_reflection(mode), "access-lists"};
    p.parser.plain_fields = {"description"};
    json error, entries = json::object();
    if (!get_all_json(out, p, OBJ_GET, error) || !get_all_acl_entries(entries, mode)) {
        // The entries hold an error only when their own read failed.
        out = entries.contains("error") ? std::move(entries) : json{{"error", error}};
        return false;
    }
    for (auto& list : out) {
        // List names are unique: each list takes its rules out of the table's.
        json rules = json::array();
        if (list.contains("id") && list["id"].is_string()) {
            auto it = entries.find(list["id"].get<std::string>());
            // A list that has no member in the rule table keeps the empty array, so "rules" is
            // always present.
            if (it != entries.end()) rules = std::move(*it);
        }
        list["rules"] = std::move(rules);
    }
    return true;
}

bool find_acl(json const& args, std::string const& mode, json& found, json& resp) {
    json lists;
    if (!get_all_acls(lists, mode)) return rpc_read_error(resp, lists["error"]);
    found = json();
    // The first match is moved out and the null test stops later ones from replacing it. args.id
    // must exist, because indexing a const json neither adds nor reports a missing member.
    for (auto& list : lists)
        if (found.is_null() && list.value("id", std::string()) == args["id"]) found = std::move(list);
    return true;
}

bool find_acl_rules(json const& args, std::string const& mode, json& found, json& resp) {
    json entries;
    if (!get_all_acl_entries(entries, mode)) return rpc_read_error(resp, entries["error"]);
    // Only the rule table is read, so a list that exists but has no rules gives null just as an
    // unknown name does.
    auto it = entries.find(args["id"].get<std::string>());
    found = it == entries.end() ? json() : std::move(*it);
    return true;
}

bool find_acl_rule(json const& args, std::string const& mode, json& found, json& resp) {
    json rules;
    if (!find_acl_rules(args, mode, rules, resp)) return false;
    found = rule_of(rules, args["rule_id"]);
    return true;
}

bool rpc_acl_get_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    json lists;
    if (!get_all_acls(lists, req["args"]["user"]["edit_mode"])) return rpc_read_error(resp, lists["error"]);
    return rpc_success(resp, lists);
}

bool rpc_acl_get_one(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}, {"args.id", ""}})) return false;
    json list;
    // A false lookup has already put the read's error into resp, so it is only passed on; null
    // means the read worked and the name is unknown.
    if (!find_acl(req["args"], req["args"]["user"]["edit_mode"], list, resp)) return false;
    return list.is_null() ? rpc_generic_error(resp, "acl not found") : rpc_success(resp, list);
}

bool rpc_acl_rule_get_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}, {"args.id", ""}})) return false;
    json rules;
    if (!find_acl_rules(req["args"], req["args"]["user"]["edit_mode"], rules, resp)) return false;
    return rules.is_null() ? rpc_generic_error(resp, "acl not found") : rpc_success(resp, rules);
}

bool rpc_acl_rule_get_one(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}, {"args.id", ""}, {"args.rule_id", ""}})) return false;
    json const& args = req["args"];
    json rules;
    if (!find_acl_rules(args, args["user"]["edit_mode"], rules, resp)) return false;
    if (rules.is_null()) return rpc_generic_error(resp, "acl not found");
    json const rule = rule_of(rules, args["rule_id"]);
    return rule.is_null() ? rpc_generic_error(resp, "acl rule not found") : rpc_success(resp, rule);
}

bool rpc_acl_max_count(json const&, json& resp) {
    // Both figures are the capacity of the rule table, the same limit decode_acl_entries passes to
    // its reader.
    return rpc_success(resp, {{"acl_max_count", kMaxCount}, {"acl_rules_max_count", kMaxCount}});
}
