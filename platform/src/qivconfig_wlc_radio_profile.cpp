// The texts of the radio profiles' enumerations.
#include "qivconfig_wlc_radio_profile.h"

namespace {

// Maps the numeric options of the radio profiles to words by using the value as an index into a
// table. Each public function pairs one option with one table and leaves the range check to this
// lookup, which learns the table's length from its type. A value past the end gives nullptr, so
// callers must expect it. The tables are constant and there is no other state.
template <size_t N>
char const* word(char const* const (&words)[N], uint32_t value) {
    return value < N ? words[value] : nullptr;
}

char const* const kTxPower[] = {"minimal", "low", "middle", "high", "maximal"};
char const* const kAction[] = {"replace", "keep", "drop"};
char const* const kFormat[] = {"default", "custom"};
char const* const kDelimiter[] = {"dot", "comma", "semicolon", "hash", "slash", "space", "colon"};
// The position is the value, so 3 is "ap-mac" here but "ap-mac-hex" in kRidWords; the two tables
// cannot stand in for each other.
char const* const kCidWords[] = {"ssid", "ap-hostname", "interface", "ap-mac", "ap-mac-hex", "vlan-id", "vlan-id-hex"};
char const* const kRidWords[] = {"ssid", "ap-location", "ap-mac", "ap-mac-hex", "client-mac", "client-mac-hex"};
char const* const kMacFormat[] = {"radius", "default"};
char const* const kDfs[] = {"auto", "forced"};

}  // namespace

char const* QIVconfig_wlc_radio_Xg_profile_tx_power_stringize(uint32_t v) { return word(kTxPower, v); }
char const* QIVconfig_wlc_radio_Xg_profile_dhcp_opt_action_stringize(uint32_t v) { return word(kAction, v); }
char const* QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_cid_stringize(uint32_t v) { return word(kFormat, v); }
char const* QIVconfig_wlc_radio_Xg_profile_custom_delimiter_stringize(uint32_t v) { return word(kDelimiter, v); }
char const* QIVconfig_wlc_radio_Xg_profile_custom_cid_wildcard_stringize(uint32_t v) { return word(kCidWords, v); }
// Shares kFormat with the cid variant, so a change to that table alters both.
char const* QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_rid_stringize(uint32_t v) { return word(kFormat, v); }
char const* QIVconfig_wlc_radio_Xg_profile_custom_rid_wildcard_stringize(uint32_t v) { return word(kRidWords, v); }
char const* QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_mac_stringize(uint32_t v) { return word(kMacFormat, v); }
char const* QIVconfig_wlc_radio_5g_profile_dfs_stringize(uint32_t v) { return word(kDfs, v); }
