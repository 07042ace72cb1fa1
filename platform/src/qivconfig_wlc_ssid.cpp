// Enumeration texts of the SSID profile record.
#include "qivconfig_wlc_ssid.h"

namespace {

// Looks up the words of the two MAC authentication options, with the value as the table index.
char const* const kMacAuthModes[] = {"local", "radius"};
char const* const kMacAuthPolicies[] = {"permit", "deny"};

// The unsigned value needs only the upper check; 2 gives nullptr for both tables.
template <size_t N>
char const* text_of(char const* const (&table)[N], uint32_t value) {
    return value < N ? table[value] : nullptr;
}

}  // namespace

char const* QIVconfig_wlc_ssid_mac_auth_mode_stringize(uint32_t value) { return text_of(kMacAuthModes, value); }

char const* QIVconfig_wlc_ssid_mac_auth_policy_stringize(uint32_t value) { return text_of(kMacAuthPolicies, value); }
