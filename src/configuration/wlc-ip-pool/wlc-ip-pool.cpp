// IP address pools on the family engine: the record's decoder, the readers
// by location and the handlers that differ from the family rule.
#include "configuration/wlc-ip-pool/wlc-ip-pool.h"

#include <utility>

#include "configuration/ap-location/ap-location.h"
#include "core/change.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/log.h"
#include "core/object-family.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"

namespace {

// The family rule of a pool. The decoder reinterprets the raw bytes of a record, so record_size
// has to be the size of the very struct that decode casts to; change one only together with the
// other.
family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.ippool";
    f.list = "ippools";
    f.record_size = sizeof(QIVconfig_wlc_ippool_s);
    f.reader_limit = QIVCONFIG_WLC_IPPOOLS_MAX;
    f.max_count = QIVCONFIG_WLC_IPPOOLS_MAX;
    f.decode = [](unsigned char const* record) {
        return item2json(*reinterpret_cast<QIVconfig_wlc_ippool_s const*>(record));
    };
    // The third argument of location_id gives the attribute a name that differs from the JSON
    // member: create below sets the same attribute, "location", by hand.
    f.members = {
        hex("description", check_description()),
        plain("network", check_type_nullable("TYPE_IP4_PREFIX_ROUTE")),
        plain("location_id", check_type("TYPE_DNS_NAME_LONG"), "location"),
    };
    return f;
}

// The result refers into req, or to one static empty object when args is missing or not an object.
// It therefore stays valid as long as req does, and no copy is made.
json const& args_of(json const& req) {
    static json const none = json::object();
    return req.is_object() && req.contains("args") && req["args"].is_object() ? req["args"] : none;
}

// Needs a "user" member in args, since indexing a const object by a key it lacks is undefined.
// Both callers run check_contains on args.user.edit_mode first.
std::string edit_mode(json const& args) { return get_value_from_args(args["user"], "edit_mode"); }

}  // namespace

// Built on the first call and shared from then on, so a caller may keep the reference.
family_desc const& ip_pools_family() {
    static family_desc const family = make_family();
    return family;
}

json item2json(QIVconfig_wlc_ippool_s const& record) {
    network_ip_prefix_s const network = record.network;
    // Zeroed so that the text is terminated even if printing writes nothing. A failure is only
    // logged: one bad network must not take the other pools out of the list.
    char text[NETWORK_IP_PREFIX_STR_LEN] = {};
    if (network_ip_stringize_prefix_route(&network, text, sizeof text) != 0)
        WEB_LOG_ERROR("invalid value of 'wlc-ip-pool.network'");
    return json{
        {"id", record_text(record.name)},
        {"description", record_text(record.description)},
        {"network", record_text(text)},
        {"location_id", record_text(record.location)},
    };
}

// Each call reads the whole list again. The readers by id and by location filter it in memory.
bool get_all_pools(json& out, std::string const& mode) {
    return family_read(ip_pools_family(), mode, json::object(), out);
}

// Reads into a local first, so out ends up as either the filtered array or the read's error object
// and never holds a mix of both.
bool get_all_pools_from_location(json& out, std::string const& mode, std::string const& location) {
    json pools;
    if (!get_all_pools(pools, mode)) {
        out = std::move(pools);
        return false;
    }
    // Set before the loop, so that a location without pools gives [] and not null. A location that
    // does not exist gives the same [], and the caller cannot tell the two apart.
    out = json::array();
    for (auto& pool : pools)
        if (pool["location_id"] == location) out.push_back(std::move(pool));
    return true;
}

bool rpc_wlc_configuration_ip_pool_get_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}, {"args.locationId", ""}})) return false;
    json const& args = args_of(req);
    json pools;
    if (!get_all_pools_from_location(pools, edit_mode(args), get_value_from_args(args, "locationId")))
        return rpc_read_error(resp, pools);
    return rpc_success(resp, pools);
}

// Scans the full list for the id. A failed read and an unknown id are answered differently: the
// first is an error, the second a success.
bool rpc_wlc_configuration_ip_pool_get_one(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    json const& args = args_of(req);
    json pools;
    if (!get_all_pools(pools, edit_mode(args))) return rpc_read_error(resp, pools);
    std::string const id = get_value_from_args(args, "id");
    for (auto& pool : pools)
        if (pool["id"] == id) return rpc_success(resp, pool);
    // An unknown pool is no error: its data is the empty text.
    return rpc_success(resp, "");
}

bool rpc_wlc_configuration_ip_pool_create(json const& req, json& resp) {
    change_recipe r;
    r.method = "configuration.wlc.ippool.create";
    r.required = {{"args.locationId", ""}};
    r.stringify = false;
    // A malformed id is refused before the pools and the locations are read.
    r.checks = check_at::before_lookup;
    r.check = [](json const& args, json& errors) {
        qiv_check_args_and_validate_field_value_by_xml(errors, args, "id", "TYPE_STRING_COMMUNITY");
        if (args.contains("location_id") && args["location_id"].is_string())
            qiv_validate_field_value_by_xml(errors, args, "location_id", "TYPE_DNS_NAME_LONG");
    };
    // The pool as it is, and the location it goes into, which must exist.
    r.look_up = [](json const& args, std::string const& mode, json& found, json& resp) {
        json pools;
        if (!get_all_pools(pools, mode)) return rpc_read_error(resp, pools);
        for (auto const& pool : pools)
            if (pool["id"] == args["id"]) found = pool;
        // A pool that exists ends the lookup here, before the location is read. The request is
        // then answered with `present`, even if its locationId names no location.
        if (!found.is_null()) return true;
        family_desc const& locations = locations_family();
        json location;
        // The lookup gets a user object of its own that holds just the edit mode, so the location
        // is sought in the same datastore as the pool.
        if (!family_look_up(locations, json{{"user", {{"edit_mode", mode}}}}, get_value_from_args(args, "locationId"),
                            location, resp))
            return false;
        // A location that was read but is absent ends the change with the location family's own
        // text. This relies on rpc_generic_error returning false.
        return !location.is_null() || rpc_generic_error(resp, locations.not_found);
    };
    r.present = "ip-pool already created";
    // The pool and its location stand or fall together: a pool without a
    // location would be listed under none.
    r.build = [](json const& args, json const&, std::vector<std::string>& commands, json&) {
        // The datastore stays empty in both paths because the commands go out inside a
        // transaction. The order matters: the object is created first, then its attribute is set
        // under the same key.
        attr_params p{"", "wlc", "ippools"};
        p.value2 = get_value_from_args(args, "id");
        commands.push_back(p.perform_operation(OBJ_CREATE));
        attr_params at{"", "wlc", "ippools", p.value2};
        at.attribute = "location";
        at.value2 = get_value_from_args(args, "locationId");
        commands.push_back(at.perform_operation(ATTR_SET));
    };
    // The recipe has neither read_back nor then, so a successful create answers with the reply of
    // the transaction itself.
    return run_change(r, req, resp);
}
