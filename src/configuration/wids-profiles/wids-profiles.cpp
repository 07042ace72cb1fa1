// WIDS profiles on the family engine: the record's decoder with its three
// word tables, the member table of the nested settings (the two "wips"
// members are attributes of the profile itself, the other three sub-objects
// nested objects of it on the device), and the three kinds of referrer:
// locations (listed and re-pointed), per-AP settings (listed) and the
// common settings (named or not).
#include "configuration/wids-profiles/wids-profiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "configuration/ap-location/ap-location.h"
#include "configuration/ap-personal-settings/ap-personal-settings.h"
#include "configuration/common-settings/common-settings.h"
#include "core/checks.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"
#include "utils/value-tables.h"

using nweb::utils::text_of_value;

namespace {

// The flood thresholds in record and command order.
char const* const kThresholds[QIVCONFIG_WLC_WIDS_DOS_THRESHOLDS] = {
    "threshold_leap",   "threshold_assoc",    "threshold_reassoc",      "threshold_disassoc", "threshold_probe",
    "threshold_beacon", "threshold_blockack", "threshold_blockack_req", "threshold_ps_poll",  "threshold_auth",
    "threshold_deauth", "threshold_rts",      "threshold_cts",
};

// A sub-object given as anything but an object.
void refuse_no_object(json& errors, json const&, std::string const& name) {
    // The error is filed under the sub-object's own name, so "scan": 5 gives "scan must be object"
    // for "scan". The offending value is not quoted.
    errors.push_back(validation_error(name, json{{"msg", name + " must be object"}, {"type", "TYPE_OBJECT_WEB"}}));
}

// Builds the description that wids_profiles_family keeps. The member names here and the keys
// wids_profile2json writes have to stay the same, so that a profile is read and changed under one
// set of names.
family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.wids_profiles";
    f.list = "wids-profiles";
    f.record_size = sizeof(QIVconfig_wlc_wids_profile_s);
    f.reader_limit = QIVCONFIG_WLC_WIDS_PROFILES_MAX;
    f.max_count = QIVCONFIG_WLC_WIDS_PROFILES_MAX;
    // The cast relies on record_size above: each record handed over has to be a whole
    // QIVconfig_wlc_wids_profile_s.
    f.decode = [](unsigned char const* record) {
        return wids_profile2json(*reinterpret_cast<QIVconfig_wlc_wids_profile_s const*>(record));
    };
    // The members of "dos_detection" are gathered before the table because the thresholds come
    // from a loop. They are sent as interval, trap_send_period, the thresholds in kThresholds
    // order, then enable.
    std::vector<family_member> dos{plain("interval", check_type("TYPE_WIDS_DOS_INTERVAL")),
                                   plain("trap_send_period", check_type("TYPE_WIDS_DOS_TRAP_SEND_PERIOD"))};
    for (char const* t : kThresholds) dos.push_back(plain(t, check_type("TYPE_WIDS_DOS_THRESHOLD")));
    // Pushed last, so the switch is sent after the values it goes with, although dos_order has it
    // checked first.
    dos.push_back(required("enable", check_bool()));
    // The sub-objects' members are sent in the order of the tables below and
    // checked in the order their lists give.
    std::vector<std::string> dos_order{"enable", "interval", "trap_send_period"};
    // Filled from the same table as `dos`, so a threshold added to kThresholds gets into both
    // lists and neither has to be edited by hand.
    for (char const* t : kThresholds) dos_order.push_back(t);
    // The second argument of nested is the name of the object on the device, and it is empty for
    // "wips", whose members belong to the profile itself. The list after the members is the
    // checking order: "bruteforce_detection" sends mac_ban_enable first but checks enable first.
    // An empty list gives no separate order. `dos` and `dos_order` are moved from here and must
    // not be used afterwards.
    f.members = {
        hex("description", check_description()),
        nested("wips", "",
               {required("prevention_mode", check_type("TYPE_WIDS_PREVENTION_MODE")),
                required("attack_stats_trap_send_period", check_type("TYPE_WIDS_ATTACK_STATS_TRAP_SEND_PERIOD"))},
               {}, refuse_no_object),
        nested("scan", "scan",
               {plain("mode", check_type("TYPE_WIDS_SCAN_MODE")),
                plain("interface", check_type("TYPE_WIDS_SCAN_INTERFACE")),
                plain("passive_interval", check_type("TYPE_WIDS_PASSIVE_INTERVAL")),
                plain("passive_time", check_type("TYPE_WIDS_PASSIVE_TIME")),
                plain("sentry_time", check_type("TYPE_WIDS_SENTRY_TIME"))},
               {}, refuse_no_object),
        nested("bruteforce_detection", "bruteforce-detection",
               {required("mac_ban_enable", check_bool()), required("enable", check_bool()),
                plain("threshold", check_type("TYPE_WIDS_THRESHOLD")),
                plain("interval", check_type("TYPE_WIDS_BRUTEFORCE_INTERVAL")),
                plain("mac_ban_timeout", check_type("TYPE_WIDS_MAC_BAN_TIMEOUT"))},
               {"enable", "threshold", "interval", "mac_ban_enable", "mac_ban_timeout"}, refuse_no_object),
        nested("dos_detection", "dos-detection", std::move(dos), std::move(dos_order), refuse_no_object),
    };
    return f;
}

// A referrer names the profile in "wids"."wids_profile".
bool names_profile(json const& profile, json const& referrer) {
    // A referrer without a "wids" object, or with null there, names no profile. The tests run
    // before the reads because both values are const and a missing key must not be indexed.
    if (!profile.contains("id") || !referrer.contains("wids") || !referrer["wids"].is_object()) return false;
    json const& wids = referrer["wids"];
    return wids.contains("wids_profile") && wids["wids_profile"] == profile["id"];
}

// The location's "id" is renamed to "location" here, and set_reference of wids_profiles_locations
// reads it back under that name, so the two have to change together. A missing member becomes
// null.
json location_entry(json const& location) {
    return json{{"location", location.value("id", json())}, {"description", location.value("description", json())}};
}

// A per-AP entry is identified by the "mac" of its settings, not by an "id".
json ap_entry(json const& ap) {
    return json{{"ap_personal_settings", ap.value("mac", json())}, {"description", ap.value("description", json())}};
}

// The pointer leads into the string held by `profile` and is good only while that object lives
// unchanged. get_ref is needed for this: the copy made by get would be gone on return. A missing
// id, or one that is not text, gives "".
char const* id_of(json const& profile) {
    return profile.contains("id") && profile["id"].is_string() ? profile["id"].get_ref<std::string const&>().c_str()
                                                               : "";
}

}  // namespace

// Built by the lambda on the first call and kept for the life of the program, so callers may hold
// the reference.
family_relationship const& wids_profiles_locations() {
    static family_relationship const r = [] {
        family_relationship r;
        r.referrers = [](json& out, std::string const& mode) { return get_all_locations(out, mode, true); };
        r.match = names_profile;
        r.project = location_entry;
        // Makes the arguments that point one location at the profile `to`. "wids" is replaced as a
        // whole by an object with this single member: for location "l1" and `to` "w2" the result
        // is {"id": "l1", "wids": {"wids_profile": "w2"}}.
        r.set_reference = [](json& args, json const& related, char const*, char const* to) {
            args["id"] = related.value("location", json());
            args["wids"] = json{{"wids_profile", to}};
        };
        // A location is read and changed through its own family's methods, so the locations' rules
        // apply to a re-pointing too.
        r.referrer_set_one = engine_method<&locations_family, &family_set_one>;
        r.referrer_get_one = engine_method<&locations_family, &family_get_one>;
        r.reads_reversed = true;
        return r;
    }();
    return r;
}

// Has no set_reference and no referrer methods, unlike the relationship with locations: per-AP
// settings are only listed here.
family_relationship const& wids_profiles_aps() {
    static family_relationship const r = [] {
        family_relationship r;
        r.referrers = [](json& out, std::string const& mode) {
            return family_read_as_get_all(aps_family(), mode, json::object(), out);
        };
        // The same matcher serves locations and per-AP settings, as it looks for
        // "wids"."wids_profile" in either.
        r.match = names_profile;
        r.project = ap_entry;
        r.reads_reversed = true;
        return r;
    }();
    return r;
}

namespace {

// Gives "" when `obj` is not an object, the member is missing or its value is not text, so callers
// can compare without testing first.
std::string text_at(json const& obj, char const* name) {
    return obj.is_object() && obj.contains(name) && obj[name].is_string() ? obj[name].get<std::string>()
                                                                          : std::string();
}

}  // namespace

// The numbers of the packed record are copied out (int32_t{...}), never bound by reference.
json wids_profile2json(QIVconfig_wlc_wids_profile_s const& r) {
    // Kept apart from the main object because the thresholds are added in a loop.
    json dos = {
        {"enable", r.dos_enable != 0},
        {"interval", int32_t{r.dos_interval}},
        {"trap_send_period", int32_t{r.dos_trap_send_period}},
    };
    // Name and value are paired by index alone: dos_thresholds[1] becomes "threshold_assoc".
    // Reordering kThresholds without the record would put values under wrong names.
    for (size_t i = 0; i < QIVCONFIG_WLC_WIDS_DOS_THRESHOLDS; ++i) dos[kThresholds[i]] = int32_t{r.dos_thresholds[i]};
    // Flags become booleans by a test against 0, and the three coded fields become words through
    // their value tables.
    return json{
        {"id", record_text(r.name)},
        {"description", record_text(r.description)},
        {"wips",
         {{"prevention_mode", text_of_value(QIVCONFIG_WLC_WIDS_PREVENTION_MODES, uint32_t{r.prevention_mode})},
          {"attack_stats_trap_send_period", int32_t{r.attack_stats_trap_send_period}}}},
        {"scan",
         {{"mode", text_of_value(QIVCONFIG_WLC_WIDS_SCAN_MODES, uint32_t{r.scan_mode})},
          {"interface", text_of_value(QIVCONFIG_WLC_WIDS_SCAN_INTERFACES, uint32_t{r.scan_interface})},
          {"passive_interval", int32_t{r.passive_interval}},
          {"passive_time", int32_t{r.passive_time}},
          {"sentry_time", int32_t{r.sentry_time}}}},
        {"bruteforce_detection",
         {{"enable", r.bruteforce_enable != 0},
          {"threshold", int32_t{r.bruteforce_threshold}},
          {"interval", int32_t{r.bruteforce_interval}},
          {"mac_ban_enable", r.mac_ban_enable != 0},
          {"mac_ban_timeout", int32_t{r.mac_ban_timeout}}}},
        {"dos_detection", std::move(dos)},
    };
}

// Uses the same matcher and entry as wids_profiles_locations, so the map and the relationship
// agree on who refers to a profile.
json get_relationships_wids_profiles_locations(json const& profiles, json const& locations) {
    return get_relationships(profiles, locations, names_profile, location_entry, id_of);
}

json get_relationships_wids_profiles_ap_personal_settings(json const& profiles, json const& aps) {
    return get_relationships(profiles, aps, names_profile, ap_entry, id_of);
}

// The caller decides through `member` how the three names are built and passes the last two
// members ready made. The result keeps a fixed order: blacklist, whitelist, profile, on_off, key.
std::vector<family_member> wids_settings_members(wids_member_maker const& member, family_member on_off,
                                                 family_member key) {
    return {member("blacklist_objgroup", check_type_nullable("TYPE_RESTRICTED_NAME")),
            member("whitelist_objgroup", check_type_nullable("TYPE_RESTRICTED_NAME")),
            member("wids_profile", check_type_nullable("TYPE_STRING_COMMUNITY")), std::move(on_off), std::move(key)};
}

family_desc const& wids_profiles_family() {
    static family_desc const family = make_family();
    return family;
}

// Whether the common settings name the profile; a failed read of either
// ends the request with that read's reply.
bool rpc_wids_profile_relationship_common_settings(json const& req, json& resp) {
    // Has to come first: the lines below index "args" and "user" without testing for them.
    if (!check_contains(req, resp, {{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    json const& args = req["args"];
    std::string const mode = get_value_from_args(args["user"], "edit_mode");
    if (!check_mode_sendable(resp, mode)) return false;
    family_desc const& profiles = wids_profiles_family();
    json profile;
    // There are two ways to fail: false means the lookup has already put its reply in resp, while
    // true with a null profile means that no profile has this id.
    if (!family_look_up(profiles, args, get_value_from_args(args, "id"), profile, resp)) return false;
    if (profile.is_null()) return rpc_generic_error(resp, profiles.not_found);
    json data, error;
    if (!singleton_read(common_settings_object(), mode, data, error)) return rpc_read_error(resp, error);
    // Common settings without a "wids" object, or with no text in "wids_profile", count as naming
    // "", which differs from any non-empty id.
    std::string const named = data.is_object() && data.contains("wids") ? text_at(data["wids"], "wids_profile") : "";
    // The id compared is the one in the profile that was read, not the text of the request.
    std::string const id = text_at(profile, "id");
    // With "w1" on both sides the reply is {"data": {"is_used_in_common_settings": true}}. The
    // assignment replaces whatever resp held before.
    resp = json{{"data", {{"is_used_in_common_settings", named == id}}}};
    return true;
}
