// SSID profiles on the family engine: the record's decoder and the read of
// each profile's bands.
#include "configuration/ssid-profiles/ssid-profiles.h"

#include <string>

#include "core/records.h"

namespace {

// "auto" for the stored automatic value, else the number in decimal.
std::string vlan_priority_text(int32_t priority) {
    return priority == QIVCONFIG_WLC_SSID_VLAN_PRIORITY_AUTO ? "auto" : std::to_string(priority);
}

// A value the library does not name shows as the first text of its list.
std::string enum_text(char const* text, char const* first) { return text != nullptr ? text : first; }

bool read_bands(json& profile, std::string const& mode, json& error) {
    json bands;
    if (!get_bands_for_ssid_profile(bands, mode, profile.value("id", ""))) {
        error = std::move(bands);
        return false;
    }
    profile["band"] = std::move(bands);
    return true;
}

family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.ssid_profiles";
    f.list = "ssids";
    f.record_size = sizeof(QIVconfig_wlc_ssid_s);
    f.reader_limit = QIVCONFIG_WLC_SSIDS_MAX;
    f.max_count = QIVCONFIG_WLC_SSIDS_MAX;
    f.decode = [](unsigned char const* record) {
        return ssid_profile2json(*reinterpret_cast<QIVconfig_wlc_ssid_s const*>(record), json::array());
    };
    f.nested_read = read_bands;
    return f;
}

}  // namespace

bool get_bands_for_ssid_profile(json& out, std::string const& mode, std::string const& id) {
    attr_params p{mode, "wlc", "ssids", id, "bands"};
    p.value2 = "all";
    json bands;
    bool ok = get_record_list<QIVconfig_wlc_ssid_band_s>(
        p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_WLC_SSID_BANDS_MAX, bands,
        [](QIVconfig_wlc_ssid_band_s const& r) { return json(record_text(r.name)); });
    out = std::move(bands);
    return ok;
}

// The numbers of the packed record are copied out (int32_t{...}), never bound by reference.
json ssid_profile2json(QIVconfig_wlc_ssid_s const& r, json bands) {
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

family_desc const& ssid_profiles_family() {
    static family_desc const family = make_family();
    return family;
}

bool rpc_ssid_profiles_get_all(json const& req, json& resp) {
    return family_get_all(ssid_profiles_family(), req, resp);
}
bool rpc_ssid_profile_get_one(json const& req, json& resp) { return family_get_one(ssid_profiles_family(), req, resp); }
bool rpc_ssid_profile_max_count(json const& req, json& resp) {
    return family_max_count(ssid_profiles_family(), req, resp);
}
