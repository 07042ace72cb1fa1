/*
 * Reads the device's bridges into JSON and turns requests to create or change one into
 * configuration commands. The id "bridge N" is the key that joins the sources: get_all_bridges
 * reads the bridge list, then the bridge interfaces with their static addresses, and merges in the
 * DHCP addresses and enabled VRRP instances. Looking up a single bridge goes through that same
 * full read. The two change handlers fill a change_recipe and hand it to run_change; for set_one
 * the member commands are built first, and the sender appends the address commands so that both go
 * out in one transaction.
 */
#include "configuration/bridges/bridges.h"

#include <map>
#include <vector>

#include "core/checks.h"
#include "core/core.h"
#include "core/family-engine.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/number-text.h"
#include "core/object-family.h"
#include "core/records.h"
#include "core/refusal-rewrite.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "qivconfig_object_group.h"
#include "qivconfig_security_zone.h"
#include "qivinfo_ip_address.h"
#include "utils/conversions.h"
#include "utils/utils.h"

namespace {

std::string bridge_key(unsigned number) { return "bridge " + std::to_string(number); }

// "{mode}|<area>|<list>|#|OBJ_GET_BY_FILTER|<filter>".
std::string list_query(std::string const& mode, std::string const& area, std::string const& list,
                       std::string const& filter = "all") {
    attr_params p{mode, area, list};
    p.value2 = filter;
    return p.perform_operation(OBJ_GET_BY_FILTER);
}

// The reader of a list of names: the name field of every valid record.
template <typename T>
bool get_names(json& out, std::string const& query, size_t max_count) {
    // The names are gathered locally and moved to out whether or not the read succeeded, because
    // on failure this value is what answer_names passes to rpc_read_error.
    json names = json::array();
    bool ok = get_record_list<T>(query, max_count, names, [](T const& r) { return json(record_text(r.name)); });
    out = std::move(names);
    return ok;
}

// The handlers of the two name lists.
bool answer_names(json const& req, json& resp, std::function<bool(json&, std::string const&)> const& read) {
    // The mode is checked before it is used, since the get<std::string>() below throws on a value
    // that is not a string.
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    json names = json::array();
    if (!read(names, req["args"]["user"]["edit_mode"].get<std::string>())) return rpc_read_error(resp, names);
    return rpc_success(resp, names);
}

}  // namespace

// The bridge record counts from 0 while ids count from 1, so record number 0 becomes "bridge 1".
// The interface and VRRP records are turned into keys without this step; adding or dropping the +1
// in one place only would join a bridge with its neighbour's addresses. The no-VLAN marker becomes
// an empty text.
json bridges2json(QIVconfig_bridge_s const* r) {
    return json{
        {"id", bridge_key(r->number + 1)},
        {"enable", r->enable != 0},
        {"description", record_text(r->description)},
        {"vlan", r->vlan == QIVCONFIG_BRIDGE_NO_VLAN ? std::string() : std::to_string(r->vlan)},
        {"mac_address", nweb::utils::stringize_mac(r->mac)},
        {"security_zone", record_text(r->security_zone)},
        {"firewall_disable", r->firewall_disable != 0},
        {"mtu", uint32_t{r->mtu}},  // a copy: a packed field is never bound by reference
        {"unknown_unicast_forward", r->unknown_unicast_forward != 0},
        {"spanning_tree_enable", r->spanning_tree_enable != 0},
    };
}

// Address and length are joined into one prefix text, the same form in which a set_one request
// carries it. The unit is a number here, whereas a request must give it as text.
json static_addrs2json(QIVconfig_ip_iface_prefix_s const* r) {
    return json{
        {"unit", int32_t{r->unit}},
        {"prefix", nweb::utils::stringize_ip(r->address, "stringize prefix error") + "/" + std::to_string(r->length)},
        {"secondary", r->secondary != 0},
    };
}

// The number goes into the interface key unchanged, so 3 reads the addresses of "bridge 3". What
// the read leaves in out on failure is not cleared here; the caller has to replace it.
bool get_static_addrs(json& out, int const& number, std::string const& mode) {
    attr_params p{mode, "ip-interfaces", "ifaces", bridge_key(static_cast<unsigned>(number)), "static-addrs"};
    p.value2 = "all";
    return get_record_list<QIVconfig_ip_iface_prefix_s>(
        p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_IP_IFACE_PREFIXES_MAX, out,
        [](QIVconfig_ip_iface_prefix_s const& r) { return static_addrs2json(&r); });
}

// A failed address read does not fail the interface: it is logged and the interface counts as
// having no address, which makes its bridge show the address type "none" unless DHCP is on. The
// number is stored as text because add_ifaces_to_bridges appends it to "bridge " to form the key.
json ifaces2json(QIVconfig_ip_iface_s const* r, std::string const& mode) {
    int number = r->desc.number;
    json addrs = json::array();
    if (!get_static_addrs(addrs, number, mode)) {
        WEB_LOG_ERROR("error getting static addrs for interface");
        // Reset, because the failed read may have left something other than an array here, and
        // add_ifaces_to_bridges walks this value entry by entry.
        addrs = json::array();
    }
    return json{
        {"desc", {{"number", std::to_string(number)}}},
        {"static_addrs", std::move(addrs)},
        {"service_subscriber_control", record_text(r->bras_object_group_name)},
        {"mdns_reflector", r->mdns_reflector != 0},
        {"dhcp_enabled", r->dhcp_client_enable != 0},
    };
}

// Works in two passes: the first keeps copies of the bridge interfaces, the second runs one
// further address query for each of them. On failure out receives the read's error if there is one
// and otherwise stays as the caller set it.
bool get_all_ifaces(json& out, std::string const& mode) {
    // The bridge interfaces are kept and their addresses read once the
    // list's own reply is done with.
    std::vector<QIVconfig_ip_iface_s> records;
    json decoded = json::array();
    bool ok =
        get_record_list<QIVconfig_ip_iface_s>(list_query(mode, "ip-interfaces", "ifaces"), QIVCONFIG_IP_IFACES_MAX,
                                              decoded, [&records](QIVconfig_ip_iface_s const& r) {
                                                  // Interfaces of other types are dropped here. The
                                                  // result of interest is collected in records; the
                                                  // null returned to the reader carries nothing, and
                                                  // decoded is looked at only when the read fails.
                                                  if (r.desc.type == QIVCONFIG_IFACE_TYPE_BRIDGE) records.push_back(r);
                                                  return json();
                                              });
    if (!ok) {
        if (!decoded.is_array()) out = std::move(decoded);
        return false;
    }
    json ifaces = json::array();
    for (auto const& r : records) ifaces.push_back(ifaces2json(&r, mode));
    out = std::move(ifaces);
    return true;
}

// Builds an object from bridge key to address text, such as "bridge 3" to "<address>/24". The
// records are numbered like the ids, so nothing is added. A later record for the same bridge
// replaces the earlier one. On failure out is left untouched and no error is handed back, so the
// caller can only log it.
bool get_dhcp_address(json& out) {
    attr_params p{"", "ip-addresses"};
    p.value2 = "version ipv4 iface all";
    json addresses = json::object();
    json decoded;
    record_list_rule rule{sizeof(QIVinfo_ip_address_s), QIVINFO_IP_ADDRESSES_MAX};
    rule.min_count = 1;
    rule.valid_flag = false;
    bool ok = get_record_list<QIVinfo_ip_address_s>(
        p.perform_operation(OBJ_GET_BY_FILTER), rule, decoded,
        [&addresses](QIVinfo_ip_address_s const& r) {
            if (r.desc.type != QIVCONFIG_IFACE_TYPE_BRIDGE) return json();
            std::string text = nweb::utils::stringize_ip(r.address, "stringize prefix error");
            // A length of -1 means there is none to show; the address then stands without a slash.
            if (r.length != -1) text += "/" + std::to_string(r.length);
            addresses[bridge_key(r.desc.number)] = text;
            return json();
        },
        HUB_TARGET_OI);
    if (!ok) return false;
    out = std::move(addresses);
    return true;
}

// Groups the ids of the enabled instances by bridge, for example {"bridge 2": [5, 7]}. A bridge
// with no enabled instance has no key at all, so readers must test for the key first.
bool get_all_enabled_vrrps(json& out, std::string const& mode) {
    json vrrps = json::object();
    json decoded = json::array();
    bool ok = get_record_list<QIVconfig_vrrp_s>(list_query(mode, "ip-interfaces", "vrrps", "ip_all vrrp_id local"),
                                                QIVCONFIG_VRRPS_MAX, decoded, [&vrrps](QIVconfig_vrrp_s const& r) {
                                                    if (r.enable == 0) return json();
                                                    json& ids = vrrps[bridge_key(r.bridge)];
                                                    // Indexing a new key creates a null value, which is
                                                    // turned into an array before the first id is added.
                                                    if (!ids.is_array()) ids = json::array();
                                                    ids.push_back(int32_t{r.vrrp_id});
                                                    return json();
                                                });
    if (!ok) {
        if (!decoded.is_array()) out = std::move(decoded);
        return false;
    }
    out = std::move(vrrps);
    return true;
}

// Joins the bridges with their interfaces in two steps: the interfaces are first indexed by bridge
// key, then every bridge takes the entry of its own id or the defaults. The DHCP addresses and
// VRRP instances are secondary: when either read fails, the failure is logged and the list is
// still returned, with null DHCP addresses or with VRRP shown as off. An interface whose bridge is
// not in the list is dropped.
json add_ifaces_to_bridges(json& bridges, json& ifaces, std::string const& mode) {
    json vrrps = json::object();
    if (!get_all_enabled_vrrps(vrrps, mode)) {
        WEB_LOG_ERROR("error getting enabled vrrps");
        vrrps = json::object();
    }
    json dhcp = json::object();
    if (!get_dhcp_address(dhcp)) {
        WEB_LOG_ERROR("error getting dhcp addrs");
        dhcp = json::object();
    }

    std::map<std::string, json> by_bridge;
    for (auto const& iface : ifaces) {
        json primary = json::array();
        json secondary = json::array();
        for (auto addr : iface["static_addrs"]) {
            json& into = addr["secondary"].get<bool>() ? secondary : primary;
            // The id is the position within its own list, taken before the entry is added. With a
            // primary, a secondary and another primary address, the ids are "0", "0" and "1", so
            // an id is unique only together with its list.
            addr["id"] = std::to_string(into.size());
            into.push_back(std::move(addr));
        }
        by_bridge["bridge " + iface["desc"]["number"].get<std::string>()] = json{
            {"static_addrs", {{"primary", std::move(primary)}, {"secondary", std::move(secondary)}}},
            {"service_subscriber_control", iface["service_subscriber_control"]},
            {"mdns_reflector", iface["mdns_reflector"]},
            {"dhcp_enabled", iface["dhcp_enabled"]},
        };
    }

    // A bridge that no interface names shows no address and the defaults.
    json const no_iface = {
        {"static_addrs", {{"primary", json::array()}, {"secondary", json::array()}}},
        {"service_subscriber_control", ""},
        {"mdns_reflector", false},
        {"dhcp_enabled", false},
    };
    json result = json::array();
    for (auto bridge : bridges) {
        std::string key = bridge["id"].get<std::string>();
        auto found = by_bridge.find(key);
        json const& iface = found != by_bridge.end() ? found->second : no_iface;
        bridge["service_subscriber_control"] = iface["service_subscriber_control"];
        bridge["mdns_reflector"] = iface["mdns_reflector"];
        bridge["static_addrs"] = iface["static_addrs"];
        json const& addrs = iface["static_addrs"];
        // DHCP takes precedence: a bridge with the client on shows "dhcp" even when static
        // addresses are configured. A single secondary address is enough for "static".
        std::string type = iface["dhcp_enabled"].get<bool>()                          ? "dhcp"
                           : !addrs["primary"].empty() || !addrs["secondary"].empty() ? "static"
                                                                                      : "none";
        bridge["type_of_addr"] = type;
        // The two empty values differ: null means DHCP is on but no address is known, an empty
        // text means DHCP is not in use.
        if (type == "dhcp")
            bridge["dhcp_addr"] = dhcp.contains(key) ? dhcp[key] : json();
        else
            bridge["dhcp_addr"] = "";
        bridge["vrrp_enable"] = vrrps.contains(key) && !vrrps[key].empty();
        result.push_back(std::move(bridge));
    }
    return result;
}

// The bridges and their interfaces are both required, so a failure of either read fails the whole
// call. In that case out gets the error object if the failing read left one, and otherwise keeps
// the caller's value.
bool get_all_bridges(json& out, std::string const& mode) {
    json bridges = json::array();
    if (!get_record_list<QIVconfig_bridge_s>(list_query(mode, "", "bridges"), QIVCONFIG_BRIDGES_MAX, bridges,
                                             [](QIVconfig_bridge_s const& r) { return bridges2json(&r); })) {
        if (!bridges.is_array()) out = std::move(bridges);
        return false;
    }
    json ifaces = json::array();
    if (!get_all_ifaces(ifaces, mode)) {
        if (!ifaces.is_array()) out = std::move(ifaces);
        return false;
    }
    out = add_ifaces_to_bridges(bridges, ifaces, mode);
    return true;
}

// On success the reader's value is a plain boolean, so an object found after a failure can only be
// an error. Without one, a 500 error is made up here, which gives the caller something to answer
// with in both cases. enabled is written only on success.
bool read_jumbo_frames(std::string const& mode, bool& enabled, json& error) {
    attr_params p{mode, "system"};
    json record;
    bool ok = get_record_single<QIVconfig_system_s>(
        p.perform_operation(OBJ_GET), record, [](QIVconfig_system_s const& r) { return json(r.jumbo_frames != 0); });
    if (!ok) {
        error = record.is_object() ? record : rpc_error_response(500, "no answer from the device");
        return false;
    }
    enabled = record.get<bool>();
    return true;
}

// For callers that need a yes or no and cannot report an error: a failed read is logged and counts
// as off. In validate_bridge this leads to the narrower MTU rule.
bool is_jumbo_frames_enabled(std::string const& mode) {
    bool enabled = false;
    json error;
    if (!read_jumbo_frames(mode, enabled, error)) {
        WEB_LOG_ERROR("failed to get jumbo frames status");
        return false;
    }
    return enabled;
}

bool get_security_zones(json& out, std::string const& mode) {
    return get_names<QIVconfig_security_zone_s>(out, list_query(mode, "security", "zones"),
                                                QIVCONFIG_SECURITY_ZONES_MAX);
}

bool get_aplications_object_groups(json& out, std::string const& mode) {
    return get_names<QIVconfig_object_group_application_s>(out, list_query(mode, "object-group", "applications"),
                                                           QIVCONFIG_OBJECT_GROUP_APPLICATIONS_MAX);
}

namespace {

std::vector<family_member> bridge_members();

}  // namespace

// The bridge family as the configuration-family engine serves it: the list,
// its whole reader, its member table and its deletion. get_one, create and
// set_one are the family's own (get_one confirms the bridge with a second
// read, create names the bridge by its number, set_one turns the VRRP
// instances off and on around the address change).
family_desc const& bridge_family() {
    // Built on the first call and kept for the life of the program, so the references returned to
    // callers stay valid. The handlers below take their "not found" and "already created" messages
    // from here too, which keeps one wording for the family.
    static family_desc const f = [] {
        family_desc d;
        d.members = bridge_members();
        d.prefix = "configuration.bridges";
        d.area = "";
        d.list = "bridges";
        d.max_count = kBridgesMaxCount;
        d.read = get_all_bridges;
        d.not_found = "bridge not found";
        d.already_created = "bridge already created";
        d.deletion = delete_with::object_list;
        return d;
    }();
    return f;
}

namespace {

// The bridge `id` as the list shows it (null when there is none); false
// with resp holding the read's error.
bool look_up_bridge(std::string const& id, std::string const& mode, json& found, json& resp) {
    // Returns true also when no bridge matches: success means only that the list was read. found
    // is not cleared here, so the caller must pass in a null value to be able to tell a missing
    // bridge from a present one.
    json bridges;
    if (!get_all_bridges(bridges, mode)) return rpc_read_error(resp, bridges);
    for (auto const& bridge : bridges)
        if (bridge["id"] == id) found = bridge;
    return true;
}

}  // namespace

bool rpc_bridge_get_one(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    std::string id = req["args"]["id"].get<std::string>();
    std::string mode = req["args"]["user"]["edit_mode"].get<std::string>();
    json bridge;
    if (!look_up_bridge(id, mode, bridge, resp)) return false;
    // The bridge answered is the one from the first read; the second read only confirms that the
    // id exists. Either check failing gives the same "not found" answer.
    if (!is_profile_exists(id, mode, [](json& out, char const* m) { return get_all_bridges(out, m); }) ||
        bridge.is_null())
        return rpc_generic_error(resp, bridge_family().not_found);
    return rpc_success(resp, bridge);
}

bool rpc_bridge_security_zones_get_all(json const& req, json& resp) {
    return answer_names(req, resp, get_security_zones);
}

bool rpc_bridge_applications_object_group_get_all(json const& req, json& resp) {
    return answer_names(req, resp, get_aplications_object_groups);
}

// Unlike is_jumbo_frames_enabled, this handler does not turn a failed read into "off": the caller
// gets the error instead.
bool rpc_bridge_is_jumbo_frames_enabled(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    bool enabled = false;
    json error;
    if (!read_jumbo_frames(req["args"]["user"]["edit_mode"].get<std::string>(), enabled, error)) {
        WEB_LOG_ERROR("failed to get jumbo frames status");
        return rpc_read_error(resp, error);
    }
    return rpc_success(resp, {{"is_jumbo_frames_enabled", enabled}});
}

// ---------------------------------------------------------------- changes

namespace {

constexpr int kClusterUnits = 5;  // a change clears the static addresses of units 0 to 4

// The device's refusals a set_one shows on a field.
std::vector<refusal_rule> const& bridge_refusals() {
    static std::vector<refusal_rule> const rules = {
        {"check 'mac-address': mac address is broadcast", "mac_address", "TYPE_MAC_ADDR_BROADCAST", "", ""},
        {"check 'mac-address': mac address is multicast", "mac_address", "TYPE_MAC_ADDR_MULTICAST", "", ""},
        {"also used in another bridge", "vlan", "TYPE_VLAN_ALREADY_USED", "", ""},
    };
    return rules;
}

// Gives an empty text when obj is not an object, the member is missing or it is not a string.
// Callers can thus compare request values without checking the shape first, but cannot tell a
// missing member from an empty one.
std::string text_member(json const& obj, char const* name) {
    return obj.is_object() && obj.contains(name) && obj[name].is_string() ? obj[name].get<std::string>()
                                                                          : std::string();
}

// A member of the bridge's interface, "ip-interfaces|ifaces|<id>|#|...|<attribute>".
member_commands on_iface(std::string attribute, bool reset_unless_true) {
    return [attribute, reset_unless_true](std::vector<std::string>& commands, json const& obj, attr_params path) {
        attr_params iface{"", "ip-interfaces", "ifaces", path.object_id};
        iface.name = path.name;
        iface.attribute = attribute;
        iface.value2 = text_member(obj, path.name.c_str());
        if (!reset_unless_true) return set_string_params(commands, obj, iface);
        // For such a switch only "true" is sent as a value; "false", an empty text and a missing
        // member alike become a reset to the default.
        if (iface.value2 != "true") iface.value2.clear();
        commands.push_back(iface.perform_operation(iface.value2.empty() ? ATTR_DEFAULT : ATTR_SET));
    };
}

// What a set_one sends, in command order (the checks are validate_bridge's);
// the audit of a change whose read back fails reads the same table. The
// address type goes out in the send step, around the VRRP instances.
std::vector<family_member> bridge_members() {
    std::vector<family_member> m = {hex("description", nullptr)};
    for (char const* name :
         {"enable", "vlan", "mtu", "mac_address", "spanning_tree_enable", "unknown_unicast_forward", "security_zone"})
        m.push_back(plain(name, nullptr));
    m.push_back(plain("firewall_disable", nullptr, "firewall_disable"));  // the attribute keeps its underscore
    m.push_back(custom("service_subscriber_control", nullptr, on_iface("bras-object-group-name", false)));
    m.push_back(custom("mdns_reflector", nullptr, on_iface("mdns-reflector", true)));
    m.push_back(custom("type_of_addr", nullptr, nullptr));
    return m;
}

// The number of a bridge id "bridge N" (1 to 250); false with the message of
// the first rule it breaks.
bool bridge_number(std::string const& id, int& number, std::string& message) {
    static std::string const prefix = "bridge ";
    if (id.size() < prefix.size()) {
        message = "Number out of range";
        return false;
    }
    if (id.size() == prefix.size()) {
        message = "No number provided";
        return false;
    }
    if (id.compare(0, prefix.size(), prefix) != 0) {
        message = number_text_message(number_text::not_a_number);
        return false;
    }
    number_text read = parse_int_text(id.substr(prefix.size()), number, true);
    if (read != number_text::ok) {
        message = number_text_message(read);
        return false;
    }
    if (number < 1 || number > kBridgesMaxCount) {
        message = "Incorrect bridge number";
        return false;
    }
    return true;
}

// An entry of static_addrs must be an object whose members are texts.
bool static_addrs_shape_ok(json const& args, json& errors) {
    json const& addrs = args["static_addrs"];
    for (char const* list : {"primary", "secondary"}) {
        if (!addrs.contains(list) || !addrs[list].is_array()) continue;
        for (auto const& entry : addrs[list]) {
            bool ok = entry.is_object();
            if (ok)
                for (auto const& member : entry) ok = ok && member.is_string();
            if (!ok) {
                errors.push_back(validation_error(
                    "static_addrs", json{{"msg", std::string("an entry of ") + list + " must be an object of texts"},
                                         {"type", "TYPE_BRIDGE_STATIC_ADDRS"}}));
                return false;
            }
        }
    }
    return true;
}

// Collects errors from all the field checks instead of stopping at the first. The static addresses
// come last and are checked only for the type "static", the only type for which
// add_address_commands sends them.
void validate_bridge(json& errors, json const& args) {
    web_validate_texts(
        errors, args,
        {"description", "enable", "firewall_disable", "spanning_tree_enable", "unknown_unicast_forward", "vlan", "mtu",
         "mac_address", "security_zone", "service_subscriber_control", "mdns_reflector", "type_of_addr"});
    validate_description(errors, args);
    web_validate_bool(errors, args, {"enable", "firewall_disable", "spanning_tree_enable", "unknown_unicast_forward"});
    web_validate_string_nullable(errors, args, "vlan", "TYPE_VLAN_ID");
    if (args.contains("mtu") && args["mtu"].is_string()) {
        // The jumbo-frames switch of the candidate, read only when it decides.
        bool jumbo = text_member(args, "enable") == "false" || is_jumbo_frames_enabled("CA");
        web_validate_string(errors, args, "mtu", jumbo ? "TYPE_MTU_JUMBO" : "TYPE_MTU_552_1500");
    }
    web_validate_string_nullable(errors, args, "mac_address", "TYPE_MAC_ADDR");
    web_validate_string_nullable(errors, args, "security_zone", "TYPE_ZONE_NAME_NO_ALL");
    web_validate_string_nullable(errors, args, "service_subscriber_control", "TYPE_RESTRICTED_NAME_NO_ANY");
    web_check_value_in(errors, args, "type_of_addr", {"dhcp", "static", "none"});
    if (!args.contains("static_addrs") || !args["static_addrs"].is_object() ||
        text_member(args, "type_of_addr") != "static")
        return;
    // The entry checks below run only once each entry is known to be an object of texts.
    if (!static_addrs_shape_ok(args, errors)) return;
    json const& addrs = args["static_addrs"];
    if (addrs.contains("primary") && addrs["primary"].is_array())
        for (auto const& entry : addrs["primary"]) check_bridge_static_addr(errors, entry, false);
    // A secondary entry with an empty prefix is skipped here, just as add_static_addrs_commands
    // skips it when building the commands. Primary entries are checked even when their prefix is
    // empty.
    if (addrs.contains("secondary") && addrs["secondary"].is_array())
        for (auto const& entry : addrs["secondary"])
            if (!text_member(entry, "prefix").empty()) check_bridge_static_addr(errors, entry, true);
}

}  // namespace

// Lists the ids of the enabled instances of one bridge, [] when it has none. number is the N of
// the id "bridge N", compared directly with the record's bridge field. The ids stay numbers, which
// add_address_commands relies on when it turns them into text.
bool get_enabled_vrrps_by_bridge_number(json& out, int const& number, std::string const& mode) {
    json ids = json::array();
    json decoded = json::array();
    bool ok = get_record_list<QIVconfig_vrrp_s>(list_query(mode, "ip-interfaces", "vrrps", "ip_all vrrp_id local"),
                                                QIVCONFIG_VRRPS_MAX, decoded, [&](QIVconfig_vrrp_s const& r) {
                                                    if (r.enable != 0 && r.bridge == number)
                                                        ids.push_back(int32_t{r.vrrp_id});
                                                    return json();
                                                });
    if (!ok) {
        if (!decoded.is_array()) out = std::move(decoded);
        return false;
    }
    out = std::move(ids);
    return true;
}

// Checks one address entry; secondary tells which list it came from, and the entry's own flag is
// checked against it. Unit "0" is accepted directly, and any other unit must pass the cluster unit
// rule. A missing unit is an error only when there is a prefix, because an entry without one
// produces no command.
void check_bridge_static_addr(json& errors, json const& entry, bool secondary) {
    qiv_check_value_in_bridge_static_addr(errors, entry, "secondary", get_bool_variants(), secondary);
    web_validate_string_bridge_static_addr(errors, entry, "prefix", "TYPE_IP4_PREFIX_ROUTE", secondary);
    if (!entry.contains("unit")) {
        // An address is sent with its unit: one without cannot be placed.
        if (!text_member(entry, "prefix").empty()) errors.push_back(validation_error("unit", "argument not found"));
    } else if (text_member(entry, "unit") != "0") {
        web_validate_string_bridge_static_addr(errors, entry, "unit", "TYPE_HA_CLUSTER_UNIT_ID", secondary);
    }
}

namespace {

// The commands creating the entries of static_addrs[list] ("primary" or
// "secondary") with a prefix under base: "u<unit> <prefix>", its secondary flag.
void add_static_addrs_commands(std::vector<std::string>& commands, json const& args, std::string const& list,
                               attr_params& base) {
    json const& addrs = args["static_addrs"];
    if (!addrs.contains(list) || !addrs[list].is_array()) return;
    for (auto const& entry : addrs[list]) {
        std::string prefix = text_member(entry, "prefix");
        if (prefix.empty()) continue;
        std::string address = "u" + text_member(entry, "unit") + " " + prefix;
        // Each address takes two commands, and the order matters: the first creates the entry, the
        // second sets a flag on the entry just created. Both start from a fresh copy of base, so
        // fields set for one command do not leak into the next.
        attr_params create = base;
        create.attribute = address;
        commands.push_back(create.perform_operation(OBJ_CREATE));
        attr_params flag = base;
        flag.included_obj_id = address;
        flag.attribute = "secondary";
        flag.value2 = text_member(entry, "secondary");
        commands.push_back(flag.perform_operation(ATTR_SET));
    }
}

// The key has the form "ipv4 <vrrp id> bridge <N>". Since id already holds "bridge N", instance 5
// of bridge 2 gives "ipv4 5 bridge 2".
std::string make_vrrp_enable_command(std::string const& vrrp_id, std::string const& id, std::string const& value) {
    attr_params p{"", "ip-interfaces", "vrrps", "ipv4 " + vrrp_id + " " + id};
    p.attribute = "enable";
    p.value2 = value;
    return p.perform_operation(ATTR_SET);
}

// The address change of a set_one: the enabled VRRP instances (`vrrps`) go
// off, the static addresses of every cluster unit are cleared, then the
// request's addresses are created and the instances go on again (static),
// or the DHCP client is switched on (dhcp) or reset.
void add_address_commands(std::vector<std::string>& commands, json const& args, json const& vrrps) {
    std::string const id = text_member(args, "id");
    // dump() gives the bare digits because the ids are numbers; an id held as a string would come
    // out with quotes and spoil the key.
    for (auto const& v : vrrps) commands.push_back(make_vrrp_enable_command(v.dump(), id, "false"));
    attr_params addrs{"", "ip-interfaces", "ifaces", id, "static-addrs"};
    for (int unit = 0; unit < kClusterUnits; ++unit) {
        attr_params clear = addrs;
        clear.value2 = "version ipv4 unit " + std::to_string(unit);
        commands.push_back(clear.perform_operation(OBJ_DEFAULT_BY_FILTER));
    }
    std::string const type = text_member(args, "type_of_addr");
    if (type == "static" && args.contains("static_addrs") && args["static_addrs"].is_object()) {
        add_static_addrs_commands(commands, args, "primary", addrs);
        add_static_addrs_commands(commands, args, "secondary", addrs);
        for (auto const& v : vrrps) commands.push_back(make_vrrp_enable_command(v.dump(), id, "true"));
    }
    if (type != "static") {
        attr_params dhcp{"", "ip-interfaces", "ifaces", id, "dhcp-client"};
        dhcp.attribute = "enable";
        // Here "dhcp" sets the client to true, while other types leave the value empty and so
        // reset the client to its default.
        dhcp.value2 = type == "dhcp" ? "true" : "";
        commands.push_back(dhcp.perform_operation(dhcp.value2.empty() ? ATTR_DEFAULT : ATTR_SET));
    }
}

// The member commands, then the address change around the bridge's VRRP
// instances as they are enabled now, in one transaction.
bool send_bridge_change(json const& args, json const&, std::vector<std::string> const& members, json& resp) {
    // The id names an existing bridge, so it is "bridge N".
    int number = 0;
    std::string unused;
    bridge_number(text_member(args, "id"), number, unused);
    json vrrps;
    // The instances must be read before anything is sent, since the transaction itself turns them
    // off and these ids are the only record of which ones to turn on again. If the read fails, the
    // change is abandoned with nothing sent.
    if (!get_enabled_vrrps_by_bridge_number(vrrps, number, text_member(args["user"], "edit_mode")))
        return rpc_read_error(resp, vrrps);
    std::vector<std::string> commands = members;
    add_address_commands(commands, args, vrrps);
    return send_change(stringize_transaction(commands), bridge_refusals(), resp);
}

}  // namespace

// The three steps share the local id: check fills it from the parsed number, look_up searches for
// it and build creates it. That is why the checks are set to run before the lookup; in the other
// order the search would use an empty id. The steps hold id by reference, so the recipe must not
// outlive this call.
bool rpc_bridge_create(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.bridges.create";
    r.required = {{"args.id", ""}};
    r.stringify = false;
    r.checks = check_at::before_lookup;
    std::string id;  // "bridge N", N as the device writes it
    r.check = [&id](json const& args, json& errors) {
        int number = 0;
        std::string message;
        if (bridge_number(text_member(args, "id"), number, message))
            id = bridge_key(static_cast<unsigned>(number));
        else
            errors.push_back(validation_error("id", json{{"msg", message}, {"type", "TYPE_BRIDGE"}}));
    };
    r.look_up = [&id](json const&, std::string const& mode, json& found, json& resp) {
        return look_up_bridge(id, mode, found, resp);
    };
    r.present = bridge_family().already_created;
    r.build = [&id](json const&, json const&, std::vector<std::string>& commands, json&) {
        attr_params p{"", "", "bridges"};
        // The object id stays empty and the new name goes into attribute: the bridge is created as
        // an entry of the list.
        p.attribute = id;
        commands.push_back(p.perform_operation(OBJ_CREATE));
    };
    return run_change(r, req, resp);
}

// The lookup supplies the "not found" answer and also gives send_bridge_change its guarantee that
// the id is well formed, so that function does not check the number again. build adds only the
// commands of the member table; the address and VRRP commands are joined to them in the send step.
bool rpc_bridge_set_one(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.bridges.set_one";
    r.required = {{"args.id", ""}};
    r.look_up = [](json const& args, std::string const& mode, json& found, json& resp) {
        return look_up_bridge(text_member(args, "id"), mode, found, resp);
    };
    r.absent = bridge_family().not_found;
    r.check = [](json const& args, json& errors) { validate_bridge(errors, args); };
    r.build = [](json const& args, json const&, std::vector<std::string>& commands, json&) {
        family_member_commands(bridge_family(), args, attr_params{"", "", "bridges", text_member(args, "id")},
                               commands);
    };
    r.send = send_bridge_change;
    r.read_back = rpc_bridge_get_one;
    r.audit = [](json const& q, json const& before) {
        audit_unread_change(bridge_family().members, q["args"], before);
    };
    return run_change(r, req, resp);
}
