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

#include <functional>
#include <string>
#include <vector>

#include "core/json-reflection.h"
#include "core/json.h"
#include "core/refusal-rewrite.h"

// One limit the front-end is shown (never enforced here).
struct object_group_limit {
    char const* key;
    int value;
};

// How a set_one replaces one member list: the current elements are removed,
// the request's are created, in one transaction.
struct object_group_list_change {
    std::string arg;   // the request's array; also the current group's list in the served shape
    std::string list;  // the configuration list
    // Appends the validation errors of the request's elements (an array).
    std::function<void(json& errors, json const& elements)> check;
    // The element key of one element of the request; "": it has none and is
    // neither created nor removed.
    std::function<std::string(json const& element)> key;
    // The key of an element of the current group; null: `key`.
    std::function<std::string(json const& element)> current_key;
    // The keys to create, in order, from the request's elements; null: the
    // distinct keys in ascending byte order.
    std::function<std::vector<std::string>(json const& elements)> creations;
    // The list is removed with one command for the whole list, not element
    // by element (nor read before).
    bool remove_whole = false;
    // A last check of the request's elements once the commands are built
    // (false with its errors: nothing is sent); null: none.
    std::function<bool(json const& elements, json& errors)> last_check;
    // Not a list but a set-valued attribute of the group: each key is
    // cleared (ATTR_CLEAR_BF) or set (ATTR_SET_BF) as one of its values.
    std::string bit_field;
    // Members kept outside the group (lists of their own): the commands of
    // the request's elements against the current group, in place of the
    // removals and creations above; null: none.
    std::function<void(std::vector<std::string>& commands, json const& elements, json const& current,
                       std::string const& id)>
        commands;
};

// What a set_one of a type changes and says.
struct object_group_change {
    std::string not_found;                        // + id + " not found"
    std::vector<object_group_list_change> lists;  // in command order
    std::vector<refusal_rule> refusals;           // the device's refusals shown on a field
};

// A group type: its daemon member lists, its most groups, its member limits
// and its changes.
struct object_group_type {
    char const* type;
    std::vector<std::string> lists;
    int max_count;
    std::vector<object_group_limit> member_limits;
    object_group_change change;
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
// when a read fails or is not JSON (`error`: that read's error); for content
// filters the vendor and category reads must succeed as well.
bool get_object_groups(json& out, std::string const& mode, std::string const& type, json& error);

// `groups` with "vendors" filled in from the elements read from "cf-vendors"
// and "cf-categories" (ids split at whitespace; a category keeps its first
// word). Vendors in ascending order, categories in the order read.
json merge_vendors_to_object_groups(json const& groups, json const& vendors, json const& categories);

// The handlers; args.group_type names the type (get_one also serves as the
// read back of the changes, on {"args": {"user": {"edit_mode"},
// "group_type", "id"}} alone). The nine types are families of the engine
// (family-engine.h) built from the type table; get_all, get_one, create and
// delete_by_ids_list run on them, the changes on the change recipe.
bool rpc_object_groups_get_all_by_type(json const& req, json& resp);
bool rpc_object_groups_get_one_by_type(json const& req, json& resp);
bool rpc_object_groups_create_by_type(json const& req, json& resp);
bool rpc_object_groups_delete_by_type(json const& req, json& resp);
bool rpc_object_groups_max_count(json const& req, json& resp);

// Changes of one group of the type the method serves (args.group_type must
// name the same type): the description, then each list of the type's change
// in its order, replaced wholesale in one transaction; the reply is get_one's.
bool object_group_set_one(std::string const& type, json const& req, json& resp);

bool rpc_object_groups_domain_name_set_one(json const& req, json& resp);
bool rpc_object_groups_mac_set_one(json const& req, json& resp);
bool rpc_object_groups_network_set_one(json const& req, json& resp);
bool rpc_object_groups_address_port_set_one(json const& req, json& resp);
bool rpc_object_groups_url_set_one(json const& req, json& resp);
bool rpc_object_groups_service_set_one(json const& req, json& resp);
bool rpc_object_groups_ap_board_types_set_one(json const& req, json& resp);
bool rpc_object_groups_application_set_one(json const& req, json& resp);
bool rpc_object_groups_content_filter_set_one(json const& req, json& resp);

// The AP model names of the board-type tables, in their order; fetched
// again while empty.
std::vector<std::string> const& get_ap_board_type_names();
// The content-filter categories of "libcategories.so" and the applications
// of "libdpi_apps.so", in number order; filled once by their loaders, which
// return whether the list is filled.
std::vector<std::string>& category_names();
std::vector<std::string>& application_names();
bool init_categories();
bool init_apps();
// "data": the category names, the application names (each loader run first).
bool rpc_object_groups_content_filter_get_categories(json const& req, json& resp);
bool rpc_object_groups_applications_get_applications(json const& req, json& resp);
// "data": the AP model names (kept once they are not empty).
bool rpc_object_groups_ap_board_types_get_ap_models(json const& req, json& resp);

// Element rules of the changes.
object_group_change domain_name_change();
object_group_change mac_change();
object_group_change network_change();
object_group_change address_port_change();
object_group_change url_change();
object_group_change service_change();
object_group_change ap_model_change();
object_group_change application_change();
object_group_change content_filter_change();

// Keys of an address-port pair {"ip_addr", "port", "ip_version"}:
// "<address>:<port>" and "[<address>]:<port>", the texts as they are.
std::string pair_to_string_v4(json const& pair);
std::string pair_to_string_v6(json const& pair);
// An IPv4 or IPv6 address (of either version, whatever the pair says);
// otherwise one "pairs" error with `type` and `value`.
bool validate_pair_address(std::string const& address, json& errors, std::string const& value, std::string const& type);
// A port from 1 to 65535, read as a base-10 integer with leading blanks and
// a sign allowed; otherwise one "pairs" error with `type` and `value`.
bool validate_pair_port(std::string const& port, json& errors, std::string const& value, std::string const& type);
