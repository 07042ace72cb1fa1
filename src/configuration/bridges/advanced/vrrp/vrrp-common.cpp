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
    if (!check_contains(req, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    if (!check_edit_mode(resp, req["args"]["user"]["edit_mode"].get<std::string>())) return false;
    // The request is the dispatcher's own copy: its scalars become text
    // where the audit log reads them too.
    json& args = const_cast<json&>(req)["args"];
    stringify_nodes(args);

    // The bridge on one read of the list, then its switches as they were
    // (for the audit of a change whose read back fails); a failed read ends
    // the request with its error.
    std::string const mode = args["user"]["edit_mode"].get<std::string>();
    std::string const id = args["id"].get<std::string>();
    json bridges = json::array();
    if (!get_all_bridges(bridges, mode)) return rpc_read_error(resp, bridges);
    bool found = false;
    for (auto const& bridge : bridges) found = found || bridge["id"] == id;
    if (!found) return rpc_generic_error(resp, "vrrp not found");
    json before;
    if (!get_bridge_vrrp_common(before, mode, id)) return rpc_read_error(resp, before);

    json errors = json::array();
    web_validate_texts(errors, args, vrrp_switches());
    web_validate_bool(errors, args, vrrp_switches());
    if (!errors.empty()) return rpc_errors_array(resp, errors);

    // Both switches are sent: one missing from the request returns to its
    // default, as does any text but "true".
    std::vector<std::string> commands;
    for (auto const& name : vrrp_switches()) {
        attr_params p{"", "", "bridges", args["id"].get<std::string>()};
        p.name = name;
        if (get_value_from_args(args, name) == "true") {
            p.value2 = "true";
            commands.push_back(p.perform_operation(ATTR_SET));
        } else {
            commands.push_back(p.perform_operation(ATTR_DEFAULT));
        }
    }
    if (!apply_command(stringize_transaction(commands), resp)) return false;
    return answer_change("configuration.bridges.vrrp.common.set_one", rpc_vrrp_common_get_one, req, before, resp);
}
