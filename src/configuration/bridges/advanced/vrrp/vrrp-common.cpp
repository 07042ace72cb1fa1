#include <vector>

#include "configuration/bridges/advanced/vrrp/vrrp.h"
#include "configuration/bridges/bridges.h"
#include "core/family-engine.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/web-validators.h"
#include "qivconfig_bridge.h"

namespace {

// The switches in the order they are validated and sent.
std::vector<std::string> const& vrrp_switches() {
    static std::vector<std::string> const names = {"vrrp_forward_disable", "vrrp_force_forward_vlan"};
    return names;
}

// The two switches of bridge `id` in datastore `mode`. False as the bridge
// read: `out` holds its error object when a reply came.
bool get_bridge_vrrp_common(json& out, std::string const& mode, std::string const& id) {
    attr_params p{mode, "", "bridges", id};
    return get_record_single<QIVconfig_bridge_s>(p.perform_operation(OBJ_GET), out, [](QIVconfig_bridge_s const& r) {
        return json{{"vrrp_forward_disable", r.vrrp_forward_disable != 0},
                    {"vrrp_force_forward_vlan", r.vrrp_force_forward_vlan != 0}};
    });
}

// Both switches are sent: one missing from the request returns to its
// default, as does any text but "true".
void switch_commands(std::vector<std::string>& commands, json const& args, json const&, attr_params const& bridge) {
    for (auto const& name : vrrp_switches()) {
        attr_params p = bridge;
        p.name = name;
        p.value2 = get_value_from_args(args, name) == "true" ? "true" : "";
        commands.push_back(p.perform_operation(p.value2.empty() ? ATTR_DEFAULT : ATTR_SET));
    }
}

}  // namespace

// The switches of the bridge args.id; a change looks the bridge up on one
// read of the list first.
singleton_desc const& vrrp_switches_object() {
    static singleton_desc const switches = [] {
        singleton_desc s;
        s.prefix = "configuration.bridges.vrrp.common";
        s.object = "bridges";
        s.key = "id";
        s.keyed_read = get_bridge_vrrp_common;
        s.listed = [](std::string const& id, std::string const& mode, bool& listed, json& error) {
            json bridges;
            if (!get_all_bridges(bridges, mode)) {
                error = std::move(bridges);
                return false;
            }
            listed = false;
            for (auto const& bridge : bridges) listed = listed || bridge["id"] == id;
            return true;
        };
        s.not_found = "vrrp not found";
        s.check = [](json& errors, json const& args) {
            web_validate_texts(errors, args, vrrp_switches());
            web_validate_bool(errors, args, vrrp_switches());
        };
        s.commands = switch_commands;
        return s;
    }();
    return switches;
}
