// Where the upstream pools and servers of the RADIUS server are used, so
// that the front-end can show it before one is changed or deleted: the
// virtual server and its SSID overrides that name a pool as their proxy
// pool, and the pools that hold an upstream server. Both read the datastore
// of args.user.edit_mode through the handlers that serve those objects,
// called with the client's own request (no edit-mode refusal: they only
// read); a handler that fails leaves its reply as the answer.
#include <string>
#include <utility>

#include "core/checks.h"
#include "core/json.h"
#include "core/reply.h"

bool rpc_configuration_radius_userver_pool_get_one(json const& req, json& resp);
bool rpc_configuration_radius_userver_pool_get_all(json const& req, json& resp);
bool rpc_configuration_radius_userver_get_one(json const& req, json& resp);
bool rpc_configuration_radius_vserver_get_all(json const& req, json& resp);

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

// The id of the object a get_one answered with.
std::string answered_id(json const& reply) {
    json const& id = member_of(member_of(reply, "data"), "id");
    return id.is_string() ? id.get<std::string>() : std::string();
}

}  // namespace

// {<pool>: [...]}: for each virtual server, every override whose proxy pool
// is the pool ({"ssid_profile", "virtual_server"}, the server's id only when
// the server names the pool too), or the server alone ({"virtual_server"})
// when it names the pool and no override of it is listed.
bool rpc_configuration_pools_relationships(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.id", ""}})) return false;
    json pool = json::object();
    if (!rpc_configuration_radius_userver_pool_get_one(req, pool)) {
        resp = std::move(pool);
        return false;
    }
    std::string const id = answered_id(pool);
    json servers = json::object();
    if (!rpc_configuration_radius_vserver_get_all(req, servers)) {
        resp = std::move(servers);
        return false;
    }

    json users = json::array();
    for (auto const& server : array_of(servers, "data")) {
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
    if (!check_contains(req, resp, {{"args.id", ""}})) return false;
    json server = json::object();
    if (!rpc_configuration_radius_userver_get_one(req, server)) {
        resp = std::move(server);
        return false;
    }
    std::string const id = answered_id(server);
    json pools = json::object();
    if (!rpc_configuration_radius_userver_pool_get_all(req, pools)) {
        resp = std::move(pools);
        return false;
    }

    json holders = json::array();
    for (auto const& pool : array_of(pools, "data")) {
        json const& members = array_of(pool, "userversIds");
        for (auto const& member : members) {
            if (member != json(id)) continue;
            holders.push_back({{"upstream_pool", member_of(pool, "id")}});
            break;
        }
    }
    return rpc_success(resp, json{{id, holders}});
}
