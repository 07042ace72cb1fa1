// AP locations on the family engine: the record's decoder, the SSID entries
// read per location, the two forms of a location and the family's handlers.
#include "configuration/ap-location/ap-location.h"

#include <utility>

#include "configuration/schedulers/schedulers.h"
#include "configuration/wids-profiles/wids-profiles.h"
#include "configuration/wlc-ip-pool/wlc-ip-pool.h"
#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/object-family.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"
#include "core/web-validators.h"

namespace {

char const kOnlyRelationships[] = "only_relationships";

// The member `name` of value when it is a string.
std::string const* text_member(json const& value, std::string const& name) {
    if (!value.is_object()) return nullptr;
    auto it = value.find(name);
    return it != value.end() && it->is_string() ? &it->get_ref<std::string const&>() : nullptr;
}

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

// The schedule an SSID entry names: "" (as a read shows an entry without
// one) and a member that is not a text name none.
std::string const* entry_scheduler(json const& entry) {
    std::string const* scheduler = text_member(entry, "scheduler");
    return scheduler != nullptr && !scheduler->empty() ? scheduler : nullptr;
}

// Each entry of args.ssids names its SSID profile; a schedule it names must
// exist in the user's datastore (the failed lookup's reply is the error).
void check_ssids(json& errors, json const& args) {
    if (!args.contains("ssids") || !args["ssids"].is_array()) return;
    json const& entries = args["ssids"];
    for (size_t i = 0; i < entries.size(); ++i) {
        json const& entry = entries[i];
        if (text_member(entry, "ssid_profile") == nullptr) {
            errors.push_back(validation_error("ssids." + std::to_string(i) + ".ssid_profile", "argument not found"));
            continue;
        }
        web_validate_string(errors, entry, "ssid_profile", "TYPE_STRING_COMMUNITY");
        std::string const* scheduler = entry_scheduler(entry);
        if (scheduler == nullptr) continue;
        web_validate_string(errors, entry, "scheduler", "TYPE_RESTRICTED_NAME_NO_ANY");
        json found;
        if (!schedule_named(*scheduler, get_value_from_args(args["user"], "edit_mode"), found))
            errors.push_back(std::move(found));
    }
}

// A WIDS shared key with its "<name>_input_mode": checked only when the key
// is a text that is not empty and its mode is a text.
member_check check_wids_shared_key() {
    member_check const secret = check_secret("TYPE_WIDS_SHARED_KEY", "TYPE_WIDS_SHARED_KEY_SECRET");
    return [secret](json& errors, json const& wids, std::string const& name) {
        std::string const* key = text_member(wids, name);
        if (key == nullptr || key->empty() || text_member(wids, name + "_input_mode") == nullptr) return;
        secret(errors, wids, name);
    };
}

// The location's WIDS settings (inner object "wids"), in command order,
// with the order of their checks.
family_desc make_wids() {
    family_desc f;
    auto const member = [](std::string name, member_check check) { return plain(std::move(name), std::move(check)); };
    f.members = {nested("wids", "wids",
                        wids_settings_members(member, plain("wids_disable", check_bool()),
                                              secret("shared_key", check_wids_shared_key(), false)),
                        {"wids_disable", "blacklist_objgroup", "whitelist_objgroup", "shared_key", "wids_profile"})};
    return f;
}

family_desc const& wids_settings() {
    static family_desc const wids = make_wids();
    return wids;
}

// The SSID list is replaced as a whole, then the WIDS settings follow.
void ssids_and_wids_commands(std::vector<std::string>& commands, json const& args, attr_params const& path) {
    if (args.contains("ssids") && args["ssids"].is_array())
        location_ssids_commands(path.object_id, args["ssids"], commands);
    family_member_commands(wids_settings(), args, path, commands);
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
    f.set_one_not_found = "profile not found";
    // In command order.
    f.members = {
        hex("description", check_description()),
        plain("mode_tunnel", check_bool()),
        plain("radio_2g_profile", check_type_nullable("TYPE_STRING_COMMUNITY")),
        plain("radio_5g_profile", check_type_nullable("TYPE_STRING_COMMUNITY")),
        plain("radio_6g_profile", check_type_nullable("TYPE_STRING_COMMUNITY")),
        plain("ap_profile", check_type_nullable("TYPE_STRING_COMMUNITY")),
        plain("skyloom_profile", check_type_nullable("TYPE_STRING_COMMUNITY")),
        plain("timezone", check_type_nullable("TYPE_TIMEZONE_OFFSET")),
    };
    f.check_order = {"description", "mode_tunnel",      "skyloom_profile",  "timezone",
                     "ap_profile",  "radio_2g_profile", "radio_5g_profile", "radio_6g_profile"};
    f.check = [](json& errors, json const& args) {
        check_ssids(errors, args);
        check_wids_settings(errors, args);
    };
    f.commands = ssids_and_wids_commands;
    return f;
}

// Sets args.only_relationships in the request itself, as the callers of the
// relationships methods expect to see it afterwards.
bool with_relationships_form(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args", json::object()}})) return false;
    const_cast<json&>(req)["args"][kOnlyRelationships] = true;
    return true;
}

// Lists the pools of location `name` for its deletion. False: the listing
// failed (logged).
bool ip_pool_delete_list(std::string const& name, std::string const& mode, json& pools) {
    if (get_all_pools_from_location(pools, mode, name)) return true;
    WEB_LOG_ERROR("failed to get all ip pools");
    return false;
}

}  // namespace

void check_wids_settings(json& errors, json const& args) { family_member_checks(wids_settings(), args, errors); }

void location_ssids_commands(std::string const& location, json const& entries, std::vector<std::string>& commands) {
    attr_params p{"", "wlc", "locations", location, "ssids"};
    commands.push_back(p.perform_operation(OBJ_DEFAULT));
    if (!entries.is_array()) return;
    for (auto const& entry : entries) {
        std::string const* profile = text_member(entry, "ssid_profile");
        if (profile == nullptr) continue;
        p.value2 = *profile;
        std::string const create = p.perform_operation(OBJ_CREATE);
        std::string const* scheduler = entry_scheduler(entry);
        if (scheduler != nullptr) commands.push_back(with_attr_set(create, "scheduler", *scheduler));
        commands.push_back(create);
    }
}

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

bool rpc_wlc_configuration_ap_locations_relationship_all(json const& req, json& resp) {
    return with_relationships_form(req, resp) && family_get_all(locations_family(), req, resp);
}
bool rpc_wlc_configuration_ap_locations_relationship_by_id(json const& req, json& resp) {
    return with_relationships_form(req, resp) && family_get_one(locations_family(), req, resp);
}

// Each location goes with its pools in one transaction: a location the
// device refuses keeps them. A listing that fails ends the request; what was
// deleted before stays in "data" beside the error.
bool rpc_wlc_configuration_ap_locations_delete_list(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.ids", json::array()}, {"args.user.edit_mode", ""}})) return false;
    json const& args = req["args"];
    std::string const mode = args["user"]["edit_mode"].get<std::string>();
    if (!check_edit_mode(resp, mode) || !check_mode_sendable(resp, mode)) return false;
    json errors = json::array();
    if (!check_elements(args["ids"], "ids", errors)) return rpc_errors_array(resp, errors);

    json deleted = json::array();
    json removed_pools = json::array();
    json failed = json::array();
    for (auto const& element : args["ids"]) {
        std::string const& name = element.get_ref<std::string const&>();
        json pools;
        if (!ip_pool_delete_list(name, mode, pools)) {
            resp["data"] = {{"locations", deleted}, {"ippools", removed_pools}};
            return rpc_generic_error(resp, "removing ip pools from location " + name + " has failed");
        }
        std::vector<std::string> commands;
        for (auto const& pool : pools)
            commands.push_back(
                attr_params{"", "wlc", "ippools", get_value_from_args(pool, "id")}.perform_operation(OBJ_DEFAULT));
        commands.push_back(attr_params{"", "wlc", "locations", name}.perform_operation(OBJ_DEFAULT));
        json message;
        if (!apply_deletion(stringize_transaction(commands), message)) {
            WEB_LOG_ERROR("removing location %s has failed", element.dump().c_str());
            failed.push_back(message);
            continue;
        }
        deleted.push_back(element);
        if (!pools.empty()) removed_pools.push_back(pools);
    }
    resp["data"] = {{"locations", deleted}, {"ippools", removed_pools}};
    if (!failed.empty()) return rpc_errors_array(resp, failed);
    return true;
}
