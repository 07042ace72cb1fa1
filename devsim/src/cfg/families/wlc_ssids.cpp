// The SSID profiles of the configuration manager: list "wlc|ssids", at most
// 400, each with its inner list "bands" (at most 3 of "2g", "5g", "6g"; a
// band created by its JSON text, "\"2g\"", is the band 2g).
//
// Profile record, 2691 bytes (qivconfig_wlc_ssid.h): name at 13, description
// (decoded text) at 249, enable at 505, network name (decoded) at 506, RADIUS
// profile at 539, portal switch at 775 and profile at 776, VLAN list at 1012,
// general VLAN (u32) at 1076 and its mode at 1080, VLAN priority (i32, 8 for
// "auto") at 1081, three flags at 1085, security mode at 1088, station limit
// at 1112, two flags at 1116, three i32 at 1118, band steering at 1130,
// hidden at 1132, the key's kind (u32) at 1133 and its encrypted form at
// 1137, inactivity time-out at 1657, five flags at 1661, the MAC
// authentication mode and policy (u32) at 1670 and 1674, its group at 1678,
// the three policy profiles at 1946, 2182 and 2418.
// Band record, 18 bytes: the band's name at 13.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"
#include "qivconfig_wlc_ssid.h"

namespace devsim::cfg {

namespace {

using record = QIVconfig_wlc_ssid_s;
using band_record = QIVconfig_wlc_ssid_band_s;

constexpr size_t kProfileNameLength = 235;
// The kind of a stored key in its block: a key is kept encrypted.
constexpr uint32_t kEncryptedKey = 1;

std::vector<std::string> const kSecurityModes = {
    "off",       "OWE",    "WPA",     "WPA2",    "WPA3",        "WPA_WPA2",
    "WPA2_WPA3", "WPA_1X", "WPA2_1X", "WPA3_1X", "WPA_WPA2_1X", "WPA2_WPA3_1X",
};
std::vector<std::string> const kBands = {"2g", "5g", "6g"};
std::vector<std::string> const kMacAuthModes = {"local", "radius"};    // values 0, 1
std::vector<std::string> const kMacAuthPolicies = {"permit", "deny"};  // values 0, 1

uint32_t position(std::vector<std::string> const& words, std::string const& word) {
    return static_cast<uint32_t>(std::find(words.begin(), words.end(), word) - words.begin()) % words.size();
}

struct flag_field {
    char const* attr;
    size_t offset;
    bool default_value;
};

flag_field const kFlags[] = {
    {"enable", offsetof(record, enable), false},
    {"portal-enable", offsetof(record, portal_enable), false},
    {"general-vlan-mode", offsetof(record, general_vlan_mode), false},
    {"vlan-trunk", offsetof(record, vlan_trunk), false},
    {"arp-inspection", offsetof(record, arp_inspection), false},
    {"priority-by-dscp", offsetof(record, priority_by_dscp), false},
    {"pmksa-caching", offsetof(record, pmksa_caching), true},
    {"check-signal", offsetof(record, check_signal), false},
    {"band-steer-mode", offsetof(record, band_steer_mode), false},
    {"hidden", offsetof(record, hidden), false},
    {"station-isolation", offsetof(record, station_isolation), false},
    {"local-switching", offsetof(record, local_switching), false},
    {"w802-11r", offsetof(record, w802_11r), false},
    {"w802-11kv", offsetof(record, w802_11kv), false},
    {"mac-auth-enabled", offsetof(record, mac_auth_enabled), false},
};

struct number_field {
    char const* attr;
    size_t offset;
    long long min, max, default_value;
};

number_field const kNumbers[] = {
    {"sta-limit", offsetof(record, sta_limit), 0, 64, 0},
    {"minimal-signal", offsetof(record, minimal_signal), -100, -1, -85},
    {"check-signal-timeout", offsetof(record, check_signal_timeout), 1, 300, 10},
    {"roaming-signal", offsetof(record, roaming_signal), -100, -1, -75},
    {"inactivity-timeout", offsetof(record, inactivity_timeout), 0, 86400, 300},
};

struct name_field {
    char const* attr;
    size_t offset;
    size_t width;
};

name_field const kNames[] = {
    {"radius-profile", offsetof(record, radius_profile), sizeof(record::radius_profile)},
    {"portal-profile", offsetof(record, portal_profile), sizeof(record::portal_profile)},
    {"vlan-id", offsetof(record, vlan_id), sizeof(record::vlan_id)},
    {"security-mode", offsetof(record, security_mode), sizeof(record::security_mode)},
    {"mac-auth-objgroup", offsetof(record, mac_auth_objgroup), sizeof(record::mac_auth_objgroup)},
    {"policy-profile-ap-2g", offsetof(record, policy_profile_ap_2g), sizeof(record::policy_profile_ap_2g)},
    {"policy-profile-ap-5g", offsetof(record, policy_profile_ap_5g), sizeof(record::policy_profile_ap_5g)},
    {"policy-profile-ap-6g", offsetof(record, policy_profile_ap_6g), sizeof(record::policy_profile_ap_6g)},
};

bool is_number(std::string const& text) {
    return !text.empty() && text.size() <= 4 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "auto" (stored as 8, as the record holds it) or a priority from 0 to 7.
attr_desc vlan_priority_attr() {
    attr_desc a = text_attr("vlan-priority", 4, std::to_string(QIVCONFIG_WLC_SSID_VLAN_PRIORITY_AUTO));
    a.check = [](std::string const& value, std::string& why) {
        if (value == "auto" || (is_number(value) && std::stoi(value) <= QIVCONFIG_WLC_SSID_VLAN_PRIORITY_AUTO))
            return true;
        why = "expected auto or 0..7";
        return false;
    };
    a.canonical = [](std::string const& value) {
        return value == "auto" ? std::to_string(QIVCONFIG_WLC_SSID_VLAN_PRIORITY_AUTO)
                               : std::to_string(std::stoi(value));
    };
    return a;
}

// VLAN numbers and ranges: "10", "10-20", "10,30-40"; each number 0..4094.
attr_desc vlan_list_attr() {
    attr_desc a = text_attr("vlan-id", sizeof(record::vlan_id) - 1);
    a.check = [](std::string const& value, std::string& why) {
        size_t start = 0;
        while (start <= value.size()) {
            size_t end = value.find(',', start);
            std::string item = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
            size_t dash = item.find('-');
            std::string low = item.substr(0, dash);
            std::string high = dash == std::string::npos ? low : item.substr(dash + 1);
            if (!is_number(low) || !is_number(high) || std::stoi(low) > 4094 || std::stoi(high) > 4094 ||
                std::stoi(low) > std::stoi(high)) {
                why = "expected VLAN numbers and ranges";
                return false;
            }
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return true;
    };
    return a;
}

node_desc bands_desc() {
    node_desc d = list_desc(QIVCONFIG_WLC_SSID_BANDS_MAX, 4);
    d.admit = [](node const&, std::string const& id, std::string& error) {
        if (std::find(kBands.begin(), kBands.end(), id) != kBands.end()) return true;
        error = "unknown band '" + id + "'";
        return false;
    };
    d.record_size = sizeof(band_record);
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + offsetof(band_record, name), sizeof(band_record::name), e.id);
    };
    return d;
}

void register_ssids() {
    node_desc d = list_desc(QIVCONFIG_WLC_SSIDS_MAX, kProfileNameLength);
    d.attrs = {
        hex_attr("description", 255),
        hex_attr("ssid", 32),
        text_attr("radius-profile", kProfileNameLength),
        text_attr("portal-profile", kProfileNameLength),
        vlan_list_attr(),
        int_attr("general-vlan-id", 0, 4094, 0),
        vlan_priority_attr(),
        word_attr("security-mode", kSecurityModes, "off"),
        secret_attr("key-wpa", 128),
        word_attr("mac-auth-mode", kMacAuthModes, kMacAuthModes.front()),
        word_attr("mac-auth-policy", kMacAuthPolicies, kMacAuthPolicies.front()),
        text_attr("mac-auth-objgroup", sizeof(record::mac_auth_objgroup) - 1),
        text_attr("policy-profile-ap-2g", kProfileNameLength),
        text_attr("policy-profile-ap-5g", kProfileNameLength),
        text_attr("policy-profile-ap-6g", kProfileNameLength),
    };
    for (auto const& f : kFlags) d.attrs.push_back(bool_attr(f.attr, f.default_value));
    for (auto const& n : kNumbers) d.attrs.push_back(int_attr(n.attr, n.min, n.max, n.default_value));
    d.children["bands"] = bands_desc();
    d.record_size = sizeof(record);
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + offsetof(record, name), sizeof(record::name), e.id);
        put_text(r + offsetof(record, description), sizeof(record::description), e.value("description"));
        put_text(r + offsetof(record, ssid), sizeof(record::ssid), e.value("ssid"));
        for (auto const& n : kNames) put_text(r + n.offset, n.width, e.value(n.attr));
        for (auto const& f : kFlags) r[f.offset] = e.flag(f.attr) ? 1 : 0;
        for (auto const& n : kNumbers) put_number(r + n.offset, static_cast<int32_t>(e.integer(n.attr)));
        put_number(r + offsetof(record, general_vlan_id), static_cast<uint32_t>(e.integer("general-vlan-id")));
        put_number(r + offsetof(record, vlan_priority), static_cast<int32_t>(e.integer("vlan-priority")));
        put_number(r + offsetof(record, key_wpa_kind), kEncryptedKey);
        put_text(r + offsetof(record, key_wpa), sizeof(record::key_wpa), e.value("key-wpa"));
        put_number(r + offsetof(record, mac_auth_mode), position(kMacAuthModes, e.value("mac-auth-mode")));
        put_number(r + offsetof(record, mac_auth_policy), position(kMacAuthPolicies, e.value("mac-auth-policy")));
    };
    register_family("wlc|ssids", std::move(d));
}

devsim::module const ssids_module("SSID profiles", register_ssids);

}  // namespace

}  // namespace devsim::cfg
