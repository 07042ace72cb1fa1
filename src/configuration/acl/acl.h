// Access lists: the lists ("access-lists", read as JSON) and the rules of
// every list (the fixed rule table "access-list-entries", read as records).
#pragma once

#include <cstdint>
#include <string>

#include "core/json.h"
#include "ipchub.h"
#include "qivconfig_acl.h"

struct family_desc;

// Reads the rule table of the datastore `mode`. True: `out` is an object with
// one member per list that has at least one rule, holding that list's rule
// objects in table order. False: the read failed and out["error"] holds the
// error object.
bool get_all_acl_entries(json& out, std::string const& mode);

// The decoding step of get_all_acl_entries: the reply to the rule table read.
bool decode_acl_entries(message_s const* reply, json& out);

// out becomes the access lists of `mode` in the byte order of their names,
// each {"id", "description", "rules"}. False when either read fails, with
// out["error"] the read's error object (null when no reply came).
bool get_all_acls(json& out, std::string const& mode);

// Lookups of list args.id: found becomes the list (find_acl), its rules
// (find_acl_rules) or its rule args.rule_id (find_acl_rule, the index in
// decimal); null when there is none. False with resp the read's error.
bool find_acl(json const& args, std::string const& mode, json& found, json& resp);
bool find_acl_rules(json const& args, std::string const& mode, json& found, json& resp);
bool find_acl_rule(json const& args, std::string const& mode, json& found, json& resp);

// obj[key] = the text of a MAC address or MAC wildcard field, group
// addresses included ("" for all zero and for a value that cannot be shown,
// which is logged).
void mac_to_json(json& obj, char const* key, void const* mac);

// obj[key] = the dotted text of an IPv4 address or mask field ("" when it
// cannot be shown, which is logged).
void ip_to_json(json& obj, char const* key, uint32_t address);

// The text of a port range field (low, high): "any", "", a port or "low-high".
std::string port_range_to_string(uint32_t const* pair);

void to_json(json& j, QIVconfig_acl_rule_action_t const& a);

// Handlers of the method table.
bool rpc_acl_get_all(json const& req, json& resp);
bool rpc_acl_get_one(json const& req, json& resp);
bool rpc_acl_rule_get_all(json const& req, json& resp);
bool rpc_acl_rule_get_one(json const& req, json& resp);
bool rpc_acl_max_count(json const& req, json& resp);

// Changes (acl-changes.cpp): a list is created empty, a rule with its action
// deny; set_one writes the description and any number of existing rules in
// one transaction and answers as get_one; the deletions keep what was
// deleted beside the error of a later element.
bool rpc_acl_create(json const& req, json& resp);
bool rpc_acl_rule_create(json const& req, json& resp);
bool rpc_acl_set_one(json const& req, json& resp);

// The lists and their rules as the engine deletes them.
family_desc const& acl_lists_family();
family_desc const& acl_rules_family();
