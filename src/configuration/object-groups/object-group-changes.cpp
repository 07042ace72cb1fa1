// Changes of object groups: one set_one for every type on the change recipe
// (core/change.h), and the element rules of the types whose lists are
// replaced element by element.
//
// A set_one replaces a list wholesale: the current elements are removed and
// the request's created, in one transaction on the candidate configuration,
// so an element that stays is removed and created again. Old and new
// elements are never compared.
#include <algorithm>
#include <set>

#include "configuration/object-groups/object-groups.h"
#include "core/change.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/number-text.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "network_ip.h"

namespace {

char const kArea[] = "object-group";

// A member that is not of the JSON type its check reads.
void wrong_type(json& errors, std::string const& name, json const& value, bool object) {
    errors.push_back(
        validation_error(name, json{{"msg", object ? "must be an object" : "must be a string"},
                                    {"type", object ? "TYPE_OBJECT" : "TYPE_STRING"},
                                    {"value", value.dump(-1, ' ', false, json::error_handler_t::replace)}}));
}

// obj[member] as text: "" when absent; false (with an error named `name`)
// when it is an object or an array.
bool member_text(json const& obj, char const* member, std::string& out, json& errors, std::string const& name) {
    out.clear();
    if (!obj.contains(member)) return true;
    json const& value = obj[member];
    if (value.is_string()) {
        out = value.get<std::string>();
        return true;
    }
    wrong_type(errors, name, value, false);
    return false;
}

// obj[member] when it is a text, else "".
std::string text_or_empty(json const& obj, char const* member) {
    if (!obj.is_object() || !obj.contains(member) || !obj[member].is_string()) return std::string();
    return obj[member].get<std::string>();
}

// Sets "value" of the errors appended since `from`.
void set_value_since(json& errors, size_t from, std::string const& value) {
    for (size_t i = from; i < errors.size(); ++i)
        if (errors[i]["desc"].is_object()) errors[i]["desc"]["value"] = value;
}

// The distinct non-empty keys of the elements, in ascending byte order.
std::vector<std::string> sorted_keys(json const& elements, std::function<std::string(json const&)> const& key) {
    std::set<std::string> keys;
    for (auto const& e : elements) {
        std::string k = key(e);
        if (!k.empty()) keys.insert(std::move(k));
    }
    return {keys.begin(), keys.end()};
}

// ------------------------------------------------------------------ domain names

void check_domains(json& errors, json const& elements) {
    for (auto const& e : elements) {
        if (!e.is_string()) {
            wrong_type(errors, "domain", e, false);
            continue;
        }
        qiv_check_args_and_validate_field_value_by_xml(errors, json{{"domain", e}}, "domain", "TYPE_HOSTNAME_LONG");
    }
}

std::string text_key(json const& element) { return element.is_string() ? element.get<std::string>() : ""; }

// ------------------------------------------------------------------ MAC addresses

void check_macs(json& errors, json const& elements) {
    for (auto const& e : elements) {
        if (!e.is_object()) {
            wrong_type(errors, "addresses", e, true);
            continue;
        }
        std::string mac;
        std::string wildcard;
        bool texts = member_text(e, "mac", mac, errors, "mac");
        texts = member_text(e, "wildcard", wildcard, errors, "wildcard") && texts;
        if (!texts) continue;
        json const obj = {{"mac", mac}, {"wildcard", wildcard}};
        web_validate_string(errors, obj, "mac", "TYPE_MAC_ADDR");
        web_validate_string(errors, obj, "wildcard", "TYPE_MAC_ADDR");
    }
}

std::string mac_key(json const& element) {
    std::string mac = text_or_empty(element, "mac");
    std::string wildcard = text_or_empty(element, "wildcard");
    return mac.empty() || wildcard.empty() ? std::string() : mac + " " + wildcard;
}

// ------------------------------------------------------------------ networks

void check_prefixes(json& errors, json const& elements) {
    for (auto const& e : elements) {
        if (!e.is_object()) {
            wrong_type(errors, "prefixes", e, true);
            continue;
        }
        std::string address;
        std::string length;
        bool texts = member_text(e, "ip_addr", address, errors, "ip_addr");
        texts = member_text(e, "prefix", length, errors, "prefix") && texts;
        if (!texts) continue;
        std::string const shown = length.empty() ? address : address + "/" + length;
        std::string const candidate = address + "/" + length;
        std::string type;
        size_t const before = errors.size();
        if (!get_type_name_for_prefix(candidate, type, errors, "ip_addr")) {
            set_value_since(errors, before, shown);
            continue;
        }
        json const obj = {{"ip_addr", candidate}};
        if (qiv_check_args_and_validate_field_value_by_xml(errors, obj, "ip_addr", type))
            web_validate_subnet(errors, obj, "ip_addr");
    }
}

void check_ipranges(json& errors, json const& elements) {
    for (auto const& e : elements) {
        if (!e.is_object()) continue;  // no member of its own: nothing to check, no key
        std::string start;
        std::string end;
        std::string single;
        bool texts = member_text(e, "range_start", start, errors, "range_start");
        texts = member_text(e, "range_end", end, errors, "range_end") && texts;
        texts = member_text(e, "range", single, errors, "range") && texts;
        if (!texts) continue;
        if (!start.empty() || !end.empty()) {
            std::string const shown = start + "-" + end;
            std::string type;
            size_t const before = errors.size();
            if (!get_type_name_for_addr(start, type, errors, "range_start")) {
                set_value_since(errors, before, shown);
                continue;
            }
            if (!parse_address_range(shown, errors, "range")) continue;
            qiv_check_args_and_validate_field_value_by_xml(errors, json{{"range", shown}}, "range", type);
        } else if (!single.empty()) {
            size_t const before = errors.size();
            web_validate_ip_addr(errors, json{{"range", single}}, "range");
            set_value_since(errors, before, single);
        }
    }
}

// "<address>/<length>" or "<first>-<last>" or "<address>"; "" when the
// element has no key.
std::string prefix_text(json const& element) {
    std::string address = text_or_empty(element, "ip_addr");
    std::string length = text_or_empty(element, "prefix");
    return address.empty() || length.empty() ? std::string() : address + "/" + length;
}

std::string range_text(json const& element) {
    std::string start = text_or_empty(element, "range_start");
    std::string end = text_or_empty(element, "range_end");
    if (!start.empty() && !end.empty()) return start + "-" + end;
    return text_or_empty(element, "range");
}

// New elements belong to unit 0; a current element is named by its own unit.
std::string unit_key(json const& element, std::string const& text, bool current) {
    if (text.empty()) return text;
    std::string unit = "0";
    if (current && element.contains("unit")) {
        json const& u = element["unit"];
        unit = u.is_string() ? u.get<std::string>() : u.dump();
    }
    return "u" + unit + " " + text;
}

// ------------------------------------------------------------------ address-port pairs

bool complete_pair(json const& pair) {
    return pair.is_object() && pair.contains("ip_addr") && pair.contains("port") && pair.contains("ip_version");
}

// "v4", "v6", or "" for any other version.
std::string pair_version(json const& pair) {
    std::string version = text_or_empty(pair, "ip_version");
    return version == "v4" || version == "v6" ? version : std::string();
}

void check_pairs(json& errors, json const& elements) {
    std::set<std::string> v4;
    std::set<std::string> v6;
    for (auto const& pair : elements) {
        if (!complete_pair(pair)) continue;
        std::string const version = pair_version(pair);
        if (version.empty()) {
            errors.push_back(validation_error("pairs", "not valid ip protocol version"));
            continue;
        }
        std::string address;
        std::string port;
        bool texts = member_text(pair, "ip_addr", address, errors, "pairs");
        texts = member_text(pair, "port", port, errors, "pairs") && texts;
        if (!texts) continue;
        bool const is_v4 = version == "v4";
        std::string const value = is_v4 ? pair_to_string_v4(pair) : pair_to_string_v6(pair);
        bool ok =
            validate_pair_address(address, errors, value, is_v4 ? "WEB_TYPE_INVALID_IP" : "WEB_TYPE_INVALID_IP_V6");
        ok =
            validate_pair_port(port, errors, value, is_v4 ? "WEB_TYPE_INVALID_PORT" : "WEB_TYPE_INVALID_PORT_V6") && ok;
        if (ok) (is_v4 ? v4 : v6).insert(value);
    }
    qiv_validate_array_values_by_xml(errors, json(std::vector<std::string>(v4.begin(), v4.end())), "pairs",
                                     "TYPE_IP_PORT");
    qiv_validate_array_values_by_xml(errors, json(std::vector<std::string>(v6.begin(), v6.end())), "pairs",
                                     "TYPE_IPV6_ADDRESS_PORT");
}

// The key of a request's pair: only "v4" and "v6" pairs with texts have one.
std::string pair_key(json const& pair) {
    if (!complete_pair(pair) || !pair["ip_addr"].is_string() || !pair["port"].is_string()) return std::string();
    std::string const version = pair_version(pair);
    if (version.empty()) return version;
    return version == "v4" ? pair_to_string_v4(pair) : pair_to_string_v6(pair);
}

// A current pair: any version but "v4" is bracketed.
std::string current_pair_key(json const& pair) {
    if (!complete_pair(pair)) return std::string();
    return text_or_empty(pair, "ip_version") == "v4" ? pair_to_string_v4(pair) : pair_to_string_v6(pair);
}

// Every IPv4 pair before the IPv6 ones, each family in ascending byte order.
std::vector<std::string> pair_creations(json const& elements) {
    std::set<std::string> v4;
    std::set<std::string> v6;
    for (auto const& pair : elements) {
        std::string k = pair_key(pair);
        if (!k.empty()) (pair_version(pair) == "v4" ? v4 : v6).insert(std::move(k));
    }
    std::vector<std::string> out(v4.begin(), v4.end());
    out.insert(out.end(), v6.begin(), v6.end());
    return out;
}

// ------------------------------------------------------------------ URLs and services

// The text elements of a list; each other one is an error named `name`.
json text_elements(json& errors, json const& elements, std::string const& name) {
    json texts = json::array();
    for (auto const& e : elements) {
        if (e.is_string())
            texts.push_back(e);
        else
            wrong_type(errors, name, e, false);
    }
    return texts;
}

// Such elements are stored as their JSON text.
std::string json_text_of(std::string const& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string json_text_key(json const& element) { return element.is_string() ? json_text_of(element) : ""; }

// The distinct text elements in ascending byte order.
std::set<std::string> distinct_texts(json const& elements) {
    std::set<std::string> values;
    for (auto const& e : elements)
        if (e.is_string()) values.insert(e.get<std::string>());
    return values;
}

// The distinct values in ascending byte order, each as its JSON text.
std::vector<std::string> json_text_creations(json const& elements) {
    std::vector<std::string> keys;
    for (auto const& v : distinct_texts(elements)) keys.push_back(json_text_of(v));
    return keys;
}

object_group_list_change whole_list(std::string const& name, std::function<void(json&, json const&)> check) {
    object_group_list_change l;
    l.arg = name;
    l.list = name;
    l.check = std::move(check);
    l.key = json_text_key;
    l.creations = json_text_creations;
    l.remove_whole = true;
    return l;
}

void check_regexps(json& errors, json const& elements) {
    qiv_validate_array_values_by_xml(errors, text_elements(errors, elements, "regexps"), "regexps", "TYPE_REGEXP");
}

void check_urls(json& errors, json const& elements) {
    qiv_validate_array_values_by_xml(errors, text_elements(errors, elements, "urls"), "urls", "TYPE_URL_STRING");
}

// A pattern that the catalogue takes but PCRE cannot compile: the first one
// in byte order is the one error.
bool compile_regexps(json const& elements, json& errors) {
    for (auto const& pattern : distinct_texts(elements)) {
        json refused = json::array();
        if (!validate_regex(pattern, refused)) {
            errors = refused;
            return false;
        }
    }
    return true;
}

// Only the first port list that fails is reported.
void check_portranges(json& errors, json const& elements) {
    for (auto const& e : text_elements(errors, elements, "portranges")) {
        if (validate_port_range_string(e.get<std::string>())) continue;
        errors.push_back(validation_error("portranges", json{{"msg", "RANGE"}, {"type", "TYPE_PORT_RANGE_MANY"}}));
        return;
    }
}

// ------------------------------------------------------------------ AP models

// Each element one of `names`, checked as field `field`.
void check_names(json& errors, json const& elements, char const* field, std::vector<std::string> const& names) {
    for (auto const& e : elements) {
        if (!e.is_string()) {
            wrong_type(errors, field, e, false);
            continue;
        }
        web_check_value_in(errors, json{{field, e}}, field, names);
    }
}

void check_ap_models(json& errors, json const& elements) {
    check_names(errors, elements, "ap_model", get_ap_board_type_names());
}

void check_apps(json& errors, json const& elements) {
    init_apps();
    check_names(errors, elements, "app", application_names());
}

// ------------------------------------------------------------------ content-filter vendors

// The categories a vendor's value names: an array's elements, a text, or an
// object's values; false (with an error) when one of them is not a text.
bool vendor_categories(json const& value, std::vector<std::string>& out, json& errors) {
    out.clear();
    if (value.is_string()) {
        out.push_back(value.get<std::string>());
        return true;
    }
    bool texts = true;
    for (auto const& c : value) {
        if (c.is_string()) {
            out.push_back(c.get<std::string>());
        } else {
            wrong_type(errors, "category", c, false);
            texts = false;
        }
    }
    return texts;
}

void check_vendors(json& errors, json const& elements) {
    std::vector<std::string> categories;
    for (auto const& e : elements) {
        if (!e.is_object()) {
            wrong_type(errors, "vendors", e, true);
            continue;
        }
        for (auto const& [vendor, value] : e.items()) {
            qiv_check_args_and_validate_field_value_by_xml(errors, json{{"vendor", vendor}}, "vendor",
                                                           "TYPE_OBJECT_GROUP_CF_VENDOR");
            if (!vendor_categories(value, categories, errors)) continue;
            init_categories();
            for (auto const& c : categories)
                web_check_value_in(errors, json{{"category", c}}, "category", category_names());
        }
    }
}

// Every current vendor removed (its categories go with it), then every
// requested vendor created, then their categories.
void vendor_commands(std::vector<std::string>& commands, json const& elements, json const& current,
                     std::string const& id) {
    std::string const current_id =
        current.contains("id") && current["id"].is_string() ? current["id"].get<std::string>() : id;
    if (current.contains("vendors") && current["vendors"].is_array())
        for (auto const& v : current["vendors"])
            if (v.is_object())
                for (auto const& member : v.items()) {
                    attr_params remove{"", kArea, "cf-vendors", current_id + " " + member.key()};
                    commands.push_back(remove.perform_operation(OBJ_DEFAULT));
                }
    for (auto const& e : elements)
        for (auto const& member : e.items()) {
            attr_params create{"", kArea, "cf-vendors"};
            create.value2 = id + " " + member.key();
            commands.push_back(create.perform_operation(OBJ_CREATE));
        }
    json unused = json::array();
    std::vector<std::string> categories;
    for (auto const& e : elements)
        for (auto const& [vendor, value] : e.items()) {
            vendor_categories(value, categories, unused);
            for (auto const& c : categories) {
                attr_params create{"", kArea, "cf-categories"};
                create.value2 = id + " " + vendor + " " + c;
                commands.push_back(create.perform_operation(OBJ_CREATE));
            }
        }
}

// Every element in request order, repeats included.
std::vector<std::string> in_request_order(json const& elements) {
    std::vector<std::string> keys;
    for (auto const& e : elements)
        if (e.is_string()) keys.push_back(e.get<std::string>());
    return keys;
}

}  // namespace

// ------------------------------------------------------------------ element rules

object_group_change content_filter_change() {
    object_group_list_change l;
    l.arg = "vendors";
    l.check = check_vendors;
    l.key = text_key;
    l.commands = vendor_commands;
    return {"object group content filter ", {l}, {}};
}

object_group_change application_change() {
    object_group_list_change l;
    l.arg = "apps";
    l.list = "apps";
    l.check = check_apps;
    l.key = text_key;
    l.creations = in_request_order;
    return {"object group application ", {l}, {}};
}

object_group_change ap_model_change() {
    object_group_list_change l;
    l.arg = "ap_board_types";
    l.check = check_ap_models;
    l.key = text_key;
    l.creations = in_request_order;
    l.bit_field = "ap-board-types";
    return {"object group ap models ", {l}, {}};
}

object_group_change url_change() {
    object_group_change change{"object group url ", {}, {}};
    change.lists.push_back(whole_list("regexps", check_regexps));
    change.lists.back().last_check = compile_regexps;
    change.lists.push_back(whole_list("urls", check_urls));
    return change;
}

object_group_change service_change() {
    return {"object group service ", {whole_list("portranges", check_portranges)}, {}};
}

object_group_change domain_name_change() {
    return {"object group domain name ",
            {{"entries", "entries", check_domains, text_key, nullptr, nullptr, false, nullptr, "", nullptr}},
            {}};
}

object_group_change mac_change() {
    return {"object group mac ",
            {{"addresses", "addresses", check_macs, mac_key, nullptr, nullptr, false, nullptr, "", nullptr}},
            {}};
}

object_group_change network_change() {
    return {"object group network ",
            {{"prefixes", "prefixes", check_prefixes, [](json const& e) { return unit_key(e, prefix_text(e), false); },
              [](json const& e) { return unit_key(e, prefix_text(e), true); }, nullptr, false, nullptr, "", nullptr},
             {"ipranges", "ipranges", check_ipranges, [](json const& e) { return unit_key(e, range_text(e), false); },
              [](json const& e) { return unit_key(e, range_text(e), true); }, nullptr, false, nullptr, "", nullptr}},
            // The device refuses an element that overlaps another one of the
            // group; the element it names is shown on its field.
            {{"it intersects with",
              "ip_addr",
              "WEB_TYPE_ADDR_INTERSECTS_WITH",
              "",
              {{"range", "create address-range\\s+([^,]+)"}, {"ip_addr", "create prefix\\s+([^,]+)"}}}}};
}

object_group_change address_port_change() {
    return {"object group address port ",
            {{"pairs", "pairs", check_pairs, pair_key, current_pair_key, pair_creations, false, nullptr, "", nullptr}},
            {}};
}

std::string pair_to_string_v4(json const& pair) {
    return text_or_empty(pair, "ip_addr") + ":" + text_or_empty(pair, "port");
}

std::string pair_to_string_v6(json const& pair) {
    return "[" + text_or_empty(pair, "ip_addr") + "]:" + text_or_empty(pair, "port");
}

bool validate_pair_address(std::string const& address, json& errors, std::string const& value,
                           std::string const& type) {
    network_ip_address_s parsed;
    network_ip_address_init(&parsed);
    if (network_ip_parse_address(address.c_str(), &parsed) == 0 &&
        (parsed.version == NETWORK_IP_VERSION_4 || parsed.version == NETWORK_IP_VERSION_6))
        return true;
    errors.push_back(
        validation_error("pairs", json{{"msg", "invalid format of address"}, {"type", type}, {"value", value}}));
    return false;
}

bool validate_pair_port(std::string const& port, json& errors, std::string const& value, std::string const& type) {
    char const* msg = nullptr;
    int number = 0;
    if (port.empty()) {
        msg = "port cannot be empty";
    } else {
        number_text const read = parse_int_text(port, number, true);
        if (read == number_text::not_a_number)
            msg = "port must be a numeric value";
        else if (read == number_text::out_of_range || number < 1 || number > 65535)
            msg = "port must be in range 1-65535";
    }
    if (msg == nullptr) return true;
    errors.push_back(validation_error("pairs", json{{"msg", msg}, {"type", type}, {"value", value}}));
    return false;
}

// ------------------------------------------------------------------ the frame

namespace {

// The command that removes or creates one element of a list (one value of
// a bit field).
std::string element_command(object_group_list_change const& l, attr_params p, std::string const& key, bool create) {
    if (!l.bit_field.empty()) {
        p.attribute = l.bit_field;
        p.value2 = key;
        return p.perform_operation(create ? ATTR_SET_BF : ATTR_CLEAR_BF);
    }
    p.included_obj = l.list;
    (create ? p.value2 : p.included_obj_id) = key;
    return p.perform_operation(create ? OBJ_CREATE : OBJ_DEFAULT);
}

// The commands that replace one list of the group: the elements of the group
// as it is (`current`) removed, the request's created. False with `errors`
// when the list's last check refuses the request's elements.
bool list_commands(object_group_list_change const& l, json const& elements, json const& current,
                   attr_params const& path, std::vector<std::string>& commands, json& errors) {
    if (l.commands) {
        l.commands(commands, elements, current, path.object_id);
        return true;
    }
    auto const& current_key = l.current_key ? l.current_key : l.key;
    if (l.remove_whole) {
        attr_params remove = path;
        remove.included_obj = l.list;
        commands.push_back(remove.perform_operation(OBJ_DEFAULT));
    } else if (current.contains(l.arg) && current[l.arg].is_array()) {
        for (auto const& e : current[l.arg]) {
            std::string const key = current_key(e);
            if (!key.empty()) commands.push_back(element_command(l, path, key, false));
        }
    }
    if (l.last_check && !l.last_check(elements, errors)) return false;
    for (auto const& key : l.creations ? l.creations(elements) : sorted_keys(elements, l.key))
        commands.push_back(element_command(l, path, key, true));
    return true;
}

// The group of `type` whose id is `id` (null: none); false with resp the read's error.
bool find_object_group(json& found, std::string const& mode, std::string const& type, json const& id, json& resp) {
    json list = json::array();
    json error;
    if (!get_object_groups(list, mode, type, error)) return rpc_read_error(resp, error);
    auto const it = std::find_if(list.begin(), list.end(), [&id](json const& group) {
        return group.is_object() && group.contains("id") && group["id"] == id;
    });
    found = it != list.end() ? *it : json();
    return true;
}

// The lists of the change that the request gives (arrays).
bool given(json const& args, object_group_list_change const& l) {
    return args.contains(l.arg) && args[l.arg].is_array();
}

}  // namespace

bool object_group_set_one(std::string const& type, json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.group_type", ""}, {"args.id", ""}, {"args.user.edit_mode", ""}}))
        return false;
    // Existence, the current state and the reply all concern the method's
    // own type; a request naming another one is refused before anything is
    // read or sent, its edit mode too.
    std::string const sent_type = req["args"]["group_type"].get<std::string>();
    if (sent_type != type) {
        resp = web_generate_validation_error_message("group type of this method is '" + type + "'",
                                                     "WEB_TYPE_INVALID_GROUP_TYPE", "group_type", sent_type);
        return false;
    }
    object_group_change const& change = find_object_group_type(type)->change;
    change_recipe r;
    r.method = "configuration.object_groups." + type + ".set_one";
    r.check = [&change](json const& args, json& errors) {
        if (web_validate_text(errors, args, "description")) validate_description(errors, args);
        for (auto const& l : change.lists)
            if (given(args, l)) l.check(errors, args[l.arg]);
    };
    // The group as it is: the current elements, the old values of the audit.
    r.look_up = [&type](json const& args, std::string const& mode, json& found, json& out) {
        return find_object_group(found, mode, type, args["id"], out);
    };
    r.absent = change.not_found + req["args"]["id"].get<std::string>() + " not found";
    r.build = [&change, &type](json const& args, json const& current, std::vector<std::string>& commands,
                               json& errors) {
        attr_params const path{"", kArea, type, args["id"].get<std::string>()};
        set_hex_string_params(commands, args, {"description"}, path);
        for (auto const& l : change.lists)
            if (given(args, l) && !list_commands(l, args[l.arg], current, path, commands, errors)) return;
    };
    r.refusals = &change.refusals;
    r.read_back = rpc_object_groups_get_one_by_type;
    // The change stands: audited with the description and lists it sent.
    r.audit = [&change](json const& q, json const& before) {
        json const& args = q["args"];
        json after = before;
        if (args.contains("description")) after["description"] = args["description"];
        for (auto const& l : change.lists)
            if (given(args, l)) after[l.arg] = args[l.arg];
        audit_object_change(args, before, after);
    };
    return run_change(r, req, resp);
}

bool rpc_object_groups_domain_name_set_one(json const& req, json& resp) {
    return object_group_set_one("domain-names", req, resp);
}

bool rpc_object_groups_mac_set_one(json const& req, json& resp) { return object_group_set_one("macs", req, resp); }

bool rpc_object_groups_network_set_one(json const& req, json& resp) {
    return object_group_set_one("networks", req, resp);
}

bool rpc_object_groups_address_port_set_one(json const& req, json& resp) {
    return object_group_set_one("address-ports", req, resp);
}

bool rpc_object_groups_url_set_one(json const& req, json& resp) { return object_group_set_one("urls", req, resp); }

bool rpc_object_groups_service_set_one(json const& req, json& resp) {
    return object_group_set_one("services", req, resp);
}

bool rpc_object_groups_content_filter_set_one(json const& req, json& resp) {
    return object_group_set_one("content-filters", req, resp);
}

bool rpc_object_groups_application_set_one(json const& req, json& resp) {
    return object_group_set_one("applications", req, resp);
}

bool rpc_object_groups_ap_board_types_set_one(json const& req, json& resp) {
    return object_group_set_one("ap-board-types", req, resp);
}
