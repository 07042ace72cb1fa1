// Enumeration texts of the RADIUS-client profile record.
#include "qivconfig_wlc_radius_profile.h"

namespace {

// Gives the words for two RADIUS profile options, each value being the index into its table and
// nullptr the answer for a value outside it.
char const* const kSessionPasswords[] = {"none", "session-password-mac"};
// The index is three times the letter case plus the separator: 4 is lowercase (1) with colon (1).
char const* const kMacFormats[] = {
    "uppercase-separator-dash", "uppercase-separator-colon", "uppercase-separator-no",
    "lowercase-separator-dash", "lowercase-separator-colon", "lowercase-separator-no",
};

template <size_t N>
char const* text_of(char const* const (&table)[N], uint32_t value) {
    return value < N ? table[value] : nullptr;
}

}  // namespace

char const* QIVconfig_wlc_radius_profile_session_password_stringize(uint32_t value) {
    return text_of(kSessionPasswords, value);
}

char const* QIVconfig_wlc_radius_profile_session_password_mac_format_stringize(uint32_t value) {
    return text_of(kMacFormats, value);
}
