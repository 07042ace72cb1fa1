// The per-SSID overrides of the virtual server ("radius|virtual-servers|
// <vserver_id>|ssid-profiles", at most 100) on the family engine, and the
// WLAN SSID profiles that have no override yet.
//
// An override is named after a WLAN SSID profile and gives that SSID its own
// mode, NAS address (or NAS object group) and upstream pool. Every read of
// the list, the existence tests among them, is get_all_ssid_profiles: the
// overrides with the SSID names and pool types resolved.
#include <string>
#include <unordered_set>
#include <utility>

#include "configuration/radius-server/virtual-server/virtual-server.h"
#include "configuration/ssid-profiles/ssid-profiles.h"
#include "core/checks.h"
#include "core/log.h"
#include "core/object-family.h"
#include "core/reply.h"

namespace {

family_desc make_overrides() {
    family_desc f;
    f.prefix = "configuration.aaa.radius_server.virtual_server.ssid_profile";
    f.area = "radius";
    f.parent_list = "virtual-servers";
    f.parent_arg = "vserver_id";
    f.list = "ssid-profiles";
    f.max_count = QIVCONFIG_RADIUS_VSERVER_SSID_PROFILES_MAX;
    f.parent_read = get_all_ssid_profiles;
    f.not_found = "ssid profile not found";
    f.already_created = "ssid profile already created";
    f.get_all_error_status = 400;
    f.create_reply = reply_with::get_one;
    // In the order the commands are sent.
    f.members = {
        plain("mode", check_type_nullable("RADIUS_SERVER_MODE")),
        plain("nas_ip_address", check_type_nullable("TYPE_IP_ADDR")),
        plain("proxy_pool", check_type_nullable("TYPE_STRING_COMMUNITY")),
        plain("nas_object_group", check_type_nullable("TYPE_RESTRICTED_NAME_NO_ANY")),
    };
    f.check_order = {"nas_ip_address", "proxy_pool", "mode", "nas_object_group"};
    f.refusals = nas_object_group_refusals();
    f.deletion = delete_with::parent_list;
    return f;
}

}  // namespace

family_desc const& vserver_overrides_family() {
    static family_desc const family = make_overrides();
    return family;
}

namespace {

std::string text_of_member(json const& object, char const* name) {
    return object.is_object() && object.contains(name) && object[name].is_string() ? object[name].get<std::string>()
                                                                                   : std::string();
}

}  // namespace

// The WLAN SSID profiles without an override in the virtual server, in the
// order of the profile list, as [{"id", "ssid"}]. Either list that cannot be
// read answers that read's error: offering every SSID (also those with an
// override) or none would be a wrong answer given as success.
bool rpc_configuration_vserver_get_not_overrided_ssids(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}, {"args.vserver_id", ""}})) return false;
    if (!check_edit_mode(resp, req["args"]["user"]["edit_mode"].get<std::string>())) return false;
    json request = req;
    stringify_nodes(request["args"]);
    json const& args = request["args"];
    std::string const mode = args["user"]["edit_mode"].get<std::string>();
    if (!check_mode_sendable(resp, mode)) return false;
    json errors = json::array();
    if (!check_slot_text(errors, args, "vserver_id")) return rpc_errors_array(resp, errors);

    json overrides;
    if (!family_read_as_get_all(vserver_overrides_family(), mode, args, overrides)) {
        WEB_LOG_ERROR("failed to get overrided ssids");
        return rpc_read_error(resp, overrides);
    }
    json profiles;
    if (!read_ssid_profiles(profiles, mode)) {
        WEB_LOG_ERROR("failed to get ssids");
        return rpc_read_error(resp, profiles);
    }

    std::unordered_set<std::string> overridden;
    for (auto const& o : overrides) overridden.insert(text_of_member(o, "id"));
    json offered = json::array();
    for (auto const& profile : profiles) {
        std::string const id = text_of_member(profile, "id");
        if (!profile.is_object() || overridden.count(id) != 0) continue;
        offered.push_back(json{{"id", id}, {"ssid", text_of_member(profile, "ssid")}});
    }
    return rpc_success(resp, offered);
}
