// Where the upstream pools and servers of the RADIUS server are used, so
// that the front-end can show it before one is changed or deleted: the
// virtual server and its SSID overrides that name a pool as their proxy
// pool, and the pools that hold an upstream server. Both read the datastore
// of args.user.edit_mode through the families' readers (no edit-mode
// refusal: they only read), the object as its get_one and the list as its
// get_all reads them; a read that fails answers as that handler would.
#include <string>
#include <utility>

#include "configuration/radius-server/radius-server.h"
#include "configuration/radius-server/virtual-server/virtual-server.h"
#include "core/checks.h"
#include "core/json-reflection.h"
#include "core/json.h"
#include "core/reply.h"

namespace {

json const& member_of(json const& object, char const* name) {
    static json const none;
    return object.is_object() && object.contains(name) ? object[name] : none;
}

json const& array_of(json const& object, char const* name) {
    static json const none = json::array();
    json const& value = member_of(object, name);
    return value.is_array() ? value : none;
}

// The id of object args.id of family `of` (its own member) and the list of
// family `in`. False: resp is the reply of the read that failed, or of the
// arguments refused.
bool read_object_and_list(family_desc const& of, family_desc const& in, json const& req, json& resp, std::string& id,
                          json& list) {
    if (!check_contains(req, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    json const& args = req["args"];
    std::string const mode = get_value_from_args(args["user"], "edit_mode");
    if (!check_mode_sendable(resp, mode)) return false;
    json object;
    if (!family_look_up(of, args, get_value_from_args(args, "id"), object, resp)) return false;
    if (object.is_null()) return rpc_generic_error(resp, of.not_found);
    json const& shown = member_of(object, "id");
    id = shown.is_string() ? shown.get<std::string>() : std::string();
    return family_read_as_get_all(in, mode, json::object(), list) || rpc_read_error(resp, list);
}

}  // namespace

// {<pool>: [...]}: for each virtual server, every override whose proxy pool
// is the pool ({"ssid_profile", "virtual_server"}, the server's id only when
// the server names the pool too), or the server alone ({"virtual_server"})
// when it names the pool and no override of it is listed.
bool rpc_configuration_pools_relationships(json const& req, json& resp) {
    std::string id;
    json servers;
    if (!read_object_and_list(radius_pools_family(), radius_vservers_family(), req, resp, id, servers)) return false;

    json users = json::array();
    for (auto const& server : servers) {
        std::string const vs = member_of(server, "proxy_pool") == json(id) && member_of(server, "id").is_string()
                                   ? server["id"].get<std::string>()
                                   : std::string();
        json const& overrides = array_of(server, "ssid_profiles");
        for (auto const& o : overrides)
            if (member_of(o, "proxy_pool") == json(id))
                users.push_back({{"ssid_profile", member_of(o, "id")}, {"virtual_server", vs}});
        // Without overrides the server is listed whenever it names the
        // pool; with overrides only when none of them was listed.
        if (!vs.empty() && (overrides.empty() || users.empty())) users.push_back({{"virtual_server", vs}});
    }
    return rpc_success(resp, json{{id, users}});
}

// {<server>: [{"upstream_pool"}, ...]}: the pools that hold the upstream
// server, in pool-list order.
bool rpc_configuration_userver_to_pools_relationships(json const& req, json& resp) {
    std::string id;
    json pools;
    if (!read_object_and_list(radius_upstream_servers_family(), radius_pools_family(), req, resp, id, pools))
        return false;

    json holders = json::array();
    for (auto const& pool : pools) {
        json const& members = array_of(pool, "userversIds");
        for (auto const& member : members) {
            if (member != json(id)) continue;
            holders.push_back({{"upstream_pool", member_of(pool, "id")}});
            break;
        }
    }
    return rpc_success(resp, json{{id, holders}});
}
