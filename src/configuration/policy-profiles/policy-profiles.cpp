// AP traffic-policy profiles on the family engine: the table of the nine
// directions, which drives the record's decoder, the member table and its
// checks; the modes' particular commands ("off" returns a mode to its
// default); and the relationship to the SSID profiles, with the band that
// names a profile.
#include "configuration/policy-profiles/policy-profiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "configuration/ap-location/location-relationships.h"
#include "configuration/ssid-profiles/ssid-profiles.h"
#include "core/records.h"
#include "core/validation.h"

namespace {

// The directions, in the record's order (mode n at 505 + 4n, rate n at
// 541 + 4n) and the order of checks and commands.
char const* const kDirections[QIVCONFIG_WLC_POLICY_AP_DIRECTIONS] = {
    "station_input",   "station_output",   "vap_input",
    "vap_output",      "broadcast_input",  "broadcast_output",
    "multicast_input", "multicast_output", "unknown_unicast_input",
};

char const kOff[] = "off";

// A mode other than "off" is a word of the device's type.
void check_mode(json& errors, json const& obj, std::string const& name) {
    if (!obj.contains(name) || obj[name] == kOff) return;
    qiv_validate_field_value_by_xml(errors, obj, name.c_str(), "TYPE_WLC_POLICY_AP_MODE");
}

// "off" returns the mode to its default; any other text, "" too, is set.
void mode_commands(std::vector<std::string>& commands, json const& obj, attr_params p) {
    if (!obj.contains(p.name) || !obj[p.name].is_string()) return;
    std::string const value = obj[p.name];
    if (value == kOff) {
        commands.push_back(p.perform_operation(ATTR_DEFAULT));
        return;
    }
    p.value2 = value;
    commands.push_back(p.perform_operation(ATTR_SET));
}

family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.policy_profiles";
    f.list = "policy-profiles-ap";
    f.record_size = sizeof(QIVconfig_wlc_policy_profile_ap_s);
    f.reader_limit = QIVCONFIG_WLC_POLICY_PROFILES_AP_MAX;
    f.max_count = QIVCONFIG_WLC_POLICY_PROFILES_AP_MAX;
    f.decode = [](unsigned char const* record) {
        return policy_profile2json(*reinterpret_cast<QIVconfig_wlc_policy_profile_ap_s const*>(record));
    };
    // The description, the nine modes, the nine rates; "<d>_enable" is
    // derived by the device from the mode and never sent.
    f.members.push_back(hex("description", check_description()));
    for (char const* d : kDirections) f.members.push_back(custom(std::string(d) + "_mode", check_mode, mode_commands));
    for (char const* d : kDirections)
        f.members.push_back(plain(std::string(d) + "_rate", check_type("TYPE_WLC_POLICY_AP_RATE")));
    return f;
}

char const* const kBandMembers[][2] = {
    {"policy_profile_ap_2g", "2g"},
    {"policy_profile_ap_5g", "5g"},
    {"policy_profile_ap_6g", "6g"},
};

// The match finds the first band whose member names the profile and leaves
// it for the projection of the same pair, which get_relationships makes
// right after a match.
struct band_match {
    std::shared_ptr<std::string> band = std::make_shared<std::string>();

    relationship_match match() const {
        auto b = band;
        return [b](json const& profile, json const& ssid) {
            if (!profile.is_object() || !ssid.is_object() || !profile.contains("id")) return false;
            for (auto const& [member, name] : kBandMembers)
                if (ssid.contains(member) && ssid[member] == profile["id"]) {
                    *b = name;
                    return true;
                }
            return false;
        };
    }
    relationship_project project() const {
        auto b = band;
        return [b](json const& ssid) {
            return json{
                {"ssid", ssid.value("id", json())}, {"description", ssid.value("description", json())}, {"band", *b}};
        };
    }
};

}  // namespace

family_relationship const& policy_profiles_ssids() {
    static family_relationship const r = [] {
        band_match const bands;
        family_relationship out;
        out.referrers = read_ssid_profiles;
        out.match = bands.match();
        out.project = bands.project();
        return out;
    }();
    return r;
}

// The numbers of the packed record are copied out, never bound by reference.
json policy_profile2json(QIVconfig_wlc_policy_profile_ap_s const& r) {
    json out = {{"id", record_text(r.name)}, {"description", record_text(r.description)}};
    for (size_t n = 0; n < QIVCONFIG_WLC_POLICY_AP_DIRECTIONS; ++n) {
        uint32_t const mode = r.mode[n];
        uint32_t const rate = r.rate[n];
        char const* text = QIVconfig_wlc_policy_profile_ap_mode_stringize(mode);
        // A value the library does not name shows as "off", the first word.
        std::string const word = text != nullptr ? text : kOff;
        bool const on = word != kOff;
        std::string const d = kDirections[n];
        out[d + "_mode"] = word;
        out[d + "_enable"] = on;
        out[d + "_rate"] = on ? std::to_string(rate) : std::string();
    }
    return out;
}

family_desc const& policy_profiles_family() {
    static family_desc const family = make_family();
    return family;
}

json get_relationships_policy_profiles_ssid_profiles(json const& profiles, json const& ssids) {
    band_match const bands;
    return get_relationships(profiles, ssids, bands.match(), bands.project(), relationship_profile_id);
}
