#include "configuration/bridges/advanced/dhcp/dhcp.h"

#include <cstdint>
#include <cstdio>

#include "core/command-guard.h"
#include "core/core.h"
#include "core/family-engine.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "network_ip.h"
#include "utils/conversions.h"
#include "utils/value-tables.h"

namespace {

// Built when the library is loaded.
std::vector<std::string> const kIgnoreOptionNames = {
    "classful_static_route", "classless_static_route", "router",          "dns_nameserver",
    "domain_name",           "netbios_nameserver",     "vendor_specific", "tftp_server",
};

// The client's timers and the relay's attributes, in the order they are sent.
std::vector<std::string> const& client_timers() {
    static std::vector<std::string> const names = {"reboot", "retry", "timeout"};
    return names;
}

std::vector<std::string> const& relay_attributes() {
    static std::vector<std::string> const names = {"circuit_id", "remote_id", "relay_action", "helper_addr_gateway_ip"};
    return names;
}

// The ignore flag of an option in the interface record.
uint8_t ignore_flag(QIVconfig_ip_iface_s const& r, std::string const& option) {
    if (option == "classful_static_route") return r.dhcp_ignore_classful_static_route;
    if (option == "classless_static_route") return r.dhcp_ignore_classless_static_route;
    if (option == "router") return r.dhcp_ignore_router;
    if (option == "dns_nameserver") return r.dhcp_ignore_dns_nameserver;
    if (option == "domain_name") return r.dhcp_ignore_domain_name;
    if (option == "netbios_nameserver") return r.dhcp_ignore_netbios_nameserver;
    if (option == "vendor_specific") return r.dhcp_ignore_vendor_specific;
    if (option == "tftp_server") return r.dhcp_ignore_tftp_server;
    return 0;
}

// Days, hours and minutes of a lease time in seconds; the seconds are dropped.
std::string lease_time_text(int32_t seconds) {
    char buf[20];
    std::snprintf(buf, sizeof buf, "%03d:%02d:%02d", seconds / 86400, (seconds % 86400) / 3600, (seconds % 3600) / 60);
    return buf;
}

json dhcp_client2json(QIVconfig_ip_iface_s const& r) {
    json ignored = json::array();
    for (auto const& option : kIgnoreOptionNames)
        if (ignore_flag(r, option) != 0) ignored.push_back(option);
    // Packed fields are copied before they become JSON.
    return json{
        {"ignore_options", std::move(ignored)},
        {"lease_time", lease_time_text(int32_t{r.dhcp_lease_time})},
        {"reboot", int32_t{r.dhcp_reboot}},
        {"retry", int32_t{r.dhcp_retry}},
        {"select_timeout", int32_t{r.dhcp_select_timeout}},
        {"timeout", int32_t{r.dhcp_timeout}},
        {"vendor_class_id", record_text(r.dhcp_vendor_class_id)},
        {"circuit_id", record_text(r.circuit_id)},
        {"remote_id", record_text(r.remote_id)},
        {"relay_action", static_cast<QIVconfig_ip_iface_relay_action_e>(uint32_t{r.relay_action})},
        {"helper_addr_gateway_ip", nweb::utils::stringize_ip(r.helper_addr_gateway_ip, "stringize addr error")},
    };
}

// Every member of the options but helper_addrs, from the interface record.
// False with the read's error object in `out` when a reply came that is not
// one record; `out` is left as it was when none came.
bool get_dhcp_client(json& out, std::string const& iface, std::string const& mode) {
    attr_params p{mode, "ip-interfaces", "ifaces", iface};
    p.value2 = "all";
    return get_record_single<QIVconfig_ip_iface_s>(p.perform_operation(OBJ_GET), out, dhcp_client2json);
}

// options["helper_addrs"] = the helper addresses [{addr, id}]; false with
// `error` the read's error object (left as it was when no reply came).
bool read_helper_addrs(json& options, std::string const& mode, std::string const& iface, json& error) {
    json addrs = json::array();
    attr_params p{mode, "ip-interfaces", "ifaces", iface, "helper-addrs"};
    p.value2 = "all";
    bool const ok = get_numbered_record_list<QIVconfig_ip_iface_helper_address_s>(
        p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_IP_IFACE_HELPER_ADDRESSES_MAX, addrs,
        [](QIVconfig_ip_iface_helper_address_s const& r) {
            return json{{"addr", nweb::utils::stringize_ip(r.address, "stringize prefix error")}};
        });
    if (ok)
        options["helper_addrs"] = std::move(addrs);
    else if (!addrs.is_array())
        error = std::move(addrs);
    return ok;
}

// An id that cannot stand in a command's path names no interface.
bool iface_id_usable(std::string const& id) { return path_text_plain(id); }

void validate_options(json& errors, json const& args) {
    web_validate_texts(errors, args,
                       {"relay_action", "circuit_id", "remote_id", "helper_addr_gateway_ip", "vendor_class_id",
                        "lease_time", "reboot", "retry", "select_timeout", "timeout"});
    if (args.contains("ignore_options") && args["ignore_options"].is_array())
        for (auto const& option : args["ignore_options"])
            qiv_check_value_direct(errors, option.is_string() ? option.get<std::string>() : option.dump(),
                                   "ignore_options", kIgnoreOptionNames);
    web_validate_entries(
        errors, args, {"helper_addrs", "an entry is an object with its addr", "TYPE_IP_ADDR", "addr", "TYPE_IP_ADDR"});
    web_validate_string(errors, args, "relay_action", "TYPE_RELAY_ACTION");
    web_validate_string_nullable(errors, args, "circuit_id", "TYPE_INFO_OPTION_FORMAT_TYPE");
    web_validate_string_nullable(errors, args, "remote_id", "TYPE_INFO_OPTION_FORMAT_TYPE");
    web_validate_string_nullable(errors, args, "helper_addr_gateway_ip", "TYPE_IP_ADDR");
    web_validate_string(errors, args, "vendor_class_id", "TYPE_STRING_31");
    web_validate_string(errors, args, "lease_time", "TYPE_DAY_TIME");
    web_validate_string(errors, args, "reboot", "TYPE_TIME_SEC_DHCP_CLIENT");
    web_validate_string(errors, args, "retry", "TYPE_TIME_SEC_DHCP_CLIENT");
    web_validate_string(errors, args, "select_timeout", "TYPE_SEL_TIMEOUT_DHCP_CLIENT");
    web_validate_string(errors, args, "timeout", "TYPE_TIME_SEC_DHCP_CLIENT");
}

// The client's commands: its timers, every ignore flag reset and the
// requested ones set, then the attributes that keep their "_".
void add_client_commands(std::vector<std::string>& commands, json const& args, attr_params const& iface) {
    attr_params client = iface;
    client.included_obj = "dhcp-client";
    set_string_params(commands, args, client_timers(), client);
    for (auto const& option : kIgnoreOptionNames) {
        attr_params flag = client;
        flag.attribute = "ignore_" + option;
        commands.push_back(flag.perform_operation(ATTR_DEFAULT));
    }
    if (args.contains("ignore_options") && args["ignore_options"].is_array())
        for (auto const& option : args["ignore_options"]) {
            attr_params flag = client;
            flag.attribute = "ignore_" + option.get<std::string>();
            flag.value2 = "true";
            commands.push_back(flag.perform_operation(ATTR_SET));
        }
    for (char const* name : {"lease_time", "select_timeout", "vendor_class_id"}) {
        attr_params p = client;
        p.name = name;
        p.attribute = name;
        p.value2 = get_value_from_args(args, name);
        set_string_params(commands, args, p);
    }
}

// Whether the list of interfaces of datastore `mode` names bridge interface
// `id` (an id that cannot stand in a command's path names none); false with
// `error` the read's error when the list cannot be read.
bool iface_listed(std::string const& id, std::string const& mode, bool& listed, json& error) {
    listed = false;
    if (!iface_id_usable(id)) return true;
    attr_params p{mode, "ip-interfaces", "ifaces"};
    p.value2 = "all";
    auto const name = [&id, &listed](QIVconfig_ip_iface_s const& r) {
        listed =
            listed || (r.desc.type == QIVCONFIG_IFACE_TYPE_BRIDGE && "bridge " + std::to_string(r.desc.number) == id);
        return json();
    };
    error = json::array();
    return get_record_list<QIVconfig_ip_iface_s>(p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_IP_IFACES_MAX, error,
                                                 name);
}

// The options of interface `id` but its helper addresses; false with out
// the read's error object (left null when no reply came). An id that cannot
// stand in a command's path names no interface.
bool read_options(json& out, std::string const& mode, std::string const& id) {
    if (iface_id_usable(id)) return get_dhcp_client(out, id, mode);
    out = rpc_error_response(400, "dhcp not found");
    return false;
}

void add_commands(std::vector<std::string>& commands, json const& args, json const& before, attr_params const& iface) {
    add_client_commands(commands, args, iface);
    set_string_params(commands, args, relay_attributes(), iface);
    // The helper addresses the interface has are removed and the requested ones created.
    if (args.contains("helper_addrs") && args["helper_addrs"].is_array())
        replace_address_list(commands, iface, "helper-addrs", before["helper_addrs"], args["helper_addrs"]);
}

}  // namespace

// The device refuses the read of an interface it does not have: only then
// is the list of interfaces asked whether it names the interface.
singleton_desc const& dhcp_options() {
    static singleton_desc const options = [] {
        singleton_desc s;
        s.prefix = "configuration.bridges.dhcp";
        s.area = "ip-interfaces";
        s.object = "ifaces";
        s.key = "id";
        s.keyed_read = read_options;
        s.keyed_nested_read = read_helper_addrs;
        s.listed = iface_listed;
        s.listed_on_failed_read = true;
        s.not_found = "dhcp not found";
        s.check = validate_options;
        s.commands = add_commands;
        return s;
    }();
    return options;
}

void to_json(json& j, QIVconfig_ip_iface_relay_action_e const& action) {
    static nweb::utils::value_text<QIVconfig_ip_iface_relay_action_e> const kActions[] = {
        {QIVCONFIG_IP_IFACE_RELAY_ACTION_REPLACE, "replace"},
        {QIVCONFIG_IP_IFACE_RELAY_ACTION_KEEP, "keep"},
        {QIVCONFIG_IP_IFACE_RELAY_ACTION_DROP, "drop"},
    };
    j = nweb::utils::text_of_value(kActions, action);
}
