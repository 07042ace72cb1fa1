// The virtual server of the RADIUS server on the family engine, and the
// readers of its SSID overrides, of NAS object groups and of the global
// object's LDAP profile.
//
// A virtual server reads as its record's members (the family's decode),
// completed for every object a reply shows by its nested read: its
// overrides, the address of its NAS object group and the LDAP profile. An
// existence test reads the list alone.
#include "configuration/radius-server/virtual-server/virtual-server.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "configuration/radius-server/radius-server.h"
#include "configuration/ssid-profiles/ssid-profiles.h"
#include "core/checks.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "lh.h"
#include "utils/conversions.h"

namespace {

char const kSsidProfiles[] = "ssid-profiles";

std::string mode_text(uint32_t mode) {
    char const* text = QIVconfig_radius_vserver_mode_stringize(mode);
    // The stringizer can give null for a value it has no text for, and building a std::string from
    // null is undefined behaviour, so such a mode reads as "".
    return text != nullptr ? text : "";
}

// The NAS members of a record: the stored address without a group; with a
// group, no address of its own and (once resolved) the group's displayed.
void set_nas_address(json& object, std::string const& group, network_ip_address_s const& stored) {
    object["nas_object_group"] = group;
    std::string const address = group.empty() ? nweb::utils::stringize_ip(stored) : std::string();
    object["nas_ip_address"] = address;
    object["displayed_nas_ip_address"] = address;
}

// The displayed address of an object that names a NAS object group.
void resolve_group_address(json& object, std::string const& mode) {
    std::string const group = object.value("nas_object_group", "");
    // Without a group the displayed address is already the stored one, put there by
    // set_nas_address, and must not be overwritten.
    if (group.empty()) return;
    std::string displayed;
    if (!get_ip_addr_by_object_group(mode, group, displayed)) WEB_LOG_ERROR("failed to get nas ip");
    // Written even after a failed lookup or when no range matches this unit; the text is then
    // still empty and the object is shown without an address.
    object["displayed_nas_ip_address"] = displayed;
}

// id -> member of every object a family's reader gives (nothing when the
// read fails).
std::unordered_map<std::string, std::string> name_map(bool (*read)(json&, std::string const&), std::string const& mode,
                                                      char const* member) {
    std::unordered_map<std::string, std::string> names;
    json list;
    if (!read(list, mode) || !list.is_array()) return names;
    // An entry without a text id or a text `member` is skipped, so looking it up later gives ""
    // rather than an exception here. Should an id occur twice, the later entry wins.
    for (auto const& object : list)
        if (object.is_object() && object.contains("id") && object["id"].is_string() && object.contains(member) &&
            object[member].is_string())
            names[object["id"].get<std::string>()] = object[member].get<std::string>();
    return names;
}

// Uses find because a miss on a const map can neither insert nor throw here: an unknown key gives
// "", which the reply shows as an unresolved name.
std::string looked_up(std::unordered_map<std::string, std::string> const& names, std::string const& key) {
    auto it = names.find(key);
    return it != names.end() ? it->second : std::string();
}

// Completes a virtual server read from the list. Never fails the read.
bool complete_vserver(json& object, std::string const& mode, json&) {
    // Works on an object that vserver_record2json has filled: the id selects the overrides to
    // read, and "nas_object_group" decides whether a group lookup follows.
    std::string const id = object.value("id", "");
    object["ssid_profiles"] = get_all_ssids(mode, id);
    resolve_group_address(object, mode);
    std::string ldap;
    if (!get_radius_server_ldap_profile(ldap, mode)) WEB_LOG_ERROR("get ldap_profile error");
    // The profile belongs to the global object, so it is the same for every virtual server; a
    // failed read leaves "" here.
    object["ldap_profile"] = ldap;
    // True even when a part could not be read, because each part has its own fallback: [] for the
    // overrides, "" for the displayed address and for the profile.
    return true;
}

// "ldap_profile" lives in the global object, not in the virtual server.
void ldap_profile_command(std::vector<std::string>& commands, json const& args, attr_params) {
    // A path with the area alone addresses the global object. The virtual server's own path, the
    // unnamed last parameter, is deliberately not used, since the attribute does not exist below
    // it.
    attr_params global{"", "radius"};
    // `name` is the key in the request's args, `attribute` the name in the configuration; the two
    // differ, so both have to be given.
    global.name = "ldap_profile";
    global.attribute = "servers-ldap-profile";
    global.value2 = get_value_from_args(args, "ldap_profile");
    set_string_params(commands, args, global);
}

family_desc make_vservers() {
    family_desc f;
    f.prefix = "configuration.aaa.radius_server.virtual_server";
    f.area = "radius";
    f.list = "virtual-servers";
    // Has to stay the size of the very struct that `decode` casts the raw bytes to; change the two
    // together.
    f.record_size = sizeof(QIVconfig_radius_vserver_s);
    f.reader_limit = QIVCONFIG_RADIUS_VSERVERS_MAX;
    f.max_count = QIVCONFIG_RADIUS_VSERVERS_MAX;
    f.decode = [](unsigned char const* record) {
        return vserver_record2json(*reinterpret_cast<QIVconfig_radius_vserver_s const*>(record));
    };
    f.nested_read = complete_vserver;
    f.not_found = "virtual server not found";
    f.set_one_not_found = "vserver not found";
    f.already_created = "virtual server already created";
    f.get_all_error_status = 400;
    // A new virtual server is enabled, in the create's transaction.
    f.follow_up = [](json const&, attr_params const& path, std::vector<std::string>& commands, json&) {
        // The path comes in as const, so the attribute is set on a copy; the command is appended
        // behind those already in the list.
        attr_params p = path;
        p.attribute = "enable";
        p.value2 = "true";
        commands.push_back(p.perform_operation(ATTR_SET));
    };
    f.create_reply = reply_with::get_one;
    // In the order the commands are sent; the LDAP profile goes first.
    f.members = {
        custom("ldap_profile", check_type_nullable("TYPE_STRING_31"), ldap_profile_command),
        plain("auth_port", check_type_nullable("TYPE_TCP_UDP_PORT_1_65535")),
        plain("acct_port", check_type_nullable("TYPE_TCP_UDP_PORT_1_65535")),
        plain("nas_ip_address", check_type_nullable("TYPE_IP_ADDR")),
        plain("mode", check_type_nullable("RADIUS_SERVER_MODE")),
        plain("proxy_pool", check_type_nullable("TYPE_STRING_COMMUNITY")),
        plain("das_port", check_type_nullable("TYPE_TCP_UDP_PORT_1_65535")),
        plain("nas_object_group", check_type_nullable("TYPE_RESTRICTED_NAME_NO_ANY")),
        plain("enable", check_bool()),
        plain("das_enable", check_bool()),
    };
    // Names the same ten members as the list above in another order, which keeps the sequence of
    // checks independent of the sequence of commands. Keep both lists in step when a member is
    // added or removed.
    f.check_order = {"acct_port", "auth_port", "das_port",   "nas_ip_address",   "proxy_pool",
                     "mode",      "enable",    "das_enable", "nas_object_group", "ldap_profile"};
    f.refusals = nas_object_group_refusals();
    f.deletion = delete_with::radius_list;
    return f;
}

}  // namespace

// Needs nothing but the record, so it can serve as the family's decode. The flags are stored as
// numbers and any nonzero value reads as true; the ports are widened so that they appear as JSON
// numbers.
json vserver_record2json(QIVconfig_radius_vserver_s const& r) {
    json object = {
        {"id", record_text(r.id)},
        {"enable", r.enable != 0},
        {"auth_port", uint32_t{r.auth_port}},
        {"acct_port", uint32_t{r.acct_port}},
        {"das_port", uint32_t{r.das_port}},
        {"das_enable", r.das_enable != 0},
        {"mode", mode_text(r.mode)},
        {"proxy_pool", record_text(r.proxy_pool)},
    };
    // For a record with a group this leaves the displayed address empty; complete_vserver resolves
    // it later with a query.
    set_nas_address(object, record_text(r.nas_object_group), r.nas_ip_address);
    return object;
}

family_desc const& radius_vservers_family() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and does not depend on the initialization order of other globals.
    static family_desc const family = make_vservers();
    return family;
}

bool get_all_vservers(json& out, std::string const& mode) {
    // The arguments are empty because this list hangs directly below the area and has no parent id
    // to supply.
    return family_read(radius_vservers_family(), mode, json::object(), out);
}

json ssid2json(QIVconfig_radius_vserver_ssid_profile_s const& r, std::string const& ssid,
               std::string const& server_type, std::string const& mode) {
    json object = {
        {"id", record_text(r.id)},
        {"mode", mode_text(r.mode)},
        {"proxy_pool", record_text(r.proxy_pool)},
        {"ssid", ssid},
        {"server_type", server_type},
    };
    set_nas_address(object, record_text(r.nas_object_group), r.nas_ip_address);
    // Has to follow set_nas_address, which would otherwise reset the displayed address to "". This
    // may send a query, one for each override that names a group.
    resolve_group_address(object, mode);
    return object;
}

bool get_all_ssid_profiles(json& out, std::string const& mode, std::string const& vserver_id) {
    // Both name lists are read once up front instead of once per override. If one of them cannot
    // be read its map is empty and the overrides are still listed, with "" for that text.
    auto const ssids = name_map(read_ssid_profiles, mode, "ssid");
    auto const pool_types = name_map(get_all_uservers_pool, mode, "server_type");

    // The records are kept until the reply is done with; the group lookups
    // of the conversion are queries of their own.
    std::vector<QIVconfig_radius_vserver_ssid_profile_s> records;
    attr_params p{mode, "radius", "virtual-servers", vserver_id, kSsidProfiles};
    p.value2 = "all";
    json list;
    if (!get_record_list<QIVconfig_radius_vserver_ssid_profile_s>(
            p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_RADIUS_VSERVER_SSID_PROFILES_MAX, list,
            [&records](QIVconfig_radius_vserver_ssid_profile_s const& r) {
                // The callback only copies the record and returns a null value, so after a
                // successful read `list` is not used; the reply is built from `records` below.
                records.push_back(r);
                return json();
            })) {
        // An object here is the read's error and is handed on; anything else leaves `out` as the
        // caller had it.
        if (list.is_object()) out = std::move(list);
        return false;
    }
    json overrides = json::array();
    for (auto const& r : records) {
        std::string const id = record_text(r.id);
        std::string const pool = record_text(r.proxy_pool);
        // An override without a pool gets an empty server type without a lookup.
        overrides.push_back(ssid2json(r, looked_up(ssids, id), pool.empty() ? "" : looked_up(pool_types, pool), mode));
    }
    out = std::move(overrides);
    return true;
}

json get_all_ssids(std::string const& mode, std::string const& vserver_id) {
    json list;
    // The caller gets [] both for a virtual server without overrides and for a failed read. Code
    // that has to tell the two apart calls get_all_ssid_profiles itself.
    if (get_all_ssid_profiles(list, mode, vserver_id)) return list;
    WEB_LOG_ERROR("getting ssids for vserver '%s' failed", vserver_id.c_str());
    return json::array();
}

bool get_radius_server_ldap_profile(std::string& name, std::string const& mode) {
    attr_params p{mode, "radius"};
    json out;
    if (!get_record_single<QIVconfig_radius_s>(p.perform_operation(OBJ_GET), out, [](QIVconfig_radius_s const& r) {
            return json(record_text(r.servers_ldap_profile));
        }))
        return false;
    // Assigned only after a successful read, so on failure the caller's text is unchanged;
    // complete_vserver relies on this for its empty default.
    name = out.get<std::string>();
    return true;
}

json range2json(QIVconfig_object_group_network_iprange_s const& r) {
    return json{
        {"unit", int32_t{r.unit}},
        {"start_ip", nweb::utils::stringize_ip(r.start_ip)},
        {"end_ip", nweb::utils::stringize_ip(r.end_ip)},
    };
}

bool get_ipranges_by_object_group(std::string const& mode, std::string const& group, json& ranges) {
    attr_params p{mode, "object-group", "networks", group, "ipranges"};
    p.value2 = "all;all";
    return get_record_list<QIVconfig_object_group_network_iprange_s>(
        p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_OBJECT_GROUP_NETWORK_IPRANGES_MAX, ranges, range2json);
}

bool get_ip_addr_by_object_group(std::string const& mode, std::string const& group, std::string& address) {
    json ranges;
    if (!get_ipranges_by_object_group(mode, group, ranges)) {
        WEB_LOG_ERROR("failed to get ipranges");
        return false;
    }
    // An empty list counts as a failure, unlike a list in which no range fits this unit: that one
    // ends in true with `address` untouched.
    if (ranges.empty()) return false;
    int const unit = lh_unit_id_get();
    for (auto const& range : ranges) {
        int const owner = range["unit"].get<int>();
        if (owner == unit || owner == 0) {
            address = range["start_ip"].get<std::string>();
            break;
        }
    }
    return true;
}

std::vector<refusal_rule> const& nas_object_group_refusals() {
    // One table serves the virtual servers, the SSID overrides and check_validation_errors, so a
    // refusal is reported alike from all three. The texts are matched against the device's wording
    // and must not be reworded freely.
    static std::vector<refusal_rule> const rules = {
        {"more than one address in ip range", "nas_object_group", "TYPE_NAS_OBJECT_GROUP_ONE_ADDRESS", "", ""},
        {"must contain ip range and number of ip ranges must not exceed 1", "nas_object_group",
         "TYPE_NAS_OBJECT_GROUP_EACH_UNIT", "", ""},
        {"cannot use ip address", "nas_object_group", "TYPE_NAS_OBJECT_GROUP_UNIT_ID", "", ""},
    };
    return rules;
}

void check_validation_errors(json& resp) { rewrite_refusal(resp, nas_object_group_refusals()); }

