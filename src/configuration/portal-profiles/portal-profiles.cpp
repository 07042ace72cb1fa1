// Captive-portal profiles on the family engine: the record's decoder, the
// member table, and the relationship to the SSID profiles that name a
// profile, whose relationships.edit refuses the running configuration with
// an invalid-parameter reply of its own.
#include "configuration/portal-profiles/portal-profiles.h"

#include <string>
#include <vector>

#include "configuration/ssid-profiles/ssid-relationships.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"

namespace {

// The texts of the configuration library's verification modes, in the
// order of their values.
std::vector<std::string> const& verification_modes() {
    static std::vector<std::string> const words = [] {
        std::vector<std::string> out;
        for (uint32_t v = 0;; ++v) {
            char const* text = QIVconfig_wlc_portal_profile_verification_mode_stringize(v);
            if (text == nullptr) return out;
            out.push_back(text);
        }
    }();
    return words;
}

family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.portal_profiles";
    f.list = "portal-profiles";
    f.record_size = sizeof(QIVconfig_wlc_portal_profile_s);
    f.reader_limit = QIVCONFIG_WLC_PORTAL_PROFILES_MAX;
    f.max_count = QIVCONFIG_WLC_PORTAL_PROFILES_MAX;
    f.decode = [](unsigned char const* record) {
        return portal_profile2json(*reinterpret_cast<QIVconfig_wlc_portal_profile_s const*>(record));
    };
    // In the order the commands are sent.
    f.members = {
        hex("description", check_description()),
        plain("redirect_url", check_type_nullable("TYPE_URL_NO_PARAM_STRING")),
        plain("redirect_url_custom", check_type_nullable("TYPE_REDIRECT_URL_STRING")),
        plain("virtual_portal_name", check_type_nullable("TYPE_STRING_235")),
        // Only a word of the enumeration reaches the device.
        plain("verification_mode", check_in(verification_modes())),
        plain("domain_white_list", check_type_nullable("TYPE_RESTRICTED_NAME_NO_ANY")),
        plain("ip_white_list", check_type_nullable("TYPE_RESTRICTED_NAME_NO_ANY")),
        // "" is refused: a time-out is always given.
        plain("age_timeout", check_type("TYPE_INT_0_604800")),
        plain("disconnect_on_reject", check_bool()),
        plain("http_auth_disable", check_in(get_bool_variants())),
    };
    f.check_order = {
        "description",       "age_timeout",   "virtual_portal_name",  "redirect_url",      "redirect_url_custom",
        "domain_white_list", "ip_white_list", "disconnect_on_reject", "http_auth_disable", "verification_mode",
    };
    return f;
}

// relationships.edit answers the running configuration with the invalid
// value of edit_mode; any other mode passes.
bool edit_mode_not_running(json& resp, std::string const& mode) {
    if (mode != "RU") return true;
    resp["error"] = rpc_error_invalid_parameter_value("edit_mode", mode, {"CA"});
    return false;
}

}  // namespace

family_relationship const& portal_profiles_ssids() {
    static family_relationship const r = [] {
        family_relationship out = ssids_naming("portal_profile");
        out.edit_mode_check = edit_mode_not_running;
        return out;
    }();
    return r;
}

// The numbers of the packed record are copied out, never bound by reference.
json portal_profile2json(QIVconfig_wlc_portal_profile_s const& r) {
    char const* mode = QIVconfig_wlc_portal_profile_verification_mode_stringize(r.verification_mode);
    return json{
        {"id", record_text(r.name)},
        {"description", record_text(r.description)},
        {"redirect_url", record_text(r.redirect_url)},
        {"redirect_url_custom", record_text(r.redirect_url_custom)},
        {"disconnect_on_reject", r.disconnect_on_reject != 0},
        {"virtual_portal_name", record_text(r.virtual_portal_name)},
        // A value the library does not name shows as the first mode.
        {"verification_mode", mode != nullptr ? std::string(mode) : verification_modes().front()},
        {"age_timeout", int32_t{r.age_timeout}},
        {"http_auth_disable", r.http_auth_disable != 0},
        {"domain_white_list", record_text(r.domain_white_list)},
        {"ip_white_list", record_text(r.ip_white_list)},
    };
}

family_desc const& portal_profiles_family() {
    static family_desc const family = make_family();
    return family;
}

json get_relationships_portal_profiles_ssid_profiles(json const& profiles, json const& ssids) {
    return get_relationships_profiles_ssids(profiles, ssids, "portal_profile");
}
