// Object groups: named sets of network objects under the configuration area
// "object-group", one list per group type. The groups are read as JSON
// ("@JSON" reads) and served in one shape:
//   {"id", "description", <one array per member list of the type>}
// with the member lists under their JSON keys (the daemon's list names with
// "-" turned into "_"), and for content-filter groups "vendors": one object
// per vendor, {<vendor>: [<category>, ...]}, built from the lists
// "cf-vendors" ("<group> <vendor>") and "cf-categories"
// ("<group> <vendor> <category>").
//
// The group type is a component of every command and query: handlers accept
// only the types of the table.
#pragma once

#include <string>
#include <vector>

#include "core/json-reflection.h"
#include "core/json.h"

// One limit the front-end is shown (never enforced here).
struct object_group_limit {
    char const* key;
    int value;
};

// A group type: its daemon member lists, its most groups and its member limits.
struct object_group_type {
    char const* type;
    std::vector<std::string> lists;
    int max_count;
    std::vector<object_group_limit> member_limits;
};

// The nine types, in the order their names are listed to a client.
std::vector<object_group_type> const& object_group_types();
// The type named `type`, or null.
object_group_type const* find_object_group_type(std::string const& type);

// The read of every group of `type` in datastore `mode`:
// "@JSON|<mode>|object-group|<type>|#|OBJ_GET|all" with the type's member
// lists, the field "description" and object_group_element_to_json.
attr_params object_group_read_params(std::string const& mode, std::string const& type);

// One member text of daemon list `list` in its served form: "pairs" an
// {"ip_addr", "port", "ip_version"} object, "addresses" {"mac", "wildcard"},
// "ipranges" and "prefixes" through unit_address_to_json, any other the text.
json object_group_element_to_json(std::string const& list, std::string const& element);

// A network member "<unit word> <address part>" ("u1 10.0.0.1-10.0.0.9",
// "0 192.168.1.0/24"); kind "range" or "prefix". "unit" is the unit word
// without one leading "u"/"U", as a number when it is one. A range gives
// "range_start"/"range_end" (split at the first "-") or "range"; a prefix
// "ip_addr"/"prefix" (split at the first "/") or "prefix". No word, or
// nothing after it: {}.
json unit_address_to_json(std::string const& kind, std::string const& element);

// Every group of `type` in the served shape, in ascending id order. False
// when a read fails or its answer is not JSON; for content filters the
// vendor and category reads must succeed as well.
bool get_object_groups(json& out, std::string const& mode, std::string const& type);

// `groups` with "vendors" filled in from the elements read from "cf-vendors"
// and "cf-categories" (ids split at whitespace; a category keeps its first
// word). Vendors in ascending order, categories in the order read.
json merge_vendors_to_object_groups(json const& groups, json const& vendors, json const& categories);

// The handlers; args.group_type names the type (get_one also serves the
// existence test of the changes, on {"args": {"user": {"edit_mode"},
// "group_type", "id"}} alone).
bool rpc_object_groups_get_all_by_type(json const& req, json& resp);
bool rpc_object_groups_get_one_by_type(json const& req, json& resp);
bool rpc_object_groups_create_by_type(json const& req, json& resp);
bool rpc_object_groups_delete_by_type(json const& req, json& resp);
bool rpc_object_groups_max_count(json const& req, json& resp);
