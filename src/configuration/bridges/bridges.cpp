#include "configuration/bridges/bridges.h"

#include <map>
#include <vector>

#include "core/checks.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "qivconfig_object_group.h"
#include "qivconfig_security_zone.h"
#include "qivinfo_ip_address.h"
#include "utils/conversions.h"

namespace {

std::string bridge_key(unsigned number) { return "bridge " + std::to_string(number); }

// An address of a record as text; a failed conversion is logged and gives "".
std::string address_text(network_ip_address_s const& address) {
    char buf[NETWORK_IP_ADDRESS_STR_LEN];
    if (!stringize_ip(&address, buf, sizeof buf)) {
        WEB_LOG_ERROR("stringize prefix error");
        return std::string();
    }
    return buf;
}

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
    json names = json::array();
    bool ok = get_record_list<T>(query, max_count, names, [](T const& r) { return json(record_text(r.name)); });
    out = std::move(names);
    return ok;
}

// The handlers of the two name lists.
bool answer_names(json const& req, json& resp, std::function<bool(json&, std::string const&)> const& read) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    json names = json::array();
    if (!read(names, req["args"]["user"]["edit_mode"].get<std::string>())) return rpc_read_error(resp, names);
    return rpc_success(resp, names);
}

}  // namespace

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

json static_addrs2json(QIVconfig_ip_iface_prefix_s const* r) {
    return json{
        {"unit", int32_t{r->unit}},
        {"prefix", address_text(r->address) + "/" + std::to_string(r->length)},
        {"secondary", r->secondary != 0},
    };
}

bool get_static_addrs(json& out, int const& number, std::string const& mode) {
    attr_params p{mode, "ip-interfaces", "ifaces", bridge_key(static_cast<unsigned>(number)), "static-addrs"};
    p.value2 = "all";
    return get_record_list<QIVconfig_ip_iface_prefix_s>(
        p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_IP_IFACE_PREFIXES_MAX, out,
        [](QIVconfig_ip_iface_prefix_s const& r) { return static_addrs2json(&r); });
}

json ifaces2json(QIVconfig_ip_iface_s const* r, std::string const& mode) {
    int number = r->desc.number;
    json addrs = json::array();
    if (!get_static_addrs(addrs, number, mode)) {
        WEB_LOG_ERROR("error getting static addrs for interface");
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

bool get_all_ifaces(json& out, std::string const& mode) {
    // The bridge interfaces are kept and their addresses read once the
    // list's own reply is done with.
    std::vector<QIVconfig_ip_iface_s> records;
    json decoded = json::array();
    bool ok =
        get_record_list<QIVconfig_ip_iface_s>(list_query(mode, "ip-interfaces", "ifaces"), QIVCONFIG_IP_IFACES_MAX,
                                              decoded, [&records](QIVconfig_ip_iface_s const& r) {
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
            std::string text = address_text(r.address);
            if (r.length != -1) text += "/" + std::to_string(r.length);
            addresses[bridge_key(r.desc.number)] = text;
            return json();
        },
        HUB_TARGET_OI);
    if (!ok) return false;
    out = std::move(addresses);
    return true;
}

bool get_all_enabled_vrrps(json& out, std::string const& mode) {
    json vrrps = json::object();
    json decoded = json::array();
    bool ok = get_record_list<QIVconfig_vrrp_s>(list_query(mode, "ip-interfaces", "vrrps", "ip_all vrrp_id local"),
                                                QIVCONFIG_VRRPS_MAX, decoded, [&vrrps](QIVconfig_vrrp_s const& r) {
                                                    if (r.enable == 0) return json();
                                                    json& ids = vrrps[bridge_key(r.bridge)];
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
        std::string type = iface["dhcp_enabled"].get<bool>()                          ? "dhcp"
                           : !addrs["primary"].empty() || !addrs["secondary"].empty() ? "static"
                                                                                      : "none";
        bridge["type_of_addr"] = type;
        if (type == "dhcp")
            bridge["dhcp_addr"] = dhcp.contains(key) ? dhcp[key] : json();
        else
            bridge["dhcp_addr"] = "";
        bridge["vrrp_enable"] = vrrps.contains(key) && !vrrps[key].empty();
        result.push_back(std::move(bridge));
    }
    return result;
}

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

bool rpc_bridges_get_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    json bridges = json::array();
    if (!get_all_bridges(bridges, req["args"]["user"]["edit_mode"].get<std::string>()))
        return rpc_read_error(resp, bridges);
    return rpc_success(resp, bridges);
}

bool rpc_bridge_get_one(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    std::string id = req["args"]["id"].get<std::string>();
    std::string mode = req["args"]["user"]["edit_mode"].get<std::string>();
    json bridges = json::array();
    if (!get_all_bridges(bridges, mode)) return rpc_read_error(resp, bridges);
    if (!is_profile_exists(id, mode, [](json& out, char const* m) { return get_all_bridges(out, m); }))
        return rpc_generic_error(resp, "bridge not found");
    for (auto const& bridge : bridges)
        if (bridge["id"] == id) return rpc_success(resp, bridge);
    return rpc_generic_error(resp, "bridge not found");
}

bool rpc_bridge_max_count(json const&, json& resp) { return rpc_success(resp, {{"max_count", kBridgesMaxCount}}); }

bool rpc_bridge_security_zones_get_all(json const& req, json& resp) {
    return answer_names(req, resp, get_security_zones);
}

bool rpc_bridge_applications_object_group_get_all(json const& req, json& resp) {
    return answer_names(req, resp, get_aplications_object_groups);
}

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
