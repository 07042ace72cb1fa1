// AP locations on the family engine: the record's decoder, the SSID entries
// read per location, the two forms of a location and the family's handlers.
#include "configuration/ap-location/ap-location.h"

#include <utility>

#include "core/checks.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"

namespace {

char const kOnlyRelationships[] = "only_relationships";

// Reads the SSID entries of one location into `ssids` (in the device's
// order). False: `error` is the reader's error object, or stays null when no
// reply came.
bool read_ssids(std::string const& location, std::string const& mode, json& ssids, json& error) {
    attr_params p{mode, "wlc", "locations", location, "ssids"};
    p.value2 = "all";
    json entries = json::array();
    bool ok = get_record_list<QIVconfig_wlc_location_ssid_s>(
        p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_WLC_LOCATION_SSIDS_MAX, entries,
        [](QIVconfig_wlc_location_ssid_s const& r) {
            return json{{"ssid_profile", record_text(r.ssid_profile)}, {"scheduler", record_text(r.scheduler)}};
        });
    if (!ok || !entries.is_array()) {
        if (entries.is_object()) error = std::move(entries);
        return false;
    }
    ssids = std::move(entries);
    return true;
}

// A location listed without its entries would be taken for one that has
// none (and a client sending it back would wipe them): the read fails.
bool get_ssids(json& location, std::string const& mode, json& error) {
    std::string const name = location.value("id", std::string());
    json ssids;
    if (!read_ssids(name, mode, ssids, error)) {
        WEB_LOG_ERROR("getting ssids for location '%s' failed", name.c_str());
        return false;
    }
    location["ssids"] = std::move(ssids);
    return true;
}

// The relationships form of a location in its full form.
void to_relationships_form(json& location) {
    location.erase("mode_tunnel");
    location.erase("timezone");
    json wids = location.contains("wids") && location["wids"].is_object() ? location["wids"] : json::object();
    location["wids"] = json{{"wids_profile", wids.value("wids_profile", std::string())}};
}

json full_form(QIVconfig_wlc_location_s const& record, json const& ssids) {
    return json{
        {"id", record_text(record.name)},
        {"description", record_text(record.description)},
        {"mode_tunnel", record.mode_tunnel != 0},
        {"skyloom_profile", record_text(record.skyloom_profile)},
        {"ap_profile", record_text(record.ap_profile)},
        {"radio_2g_profile", record_text(record.radio_2g_profile)},
        {"radio_5g_profile", record_text(record.radio_5g_profile)},
        {"radio_6g_profile", record_text(record.radio_6g_profile)},
        {"timezone", record_text(record.timezone)},
        {"ssids", ssids},
        // The record holds the shared key only in its encrypted form.
        {"wids",
         {{"wids_disable", record.wids_disable != 0},
          {"wids_profile", record_text(record.wids_profile)},
          {"blacklist_objgroup", record_text(record.blacklist_objgroup)},
          {"whitelist_objgroup", record_text(record.whitelist_objgroup)},
          {"shared_key", record_text(record.wids_shared_key)},
          {"shared_key_input_mode", "ascii-text encrypted"}}},
    };
}

// A new location starts with the default radio-resource-management profile.
void default_skyloom(json const&, attr_params const& path, std::vector<std::string>& commands, json&) {
    attr_params p = path;
    p.attribute = "skyloom-profile";
    p.value2 = "default_skyloom";
    commands.push_back(p.perform_operation(ATTR_SET));
}

family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.ap_locations";
    f.list = "locations";
    f.id_type = "TYPE_DNS_NAME_LONG";
    f.record_size = sizeof(QIVconfig_wlc_location_s);
    f.reader_limit = QIVCONFIG_WLC_LOCATIONS_MAX;
    f.max_count = QIVCONFIG_WLC_LOCATIONS_MAX;
    f.decode = [](unsigned char const* record) {
        return full_form(*reinterpret_cast<QIVconfig_wlc_location_s const*>(record), json::array());
    };
    f.nested_read = get_ssids;
    f.view = [](json& location, json const& args) {
        if (args.contains(kOnlyRelationships)) to_relationships_form(location);
    };
    f.not_found = "location not found";
    f.already_created = "location already created";
    f.copy_missing = "location being copied does not exist";
    f.follow_up = default_skyloom;
    return f;
}

// Sets args.only_relationships in the request itself, as the callers of the
// relationships methods expect to see it afterwards.
bool with_relationships_form(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args", json::object()}})) return false;
    const_cast<json&>(req)["args"][kOnlyRelationships] = true;
    return true;
}

// The member `name` of value when it is a string.
std::string const* text_member(json const& value, std::string const& name) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(name);
    return it != value.end() && it->is_string() ? &it->get_ref<std::string const&>() : nullptr;
}

}  // namespace

json location2json(QIVconfig_wlc_location_s const& record, bool only_relationships, json const& ssids) {
    json location = full_form(record, ssids);
    if (only_relationships) to_relationships_form(location);
    return location;
}

family_desc const& locations_family() {
    static family_desc const family = make_family();
    return family;
}

bool get_all_locations(json& out, std::string const& mode, bool only_relationships) {
    json args = json::object();
    if (only_relationships) args[kOnlyRelationships] = true;
    return family_read(locations_family(), mode, args, out);
}

json get_relationships_profile_locations_all(json const& locations, json const& profiles,
                                             std::string const& profile_key, std::string const& location_member) {
    json ids = json::array();
    if (!profiles.is_array() || !locations.is_array()) return ids;
    for (auto const& profile : profiles) {
        std::string const* name = text_member(profile, profile_key);
        if (name == nullptr) continue;
        for (auto const& location : locations) {
            std::string const* reference = text_member(location, location_member);
            std::string const* id = text_member(location, "id");
            if (reference != nullptr && id != nullptr && *reference == *name) {
                ids.push_back(*id);
                break;
            }
        }
    }
    return ids;
}

json get_relationships_profile_locations(json const& locations, std::string const& member, std::string const& profile) {
    json names = json::array();
    if (locations.is_array())
        for (auto const& location : locations) {
            std::string const* reference = text_member(location, member);
            if (reference != nullptr && *reference == profile) names.push_back(*reference);
        }
    return json{{profile, names}};
}

bool rpc_wlc_configuration_ap_locations_get_all(json const& req, json& resp) {
    return family_get_all(locations_family(), req, resp);
}
bool rpc_wlc_configuration_ap_locations_get_one(json const& req, json& resp) {
    return family_get_one(locations_family(), req, resp);
}
bool rpc_wlc_configuration_ap_locations_create(json const& req, json& resp) {
    return family_create(locations_family(), req, resp);
}
bool rpc_ap_locations_copy(json const& req, json& resp) { return family_copy(locations_family(), req, resp); }
bool rpc_wlc_configuration_ap_location_profile_max_count(json const& req, json& resp) {
    return family_max_count(locations_family(), req, resp);
}
bool rpc_wlc_configuration_ap_locations_relationship_all(json const& req, json& resp) {
    return with_relationships_form(req, resp) && family_get_all(locations_family(), req, resp);
}
bool rpc_wlc_configuration_ap_locations_relationship_by_id(json const& req, json& resp) {
    return with_relationships_form(req, resp) && family_get_one(locations_family(), req, resp);
}
