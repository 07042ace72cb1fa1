// Enumeration texts of the portal and policy profile records.
#include "qivconfig_wlc_policy_profile.h"
#include "qivconfig_wlc_portal_profile.h"

char const* QIVconfig_wlc_portal_profile_verification_mode_stringize(uint32_t value) {
    return QIVconfig_word_text(QIVCONFIG_WLC_PORTAL_VERIFICATION_MODES, value);
}

char const* QIVconfig_wlc_policy_profile_ap_mode_stringize(uint32_t value) {
    return QIVconfig_word_text(QIVCONFIG_WLC_POLICY_AP_MODES, value);
}
