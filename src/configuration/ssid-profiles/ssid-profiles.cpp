// SSID profiles on the family engine: the record's decoder, the read of
// each profile's bands, the member table with the bands and MAC
// authentication, the defaults of a new profile, and the AP locations whose
// SSID entries name a profile (listed and re-pointed through the location
// family); the MAC object groups a profile can name.
#include "configuration/ssid-profiles/ssid-profiles.h"

#include <algorithm>
#include <string>
#include <vector>

#include "configuration/ap-location/ap-location.h"
#include "configuration/ap-location/location-relationships.h"
#include "core/checks.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/setters.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "qivconfig_object_group.h"

namespace {

// "auto" for the stored automatic value, else the number in decimal.
std::string vlan_priority_text(int32_t priority) {
    // Text in both cases, so the member keeps one JSON type: a stored 5 shows as "5", not as the
    // number 5.
    return priority == QIVCONFIG_WLC_SSID_VLAN_PRIORITY_AUTO ? "auto" : std::to_string(priority);
}

// A value the library does not name shows as the first text of its list.
std::string enum_text(char const* text, char const* first) { return text != nullptr ? text : first; }

// Runs as the family's nested read, after decode has given the profile an empty "band" array, and
// replaces that array with the names read under the profile's id. On failure the profile is left
// as it was and error takes whatever the band read left behind.
bool read_bands(json& profile, std::string const& mode, json& error) {
    json bands;
    if (!get_bands_for_ssid_profile(bands, mode, profile.value("id", ""))) {
        error = std::move(bands);
        return false;
    }
    profile["band"] = std::move(bands);
    return true;
}

// The list is both the set of legal values and the text of the error message, in this order. The
// comparison is exact, so "wpa2" is refused.
std::vector<std::string> const kSecurityModes = {
    "off",       "OWE",    "WPA",     "WPA2",    "WPA3",        "WPA_WPA2",
    "WPA2_WPA3", "WPA_1X", "WPA2_1X", "WPA3_1X", "WPA_WPA2_1X", "WPA2_WPA3_1X",
};
std::vector<std::string> const kBands = {"2g", "5g", "6g"};
// The first entries of this list and the next, "local" and "permit", are also the fallback texts
// in ssid_profile2json. They are written out there and do not follow a change made here.
std::vector<std::string> const kMacAuthModes = {"local", "radius"};
std::vector<std::string> const kMacAuthPolicies = {"permit", "deny"};

// The switches, in the order they are checked.
char const* const kSwitches[] = {
    "enable",        "station_isolation", "local_switching", "w802_11r",         "w802_11kv",
    "portal_enable", "general_vlan_mode", "vlan_trunk",      "priority_by_dscp", "pmksa_caching",
    "check_signal",  "band_steer_mode",   "hidden",          "arp_inspection",
};

// Kept out of check_order: the family's own check goes through these three, because it looks at
// the type of the value before it applies the member check.
char const* const kPolicyProfiles[] = {"policy_profile_ap_2g", "policy_profile_ap_5g", "policy_profile_ap_6g"};

// Gives a pointer into obj, valid only while obj lives and is not changed, or nullptr when the
// member is absent or is no text. Callers can thus tell "not given" from an empty text.
std::string const* text_member(json const& obj, char const* name) {
    return obj.contains(name) && obj[name].is_string() ? &obj[name].get_ref<std::string const&>() : nullptr;
}

// An absent mode passes, so a change may leave it out; a null or a number does not, because JSON
// values are compared and neither equals a text. The message ends in the value as JSON, so "WEP"
// gives: ...'WPA2_WPA3_1X', but "WEP" is given.
void check_security_mode(json& errors, json const& args, std::string const& name) {
    if (!args.contains(name)) return;
    for (auto const& mode : kSecurityModes)
        if (args[name] == json(mode)) return;
    std::string text = "Illegal value, 'security_mode' can only be one of: ";
    for (auto const& mode : kSecurityModes) text += "'" + mode + "',";
    errors.push_back(validation_error(name, text + " but " + args[name].dump() + " is given"));
}

// Hands over the function and not a fixed type, so that the type the key must match can depend on
// the key's input mode.
void check_key(json& errors, json const& args, std::string const& name) {
    web_validate_password(errors, args, name, key_wpa_type_for_mode);
}

// MAC authentication: switched off, nothing else is looked at; switched on,
// the mode and the policy, and the group where its text is written.
void check_mac_auth(json& errors, json const& args, std::string const& name) {
    if (!args.contains(name)) return;
    web_validate_bool(errors, args, name);
    // Compared with the text "true": a JSON boolean true is not equal to it and ends the checks
    // here too.
    if (args[name] != "true") return;
    web_check_value_in_nullable(errors, args, "mac_auth_mode", kMacAuthModes);
    web_check_value_in_nullable(errors, args, "mac_auth_policy", kMacAuthPolicies);
    // With "radius" the group's text is never sent, band_and_mac_auth_commands writes "any" in its
    // place, so it is not checked. An absent mode counts as null, which is not "radius", and the
    // group is then checked.
    if (args.value("mac_auth_mode", json()) != json("radius"))
        web_validate_string_nullable(errors, args, "mac_auth_objgroup", "TYPE_RESTRICTED_NAME");
}

// Only a wrong type ends the check early, since a non-array has no elements to judge. After that
// the errors add up: one for too many bands and one for each illegal element, so ["2g","7g","8g"]
// gives two. An empty array passes and later clears the bands. The 3 in the message is plain text
// and does not follow the constant.
void check_bands(json& errors, json const& args) {
    if (!args.contains("band")) return;
    json const& band = args["band"];
    if (!band.is_array()) {
        errors.push_back(rpc_error_incorrect_type("band", "[string, ...]"));
        return;
    }
    if (band.size() > QIVCONFIG_WLC_SSID_BANDS_MAX)
        errors.push_back(validation_error(
            "band", "There can't be more than 3 bands, but " + std::to_string(band.size()) + " bands were given"));
    for (auto const& element : band)
        if (std::none_of(kBands.begin(), kBands.end(), [&](std::string const& b) { return element == json(b); }))
            errors.push_back(validation_error(
                "band", "Illegal value, 'band' can only be '2g', '5g', '6g', but " + element.dump() + " is given"));
}

// The bands replaced as a whole, each created by its JSON text; then MAC
// authentication: switched off, its four attributes reset; switched on with
// a group, the policy, the mode, the switch and the group ("any" for a
// RADIUS check).
void band_and_mac_auth_commands(std::vector<std::string>& commands, json const& args, attr_params const& path) {
    // Without a "band" array the stored bands stay untouched; with an empty one the reset is sent
    // and no create follows it.
    if (args.contains("band") && args["band"].is_array()) {
        attr_params bands = path;
        bands.included_obj = "bands";
        // Has to precede the creates, or it would remove the bands they make. It is also built
        // before value2 takes a band, so it addresses the list and not one element.
        commands.push_back(bands.perform_operation(OBJ_DEFAULT));
        for (auto const& element : args["band"]) {
            // dump() keeps the JSON quotes, so the band 2g goes into the command as "2g" with its
            // quotation marks.
            bands.value2 = element.dump();
            commands.push_back(bands.perform_operation(OBJ_CREATE));
        }
    }
    std::string const* enabled = text_member(args, "mac_auth_enabled");
    // An absent switch, or one that is no text, leaves the stored MAC authentication alone:
    // resetting it takes a text other than "true".
    if (enabled == nullptr) return;
    if (*enabled != "true") {
        set_default_params(commands, args,
                           {"mac_auth_policy", "mac_auth_mode", "mac_auth_objgroup", "mac_auth_enabled"}, path);
        return;
    }
    std::string const* group = text_member(args, "mac_auth_objgroup");
    // Without a group given as text nothing is sent, not even the switch. A caller who turns on
    // the RADIUS check must therefore pass a group as well, although its text is not used.
    if (group == nullptr) return;
    set_string_params(commands, args, {"mac_auth_policy", "mac_auth_mode", "mac_auth_enabled"}, path);
    attr_params p = path;
    p.name = "mac_auth_objgroup";
    std::string const* mode = text_member(args, "mac_auth_mode");
    // Mode "radius" with group "lab" writes "any"; mode "local", or no mode at all, writes "lab".
    p.value2 = mode != nullptr && *mode == "radius" ? "any" : *group;
    commands.push_back(p.perform_operation(ATTR_SET));
}

// A new profile is switched on and offered on 2g and 5g with band steering:
// the commands of the set_one that gives it these values.
void create_defaults(json const& args, attr_params const& path, std::vector<std::string>& commands, json&) {
    // The values have the form of a request, switches as text and bands as an array, because they
    // run through the same member table and hooks as a set_one. The family is fetched when this
    // hook runs; make_family only stores the function, so the static family is complete by then
    // and its initialization is not entered again.
    json defaults = {
        {"id", args.value("id", json())}, {"band", {"2g", "5g"}}, {"band_steer_mode", "true"}, {"enable", "true"}};
    family_member_commands(ssid_profiles_family(), defaults, path, commands);
}

// Ties the parts together: decode builds the object, read_bands completes it, members and
// band_and_mac_auth_commands make the commands, and check_order with the extra check validates. A
// new member needs an entry in members, its name in the check order, and a line in
// ssid_profile2json to be shown.
family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.ssid_profiles";
    f.list = "ssids";
    // The locations that name a deleted profile stop naming it.
    f.after_delete = remove_from_locations("ssids");
    f.record_size = sizeof(QIVconfig_wlc_ssid_s);
    f.reader_limit = QIVCONFIG_WLC_SSIDS_MAX;
    f.max_count = QIVCONFIG_WLC_SSIDS_MAX;
    // A record carries no bands, they are a list of their own below the profile, so an empty array
    // holds the place until read_bands fills it.
    f.decode = [](unsigned char const* record) {
        return ssid_profile2json(*reinterpret_cast<QIVconfig_wlc_ssid_s const*>(record), json::array());
    };
    f.nested_read = read_bands;
    f.follow_up = create_defaults;

    // Shared by five members and copied into the lambda of f.check below. That lambda outlives
    // this function, so capturing the check by reference would leave it dangling.
    member_check const community = check_type_nullable("TYPE_STRING_COMMUNITY");
    // In the order the commands are sent; the bands and MAC authentication follow.
    f.members = {
        hex("description", check_description()),
        plain("vlan_priority", check_type("TYPE_VLAN_PRIORITY")),
        plain("security_mode", check_security_mode),
        plain("vlan_id",
              [](json& errors, json const& args, std::string const& name) {
                  // Takes a text that may name several VLANs, unlike general_vlan_id, which is a
                  // single number.
                  web_validate_vlan_range_nullable(errors, args, name, "TYPE_VLAN_ID_1_4094_RANGE");
              }),
        plain("general_vlan_id", check_type("TYPE_VLAN_ID_0_4094")),
        plain("sta_limit", check_type("TYPE_UINT_0_64")),
        plain("minimal_signal", check_type("TYPE_SOFTGRE_INT_100_1")),
        plain("check_signal_timeout", check_type("TYPE_INT_1_300")),
        plain("roaming_signal", check_type("TYPE_SOFTGRE_INT_100_1")),
        plain("inactivity_timeout", check_type("TYPE_UINT_0_86400")),
        plain("enable", check_bool()),
        plain("portal_enable", check_bool()),
        plain("general_vlan_mode", check_bool()),
        plain("vlan_trunk", check_bool()),
        plain("priority_by_dscp", check_bool()),
        plain("pmksa_caching", check_bool()),
        plain("check_signal", check_bool()),
        plain("band_steer_mode", check_bool()),
        plain("hidden", check_bool()),
        plain("station_isolation", check_bool()),
        plain("local_switching", check_bool()),
        plain("w802_11r", check_bool()),
        plain("w802_11kv", check_bool()),
        plain("radius_profile", community),
        plain("portal_profile", community),
        plain("policy_profile_ap_2g", community),
        plain("policy_profile_ap_5g", community),
        plain("policy_profile_ap_6g", community),
        plain("arp_inspection", check_bool()),
        hex("ssid", check_type("TYPE_SSID")),
        secret("key_wpa", check_key, false),
        check_only("mac_auth_enabled", check_mac_auth),
    };
    // Names 29 of the 32 members; the three left out are the policy profiles.
    f.check_order = {"description"};
    for (char const* name : kSwitches) f.check_order.push_back(name);
    for (char const* name : {"ssid", "radius_profile", "portal_profile", "vlan_id", "general_vlan_id", "vlan_priority",
                             "security_mode", "roaming_signal", "check_signal_timeout", "minimal_signal", "sta_limit",
                             "inactivity_timeout", "key_wpa", "mac_auth_enabled"})
        f.check_order.push_back(name);
    // The bands are checked whatever their type, then the policy profiles.
    f.check = [community](json& errors, json const& args) {
        check_bands(errors, args);
        // An absent member and a text go through the member check; a value of another type is
        // passed over.
        for (char const* name : kPolicyProfiles)
            if (!args.contains(name) || args[name].is_string()) community(errors, args, name);
    };
    f.commands = band_and_mac_auth_commands;
    return f;
}

// The locations that name a profile in one of their SSID entries.
bool location_lists(json const& profile, json const& location) {
    // The guards keep the indexing below on members that exist, and a location without an SSID
    // list simply names no profile.
    if (!profile.contains("id") || !location.contains("ssids") || !location["ssids"].is_array()) return false;
    for (auto const& entry : location["ssids"]) {
        // value() throws on anything but an object, hence the test. An entry without a name counts
        // as "", which can match only a profile whose id is "".
        json const name = entry.is_object() ? entry.value("ssid_profile", json("")) : json("");
        if (name == profile["id"]) return true;
    }
    return false;
}

// Private key that carries the change inside the request's arguments: set_reference in
// ssid_profiles_locations writes it, and repoint_location takes it out again before the request
// goes on to the location family.
char const kRepoint[] = "ssid_profile_repointed";

// Re-points one location: its own SSID entries, each with its schedule, the
// entries that named "from" naming "to", through the location's set_one.
bool repoint_location(json const& req, json& resp) {
    // The request is const and gets a new "ssids" list, so the work is done on a copy.
    json request = req;
    json& args = request["args"];
    // Copied, not referenced, because the next line erases the member it comes from.
    json const change = args[kRepoint];
    args.erase(kRepoint);
    if (!check_contains(request, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    if (!check_mode_sendable(resp, get_value_from_args(args["user"], "edit_mode"))) return false;
    family_desc const& locations = locations_family();
    json data;
    // Two different ends: false means that the look-up failed and resp already holds the error,
    // while null data means that no such location exists.
    if (!family_look_up(locations, args, get_value_from_args(args, "id"), data, resp)) return false;
    if (data.is_null()) return rpc_generic_error(resp, locations.not_found);
    json entries = json::array();
    // The full list is rebuilt, including entries that stay the same, as the set_one below
    // receives the list as a whole. With "a" re-pointed to "c", the entries a/night and b/""
    // become c/night and b/"". A location without a list gets an empty one.
    if (data.is_object() && data.contains("ssids") && data["ssids"].is_array())
        for (auto const& entry : data["ssids"]) {
            json e = {{"ssid_profile", entry.value("ssid_profile", json(""))},
                      {"scheduler", entry.value("scheduler", json(""))}};
            if (e["ssid_profile"] == change["from"]) e["ssid_profile"] = change["to"];
            entries.push_back(std::move(e));
        }
    args["ssids"] = std::move(entries);
    return family_set_one(locations_family(), request, resp);
}

}  // namespace

// Describes the link from locations to profiles: referrers reads the locations, location_lists
// picks those that name a profile, and location_relationship_entry shapes what is listed. A
// re-pointing goes through set_reference, which only notes the change in the arguments, and then
// repoint_location, which carries it out. This detour exists because the reference sits inside a
// list and not in a plain member of the location.
family_relationship const& ssid_profiles_locations() {
    static family_relationship const r = [] {
        family_relationship r;
        r.referrers = [](json& out, std::string const& mode) { return get_all_locations(out, mode, true); };
        r.match = location_lists;
        r.project = location_relationship_entry;
        r.set_reference = [](json& args, json const& related, char const* from, char const* to) {
            // The id comes from the entry's "location" member; without one it is set to null.
            args["id"] = related.value("location", json());
            args[kRepoint] = {{"from", from}, {"to", to}};
        };
        r.referrer_set_one = repoint_location;
        r.referrer_get_one = engine_method<&locations_family, &family_get_one>;
        return r;
    }();
    return r;
}

// A plain text and not an object, so "band" reads back in the shape a request gives it:
// ["2g","5g"].
json ssid_band2json(QIVconfig_wlc_ssid_band_s const& r) { return json(record_text(r.name)); }

bool get_bands_for_ssid_profile(json& out, std::string const& mode, std::string const& id) {
    attr_params p{mode, "wlc", "ssids", id, "bands"};
    p.value2 = "all";
    json bands;
    bool ok = get_record_list<QIVconfig_wlc_ssid_band_s>(p.perform_operation(OBJ_GET_BY_FILTER),
                                                         QIVCONFIG_WLC_SSID_BANDS_MAX, bands, ssid_band2json);
    // Moved out on failure too, since it then holds the error that read_bands passes on.
    out = std::move(bands);
    return ok;
}

// The numbers of the packed record are copied out (int32_t{...}), never bound by reference.
json ssid_profile2json(QIVconfig_wlc_ssid_s const& r, json bands) {
    // The input mode of the key is a constant and not read from the record. It is a mode for which
    // key_wpa_type_for_mode answers TYPE_KEY_WPA_SECRET, so the two texts belong together. MAC
    // mode and policy values unknown to the library show as "local" and "permit" and cannot be
    // told from the real ones here.
    return json{
        {"id", record_text(r.name)},
        {"description", record_text(r.description)},
        {"enable", r.enable != 0},
        {"ssid", record_text(r.ssid)},
        {"radius_profile", record_text(r.radius_profile)},
        {"portal_enable", r.portal_enable != 0},
        {"portal_profile", record_text(r.portal_profile)},
        {"vlan_id", record_text(r.vlan_id)},
        {"general_vlan_id", uint32_t{r.general_vlan_id}},
        {"general_vlan_mode", r.general_vlan_mode != 0},
        {"vlan_priority", vlan_priority_text(int32_t{r.vlan_priority})},
        {"vlan_trunk", r.vlan_trunk != 0},
        {"arp_inspection", r.arp_inspection != 0},
        {"priority_by_dscp", r.priority_by_dscp != 0},
        {"security_mode", record_text(r.security_mode)},
        {"sta_limit", int32_t{r.sta_limit}},
        {"pmksa_caching", r.pmksa_caching != 0},
        {"check_signal", r.check_signal != 0},
        {"minimal_signal", int32_t{r.minimal_signal}},
        {"check_signal_timeout", int32_t{r.check_signal_timeout}},
        {"roaming_signal", int32_t{r.roaming_signal}},
        {"band_steer_mode", r.band_steer_mode != 0},
        {"hidden", r.hidden != 0},
        {"key_wpa", record_text(r.key_wpa)},
        {"key_wpa_input_mode", "ascii-text encrypted"},
        {"inactivity_timeout", int32_t{r.inactivity_timeout}},
        {"station_isolation", r.station_isolation != 0},
        {"local_switching", r.local_switching != 0},
        {"w802_11r", r.w802_11r != 0},
        {"w802_11kv", r.w802_11kv != 0},
        {"mac_auth_enabled", r.mac_auth_enabled != 0},
        {"mac_auth_mode", enum_text(QIVconfig_wlc_ssid_mac_auth_mode_stringize(r.mac_auth_mode), "local")},
        {"mac_auth_policy", enum_text(QIVconfig_wlc_ssid_mac_auth_policy_stringize(r.mac_auth_policy), "permit")},
        {"mac_auth_objgroup", record_text(r.mac_auth_objgroup)},
        {"policy_profile_ap_2g", record_text(r.policy_profile_ap_2g)},
        {"policy_profile_ap_5g", record_text(r.policy_profile_ap_5g)},
        {"policy_profile_ap_6g", record_text(r.policy_profile_ap_6g)},
        {"band", std::move(bands)},
    };
}

// First use builds the family; create_defaults relies on getting this same object back.
family_desc const& ssid_profiles_family() {
    static family_desc const family = make_family();
    return family;
}

// The empty object stands in for request arguments, as this read serves other code and not a
// request.
bool read_ssid_profiles(json& out, std::string const& mode) {
    return family_read(ssid_profiles_family(), mode, json::object(), out);
}


// Only the exact text "ascii-text none" selects TYPE_KEY_WPA. Any other mode, an empty or unknown
// one included, falls to TYPE_KEY_WPA_SECRET.
std::string key_wpa_type_for_mode(std::string const& mode) {
    return mode == "ascii-text none" ? "TYPE_KEY_WPA" : "TYPE_KEY_WPA_SECRET";
}

// Uses the same match and entry functions as ssid_profiles_locations, so both agree on which
// locations name a profile.
json get_relationships_ssid_profiles_locations(json const& profiles, json const& locations) {
    return get_relationships(profiles, locations, location_lists, location_relationship_entry, relationship_profile_id);
}

json object_group_mac2json(QIVconfig_object_group_mac_s const& r) {
    return json{{"name", record_text(r.name)}, {"description", record_text(r.description)}};
}

// Fills out with one name and description per group; when it returns false, out does not hold a
// list.
bool get_all_object_group_mac(json& out, std::string const& mode) {
    attr_params p{mode, "object-group", "macs"};
    p.value2 = "all";
    return get_record_list<QIVconfig_object_group_mac_s>(p.perform_operation(OBJ_GET_BY_FILTER),
                                                         QIVCONFIG_OBJECT_GROUP_MACS_MAX, out, object_group_mac2json);
}


// The edit mode must be known to exist before it is indexed below. After a failed read, groups
// holds what the read left as its error, and that becomes the reply.
bool rpc_object_group_mac_get_all(json const& req, json& resp) {
    if (!check_contains(req, resp, {{"args.user.edit_mode", ""}})) return false;
    json groups;
    if (!get_all_object_group_mac(groups, req["args"]["user"]["edit_mode"].get<std::string>()))
        return rpc_read_error(resp, groups);
    return rpc_success(resp, groups);
}
