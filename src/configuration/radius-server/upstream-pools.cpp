// Upstream server pools of the RADIUS server on the family engine: each pool
// has a server type and up to four upstream servers, its inner list
// "upstream-servers" (read per pool, rewritten whole by a change).
#include <string>
#include <vector>

#include "configuration/radius-server/radius-server.h"
#include "core/checks.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"

namespace {

char const kMembers[] = "userversIds";
char const kMemberList[] = "upstream-servers";

// The server type must be given (as text: an object or an array is no type).
void check_server_type(json& errors, json const& args, std::string const& name) {
    if (args.contains(name) && !args[name].is_string()) {
        errors.push_back(validation_error(name.c_str(), "argument not found"));
        return;
    }
    qiv_check_args_and_validate_field_value_by_xml(errors, args, name, "RADIUS_SERVER_TYPE");
}

// Every member id a text the id type takes, each error named "userversIds.<i>".
void check_members(json& errors, json const& args) {
    if (!args.contains(kMembers)) return;
    json const& ids = args[kMembers];
    if (!ids.is_array()) {
        errors.push_back(validation_error(
            kMembers, json{{"msg", "a list of upstream server names expected"}, {"type", "TYPE_STRING_COMMUNITY"}}));
        return;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        std::string const name = std::string(kMembers) + "." + std::to_string(i);
        if (!ids[i].is_string()) {
            errors.push_back(validation_error(
                name.c_str(), json{{"msg", "upstream server name expected"}, {"type", "TYPE_STRING_COMMUNITY"}}));
            continue;
        }
        qiv_validate_field_value_by_xml(errors, args, name.c_str(), "TYPE_STRING_COMMUNITY",
                                        ids[i].get_ref<std::string const&>().c_str());
    }
}

// One create per member id, on the pool's inner list.
void member_creates(std::vector<std::string>& commands, json const& ids, attr_params members) {
    for (auto const& id : ids) {
        members.value2 = id.get<std::string>();
        commands.push_back(members.perform_operation(OBJ_CREATE));
    }
}

attr_params members_of(attr_params pool) {
    pool.included_obj = kMemberList;
    return pool;
}

// The members of a pool as the JSON form shows them.
void set_members(json& pool, json const& ids) {
    pool[kMembers] = ids;
    for (size_t n = 1; n <= QIVCONFIG_RADIUS_UPSTREAM_POOL_MEMBERS_MAX; ++n)
        pool["userver" + std::to_string(n)] = n <= ids.size() ? ids[n - 1] : json("");
}

// The ids of the pool's members; a failed read is logged and shows none.
json get_all_uservers_in_pool(std::string const& pool, std::string const& mode) {
    attr_params p{mode, "radius", "upstream-pools", pool, kMemberList};
    p.value2 = "all";
    json ids;
    bool ok = get_record_list<QIVconfig_radius_upstream_pool_upstream_server_s>(
        p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_RADIUS_UPSTREAM_POOL_MEMBERS_MAX, ids,
        [](QIVconfig_radius_upstream_pool_upstream_server_s const& r) { return json(record_text(r.id)); });
    if (ok) return ids;
    WEB_LOG_ERROR("getting uservers for upstream pool '%s' failed", pool.c_str());
    return json::array();
}

family_desc make_pools() {
    family_desc f;
    f.prefix = "configuration.aaa.radius_server.userver_pool";
    f.area = "radius";
    f.list = "upstream-pools";
    f.record_size = sizeof(QIVconfig_radius_upstream_pool_s);
    f.reader_limit = QIVCONFIG_RADIUS_UPSTREAM_POOLS_MAX;
    f.max_count = QIVCONFIG_RADIUS_UPSTREAM_POOLS_MAX;
    f.decode = [](unsigned char const* record) {
        return pool2json(*reinterpret_cast<QIVconfig_radius_upstream_pool_s const*>(record), json::array());
    };
    f.nested_read = [](json& pool, std::string const& mode, json&) {
        set_members(pool, get_all_uservers_in_pool(pool["id"].get<std::string>(), mode));
        return true;
    };
    f.not_found = "upstream servers pool not found";
    f.set_one_not_found = "userver pool not found";
    f.already_created = "upstream servers pool already created";
    f.get_all_error_status = 400;
    // A new pool gets its server type and members in the create's transaction.
    f.follow_up = [](json const& args, attr_params const& path, std::vector<std::string>& commands, json& errors) {
        check_server_type(errors, args, "server_type");
        check_members(errors, args);
        if (!errors.empty()) return;
        attr_params p = path;
        p.attribute = "server-type";
        p.value2 = args["server_type"].get<std::string>();
        commands.push_back(p.perform_operation(ATTR_SET));
        if (args.contains(kMembers)) member_creates(commands, args[kMembers], members_of(path));
    };
    f.create_reply = reply_with::get_all;
    f.members = {plain("server_type", check_server_type, "server-type")};
    f.check_before_lookup = true;
    f.check = [](json& errors, json const& args) {
        if (args.contains("server_type") && !args["server_type"].is_string())
            check_server_type(errors, args, "server_type");
        check_members(errors, args);
    };
    // When the request names the members, the whole inner list is replaced.
    f.commands = [](std::vector<std::string>& commands, json const& args, attr_params const& path) {
        if (!args.contains(kMembers)) return;
        attr_params members = members_of(path);
        commands.push_back(members.perform_operation(OBJ_DEFAULT));
        member_creates(commands, args[kMembers], members);
    };
    f.set_one_reply = reply_with::get_one;
    f.deletion = delete_with::radius_list;
    return f;
}

}  // namespace

json pool2json(QIVconfig_radius_upstream_pool_s const& r, json const& members) {
    char const* type = QIVconfig_radius_upstream_server_server_type_stringize(r.server_type);
    json pool = {{"id", record_text(r.id)}, {"server_type", type != nullptr ? type : ""}};
    set_members(pool, members);
    return pool;
}

family_desc const& radius_pools_family() {
    static family_desc const family = make_pools();
    return family;
}

bool get_all_uservers_pool(json& out, std::string const& mode) {
    return family_read(radius_pools_family(), mode, json::object(), out);
}

// The ids of the pools of server type args.type, in list order.
bool rpc_configuration_radius_userver_pool_get_by_type(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.type", ""}, {"args.user.edit_mode", ""}})) return false;
    json const& args = req["args"];
    json pools;
    if (!get_all_uservers_pool(pools, args["user"]["edit_mode"].get<std::string>())) return rpc_read_error(resp, pools);
    json ids = json::array();
    for (auto const& pool : pools)
        if (pool["server_type"] == args["type"]) ids.push_back(pool["id"]);
    return rpc_success(resp, ids);
}
