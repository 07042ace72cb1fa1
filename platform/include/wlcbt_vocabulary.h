// The board-type library's vocabulary: the texts of its enumerations and the
// operational-information service's sort-key and sort-order texts. Both the
// library's enum-to-text functions and the simulated service read these
// tables, so a value written into a record and the text shown for it agree.
// A vocabulary of words, not a record layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Entries are matched by their value and not by their position, so a table may start at 1 or leave
// gaps. The text pointers in the tables below refer to string literals, so they stay valid for the
// whole run and nobody frees them.
struct wlcbt_word {
    int32_t value;
    const char* text;
};

// A view that owns nothing: the array behind words must outlive it. Passing it by value copies
// only the pointer and the count.
struct wlcbt_vocabulary {
    const wlcbt_word* words;
    size_t count;
};

// The text of a value; null when the vocabulary does not know it.
inline const char* wlcbt_word_text(wlcbt_vocabulary v, int64_t value) {
    // A linear scan in which the first equal value wins. With cfd_binding_type, value 2 fails on
    // the first entry and gives "personal-settings" from the second, while 0 matches nothing. The
    // wide parameter keeps an unsigned 4294967295 from turning into -1 before the comparison.
    for (size_t i = 0; i < v.count; ++i)
        if (v.words[i].value == value) return v.words[i].text;
    // An empty vocabulary ends here too, since the loop never runs. Callers have to test for null
    // before they build a string from the result.
    return nullptr;
}

// The value of a text; false when the vocabulary does not know it.
inline bool wlcbt_word_value(wlcbt_vocabulary v, const char* text, int32_t* value) {
    // The comparison is exact and case-sensitive, so "MAC" does not find "mac". Since strcmp reads
    // text directly, it must be a non-null, NUL-terminated string.
    for (size_t i = 0; i < v.count; ++i)
        if (std::strcmp(v.words[i].text, text) == 0) {
            *value = v.words[i].value;
            // The number is meaningful only with the vocabulary it came from: "rssi" gives 8 in
            // sort_key_client but 4 in sort_key_ap_neighbour.
            return true;
        }
    // *value is left as it was, so a caller must look at the result before using the number.
    return false;
}

namespace wlcbt_words {

// Taking the array by reference lets the compiler deduce N, so the count follows when a row is
// added to a table; a plain pointer would not be accepted.
template <size_t N>
constexpr wlcbt_vocabulary of(const wlcbt_word (&w)[N]) {
    // The view points at the caller's array without copying it, which works for the tables below
    // because they have static storage.
    return wlcbt_vocabulary{w, N};
}

// Board types by id (the names of wlcbt_get_board_type_names, in its order).
inline constexpr wlcbt_word board_type[] = {{0, "wap-single-2g"}, {1, "wap-dual"}, {2, "wap-tri"}};
// Bands: 0 2.4 GHz, 1 5 GHz, 2 6 GHz.
inline constexpr wlcbt_word band[] = {{0, "2g"}, {1, "5g"}, {2, "6g"}};
// The numbers run from 0 to 11 without gaps. Value 0 has the text "unknown", which differs from
// the null that a value outside the table, such as 12, gives.
inline constexpr wlcbt_word ap_state[] = {{0, "unknown"},        {1, "registering"},  {2, "upgrading-fw"},
                                          {3, "ready"},          {4, "applying-cfg"}, {5, "sandboxed"},
                                          {6, "active"},         {7, "failed"},       {8, "cfg-failed"},
                                          {9, "updating-creds"}, {10, "rebooting"},   {11, "reconnecting"}};
// Numbering starts at 1, so a zeroed field has no text here and the lookup gives null.
inline constexpr wlcbt_word cfd_binding_type[] = {{1, "location"}, {2, "personal-settings"}};
inline constexpr wlcbt_word netconf_connection_state[] = {{0, "disconnected"}, {1, "connecting"}, {2, "connected"}};
inline constexpr wlcbt_word power_supply[] = {{0, "unknown"}, {1, "dc"}, {2, "poe-af"}, {3, "poe-at"}, {4, "poe-bt"}};
// These are interface names and not bands: value 1 reads "wlan1" here but "5g" in the band table.
inline constexpr wlcbt_word radio[] = {{0, "wlan0"}, {1, "wlan1"}, {2, "wlan2"}};
// The value is a code and the text is the width: code 2 reads "80", while looking up 80 as a value
// finds nothing.
inline constexpr wlcbt_word monitoring_bandwidth[] = {{0, "20"}, {1, "40"}, {2, "80"}, {3, "160"}, {4, "320"}};
// Operational states of interfaces: 0 is up.
inline constexpr wlcbt_word operstate[] = {{0, "up"},      {1, "down"},        {2, "testing"},         {3, "unknown"},
                                           {4, "dormant"}, {5, "not-present"}, {6, "lower-layer-down"}};
inline constexpr wlcbt_word duplex_mode[] = {{0, "unknown"}, {1, "half"}, {2, "full"}};
inline constexpr wlcbt_word sa_status[] = {{0, "new"}, {1, "pending"}, {2, "registered"}, {3, "rejected"}};
// Each text names a single standard. Combined work modes such as "bgn" are not in this table, so
// looking one up fails.
inline constexpr wlcbt_word wireless_mode[] = {{0, "a"}, {1, "b"}, {2, "g"}, {3, "n"}, {4, "ac"}, {5, "ax"}, {6, "be"}};
// Value 0 is a known word, "none", so a caller gets a text for it and not null.
inline constexpr wlcbt_word eap_method[] = {{0, "none"}, {1, "peap"}, {2, "ttls"}, {3, "tls"}};
// The states of the RADIUS MAC, portal and WLAN authentications.
inline constexpr wlcbt_word auth_status[] = {{0, "none"}, {1, "in-progress"}, {2, "success"}, {3, "failure"}};
// The personal and enterprise variants have numbers of their own, so one value carries both the
// WPA generation and the kind of authentication: 2 is "wpa2-enterprise" and 3 is "wpa3-personal".
inline constexpr wlcbt_word wlan_auth_method[] = {
    {0, "open"}, {1, "wpa2-personal"}, {2, "wpa2-enterprise"}, {3, "wpa3-personal"}, {4, "wpa3-enterprise"}};

// Sort orders and the service's sort keys of its paged lists. A key text is
// the name of the member the service sorts the list's entries by.
inline constexpr wlcbt_word sort_order[] = {{0, "asc"}, {1, "desc"}};
// Changing a text here changes the member that is asked for, so it has to stay equal to the member
// name in the service's entries. The numbers belong to this list alone.
inline constexpr wlcbt_word sort_key_ap[] = {{0, "mac"},
                                             {1, "location"},
                                             {2, "hostname"},
                                             {3, "state"},
                                             {4, "ip"},
                                             {5, "board-type"},
                                             {6, "sw-version"},
                                             {7, "uptime"},
                                             {8, "client-count"},
                                             {9, "state-description"},
                                             {10, "serial-number"},
                                             {11, "hw-revision"},
                                             {12, "power-supply"},
                                             {13, "first-activity"},
                                             {14, "connected-at"},
                                             {15, "last-activity"},
                                             {16, "active-uptime"},
                                             {17, "configured-as"},
                                             {18, "netconf-state"},
                                             {19, "last-reboot-reason"},
                                             {20, "config-description"}};
// Every text here also occurs in sort_key_ap, but most have another number: "ip" is 2 here and 4
// there. A key value must therefore be translated with the table of its own list.
inline constexpr wlcbt_word sort_key_sa_ap[] = {{0, "mac"},          {1, "state"},      {2, "ip"},
                                                {3, "board-type"},   {4, "sw-version"}, {5, "hw-revision"},
                                                {6, "serial-number"}};
// Numbering starts at 1, so a zero-initialized key has no text and has to be handled as null by
// the caller.
inline constexpr wlcbt_word sort_key_ap_neighbour[] = {
    {1, "channel"}, {2, "bandwidth"}, {3, "last-seen-time"},    {4, "rssi"},          {5, "vap-mac"},
    {6, "ssid"},    {7, "encrypted"}, {8, "controlled-by-wlc"}, {9, "neighbour-type"}};
// Numbers run from 0 to 38 in row order. Similar names are separate keys: "actual-tx-rate" is 17
// and "tx-rate-numeric" is 34, so one cannot stand in for the other.
inline constexpr wlcbt_word sort_key_client[] = {{0, "mac"},
                                                 {1, "ip"},
                                                 {2, "hostname"},
                                                 {3, "username"},
                                                 {4, "ap-mac"},
                                                 {5, "ap-hostname"},
                                                 {6, "interface"},
                                                 {7, "ssid"},
                                                 {8, "rssi"},
                                                 {9, "location"},
                                                 {10, "band"},
                                                 {11, "uptime"},
                                                 {12, "snr"},
                                                 {13, "wireless-mode"},
                                                 {14, "link-quality"},
                                                 {15, "link-quality-common"},
                                                 {16, "domain"},
                                                 {17, "actual-tx-rate"},
                                                 {18, "actual-rx-rate"},
                                                 {19, "tx-bytes"},
                                                 {20, "rx-bytes"},
                                                 {21, "tx-packets"},
                                                 {22, "rx-packets"},
                                                 {23, "tx-bw"},
                                                 {24, "rx-bw"},
                                                 {25, "summary-info"},
                                                 {26, "wlan-auth-method"},
                                                 {27, "eap-method"},
                                                 {28, "wlan-auth-status"},
                                                 {29, "radius-mac-auth-status"},
                                                 {30, "portal-auth-status"},
                                                 {31, "wlan-auth-uptime"},
                                                 {32, "radius-mac-auth-uptime"},
                                                 {33, "portal-auth-uptime"},
                                                 {34, "tx-rate-numeric"},
                                                 {35, "rx-rate-numeric"},
                                                 {36, "tx-modulation"},
                                                 {37, "rx-modulation"},
                                                 {38, "vlan-id"}};

}  // namespace wlcbt_words
