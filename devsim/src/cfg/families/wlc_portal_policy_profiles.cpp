// The captive-portal and AP traffic-policy profiles of the configuration
// manager: lists "wlc|portal-profiles" (at most 10) and
// "wlc|policy-profiles-ap" (at most 100).
//
// Portal record, 1812 bytes (qivconfig_wlc_portal_profile.h): name at 13,
// description (decoded text) at 249, redirection URL at 505, custom URL at
// 761, disconnect-on-reject flag at 1017, virtual portal name at 1026, the
// verification mode as its value (u32) at 1262, the age time-out (i32) at
// 1266, the HTTP-authorisation-off flag at 1270, the domain and address
// white lists (object-group names, 32 bytes each) at 1276 and 1308.
//
// Policy record, 577 bytes (qivconfig_wlc_policy_profile.h): name at 13,
// description at 249, the nine directions' modes as their values (u32) from
// 505 and their rates (u32) from 541, four bytes each. Every mode is "off"
// until set; a direction's rate is kept whatever its mode.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "cfg/words.h"
#include "devsim.h"
#include "qivconfig_wlc_policy_profile.h"
#include "qivconfig_wlc_portal_profile.h"

namespace devsim::cfg {

namespace {

constexpr size_t kNameLength = 235;
// An object group's name fits the record's 32 bytes.
constexpr size_t kGroupNameLength = 31;

void register_portal_profiles() {
    using record = QIVconfig_wlc_portal_profile_s;
    node_desc d = list_desc(QIVCONFIG_WLC_PORTAL_PROFILES_MAX, kNameLength);
    d.attrs = {
        hex_attr("description", 255),
        text_attr("redirect-url", 255),
        text_attr("redirect-url-custom", 255),
        bool_attr("disconnect-on-reject", false),
        text_attr("virtual-portal-name", kNameLength),
        word_attr("verification-mode", words_of(QIVCONFIG_WLC_PORTAL_VERIFICATION_MODES),
                  QIVCONFIG_WLC_PORTAL_VERIFICATION_MODES[0].text),
        int_attr("age-timeout", 0, 604800, 3600),
        bool_attr("http-auth-disable", false),
        text_attr("domain-white-list", kGroupNameLength),
        text_attr("ip-white-list", kGroupNameLength),
    };
    d.record_size = sizeof(record);
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + offsetof(record, name), sizeof(record::name), e.id);
        put_text(r + offsetof(record, description), sizeof(record::description), e.value("description"));
        put_text(r + offsetof(record, redirect_url), sizeof(record::redirect_url), e.value("redirect-url"));
        put_text(r + offsetof(record, redirect_url_custom), sizeof(record::redirect_url_custom),
                 e.value("redirect-url-custom"));
        r[offsetof(record, disconnect_on_reject)] = e.flag("disconnect-on-reject") ? 1 : 0;
        put_text(r + offsetof(record, virtual_portal_name), sizeof(record::virtual_portal_name),
                 e.value("virtual-portal-name"));
        put_number(r + offsetof(record, verification_mode),
                   value_of(QIVCONFIG_WLC_PORTAL_VERIFICATION_MODES, e.value("verification-mode")));
        put_number(r + offsetof(record, age_timeout), static_cast<int32_t>(e.integer("age-timeout")));
        r[offsetof(record, http_auth_disable)] = e.flag("http-auth-disable") ? 1 : 0;
        put_text(r + offsetof(record, domain_white_list), sizeof(record::domain_white_list),
                 e.value("domain-white-list"));
        put_text(r + offsetof(record, ip_white_list), sizeof(record::ip_white_list), e.value("ip-white-list"));
    };
    register_family("wlc|portal-profiles", std::move(d));
}

char const* const kDirections[QIVCONFIG_WLC_POLICY_AP_DIRECTIONS] = {
    "station-input",   "station-output",   "vap-input",
    "vap-output",      "broadcast-input",  "broadcast-output",
    "multicast-input", "multicast-output", "unknown-unicast-input",
};

void register_policy_profiles() {
    using record = QIVconfig_wlc_policy_profile_ap_s;
    node_desc d = list_desc(QIVCONFIG_WLC_POLICY_PROFILES_AP_MAX, kNameLength);
    d.attrs = {hex_attr("description", 255)};
    for (char const* dir : kDirections) {
        std::string const name = dir;
        d.attrs.push_back(
            word_attr(name + "-mode", words_of(QIVCONFIG_WLC_POLICY_AP_MODES), QIVCONFIG_WLC_POLICY_AP_MODES[0].text));
        d.attrs.push_back(int_attr(name + "-rate", 1, 10000000, 1000));
    }
    d.record_size = sizeof(record);
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + offsetof(record, name), sizeof(record::name), e.id);
        put_text(r + offsetof(record, description), sizeof(record::description), e.value("description"));
        for (size_t n = 0; n < QIVCONFIG_WLC_POLICY_AP_DIRECTIONS; ++n) {
            std::string const name = kDirections[n];
            put_number(r + offsetof(record, mode) + 4 * n,
                       value_of(QIVCONFIG_WLC_POLICY_AP_MODES, e.value(name + "-mode")));
            put_number(r + offsetof(record, rate) + 4 * n, static_cast<uint32_t>(e.integer(name + "-rate")));
        }
    };
    register_family("wlc|policy-profiles-ap", std::move(d));
}

devsim::module const portal_profiles_module("portal profiles", register_portal_profiles);
devsim::module const policy_profiles_module("policy profiles", register_policy_profiles);

}  // namespace

}  // namespace devsim::cfg
