// The controller addresses of AP profiles on the family engine: the record's
// decoder, the member table of set_one (which a create sends with its
// OBJ_CREATE, checked first) and the deletion, which always goes to the
// candidate configuration.
#include "configuration/ap-profiles/wlc-connections/wlc-connections.h"

#include <utility>
#include <vector>

#include "core/object-family.h"
#include "core/records.h"
#include "core/validation.h"
#include "utils/conversions.h"

namespace {

using address_record = QIVconfig_wlc_approfile_wlc_connections_address_s;

char const kList[] = "wlc-connections-addresses";

// create's fields: set_one's checks and commands, sent with the create in
// one transaction, so that a refused field creates nothing.
void create_fields(json const& args, attr_params const& path, std::vector<std::string>& commands, json& errors) {
    json given = args;
    stringify_nodes(given);
    family_member_checks(wlc_connections_family(), given, errors);
    if (errors.empty()) family_member_commands(wlc_connections_family(), given, path, commands);
}

family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.ap_profiles.wlc_connections";
    f.parent_list = "approfiles";
    f.parent_arg = "profile_id";
    f.parent_object = "wlc-connections";
    f.list = kList;
    f.id_type = "TYPE_IP_ADDR";
    f.record_size = sizeof(address_record);
    f.reader_limit = QIVCONFIG_WLC_APPROFILE_WLC_CONNECTIONS_MAX;
    f.max_count = QIVCONFIG_WLC_APPROFILE_WLC_CONNECTIONS_MAX;
    f.decode = [](unsigned char const* record) {
        return wlc_connection2json(*reinterpret_cast<address_record const*>(record));
    };
    f.not_found = "wlc connection not found";
    f.already_created = "wlc connection already created";
    f.follow_up = create_fields;
    f.create_reply = reply_with::get_one;
    // Commands in this order; the checks in check_order.
    f.members = {
        hex("description", check_description()),
        plain("priority", check_type("TYPE_AP_WLC_CONNECTIONS_ADDRESS_PRIORITY")),
        plain("port", check_type("TYPE_TCP_UDP_PORT")),
        plain("mode_tunnel", check_bool(), "mode-tunnel"),
    };
    f.check_order = {"priority", "port", "description", "mode_tunnel"};
    return f;
}

}  // namespace

family_desc const& wlc_connections_family() {
    static family_desc const family = make_family();
    return family;
}

// The numbers of the packed record are copied out, never bound by reference.
json wlc_connection2json(address_record const& r) {
    return json{
        {"id", nweb::utils::stringize_ip(r.address)}, {"priority", static_cast<unsigned>(r.priority)},
        {"port", static_cast<unsigned>(r.port)},      {"mode_tunnel", r.mode_tunnel != 0},
        {"description", record_text(r.description)},
    };
}

bool get_all_connections(json& out, std::string const& mode, std::string const& profile_id) {
    return family_read(wlc_connections_family(), mode, json{{"profile_id", profile_id}}, out);
}

// The request names no list; the deletions go to the candidate configuration
// whatever the edit mode.
bool rpc_ap_profile_wlc_connections_delete_by_ids(json const& req, json& resp) {
    json const& args = req.is_object() && req.contains("args") ? req["args"] : json::object();
    attr_params const list = family_path(wlc_connections_family(), "", args, "");
    return delete_inner_objects_by_ids_list(req, resp, list, "profile_id", kList, "CA");
}
