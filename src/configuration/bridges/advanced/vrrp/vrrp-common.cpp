#include <vector>

#include "configuration/bridges/advanced/vrrp/vrrp.h"
#include "configuration/bridges/bridges.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/family-engine.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/web-validators.h"
#include "qivconfig_bridge.h"

namespace {

// The switches in the order they are validated and sent.
std::vector<std::string> const& vrrp_switches() {
    static std::vector<std::string> const names = {"vrrp_forward_disable", "vrrp_force_forward_vlan"};
    return names;
}

}  // namespace

bool get_bridge_vrrp_common(json& out, std::string const& mode, std::string const& id) {
    attr_params p{mode, "", "bridges", id};
    return get_record_single<QIVconfig_bridge_s>(p.perform_operation(OBJ_GET), out, [](QIVconfig_bridge_s const& r) {
        return json{{"vrrp_forward_disable", r.vrrp_forward_disable != 0},
                    {"vrrp_force_forward_vlan", r.vrrp_force_forward_vlan != 0}};
    });
}

bool rpc_vrrp_common_get_one(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    json common;
    if (!get_bridge_vrrp_common(common, req["args"]["user"]["edit_mode"].get<std::string>(),
                                req["args"]["id"].get<std::string>()))
        return rpc_read_error(resp, common);
    return rpc_success(resp, common);
}

bool rpc_vrrp_common_set_one(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.bridges.vrrp.common.set_one";
    r.required = {{"args.id", ""}};
    // The bridge on one read of the list, then its switches as they were.
    r.look_up = [](json const& args, std::string const& mode, json& found, json& resp) {
        std::string const id = get_value_from_args(args, "id");
        json bridges;
        if (!get_all_bridges(bridges, mode)) return rpc_read_error(resp, bridges);
        bool listed = false;
        for (auto const& bridge : bridges) listed = listed || bridge["id"] == id;
        return !listed || get_bridge_vrrp_common(found, mode, id) || rpc_read_error(resp, found);
    };
    r.absent = "vrrp not found";
    r.check = [](json const& args, json& errors) {
        web_validate_texts(errors, args, vrrp_switches());
        web_validate_bool(errors, args, vrrp_switches());
    };
    // Both switches are sent: one missing from the request returns to its
    // default, as does any text but "true".
    r.build = [](json const& args, json const&, std::vector<std::string>& commands, json&) {
        for (auto const& name : vrrp_switches()) {
            attr_params p{"", "", "bridges", get_value_from_args(args, "id")};
            p.name = name;
            p.value2 = get_value_from_args(args, name) == "true" ? "true" : "";
            commands.push_back(p.perform_operation(p.value2.empty() ? ATTR_DEFAULT : ATTR_SET));
        }
    };
    r.read_back = rpc_vrrp_common_get_one;
    return run_change(r, req, resp);
}
