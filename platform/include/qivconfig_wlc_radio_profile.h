// Records of the configuration manager's radio profiles, one list per band
// ("wlc|radio-2g-profiles", "wlc|radio-5g-profiles", "wlc|radio-6g-profiles"),
// and the texts of their enumerations. Only the bytes the management
// front-end reads are named. Text fields are NUL-terminated within their
// width; numbers are little-endian and, the records being packed, may be
// unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t QIVCONFIG_WLC_RADIO_PROFILES_MAX = 400;

#pragma pack(push, 1)
// A template of words: the first `count` codes are meaningful (at most 64).
struct QIVconfig_wlc_radio_profile_words_s {
    uint64_t count;
    uint32_t codes[64];
};

// The DHCP option 82 settings, the same on every band.
struct QIVconfig_wlc_radio_profile_dhcp_opt_s {
    uint32_t action;      // QIVconfig_wlc_radio_Xg_profile_dhcp_opt_action_stringize
    uint32_t format_cid;  // ..._dhcp_opt_format_cid_stringize
    char custom_cid[53];
    uint32_t cid_delimiter;  // ..._custom_delimiter_stringize
    QIVconfig_wlc_radio_profile_words_s cid_template;
    uint32_t format_rid;  // ..._dhcp_opt_format_rid_stringize
    char custom_rid[64];
    uint32_t rid_delimiter;
    QIVconfig_wlc_radio_profile_words_s rid_template;
    uint32_t format_mac;  // ..._dhcp_opt_format_mac_stringize
};

struct QIVconfig_wlc_radio_2g_profile_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a profile
    uint8_t reserved5[8];
    char name[236];
    uint8_t disable;
    char description[256];
    uint32_t obss_coexistence;  // 0: on
    char work_mode[10];
    char country_code[10];
    char bandwidth[10];
    uint8_t reserved540[4];
    uint32_t tx_power, tx_power_min, tx_power_max;
    uint8_t reserved556;
    int32_t eirp, eirp_min, eirp_max;
    int32_t limit_channels[60];
    QIVconfig_wlc_radio_profile_dhcp_opt_s dhcp;
    uint8_t dhcp_replication_mode;
    uint8_t arp_suppression_enable;
    uint8_t arp_suppression_drop_unknown_arp_ip_disable;
    int32_t supported_rates[20];
    int32_t basic_rates[20];
    uint8_t reserved1641[78];
};

struct QIVconfig_wlc_radio_5g_profile_s {
    uint8_t reserved0[4];
    uint8_t flags;
    uint8_t reserved5[8];
    char name[236];
    uint8_t disable;
    char description[256];
    uint32_t dfs;  // QIVconfig_wlc_radio_5g_profile_dfs_stringize
    uint32_t obss_coexistence;
    char work_mode[10];
    char country_code[10];
    char bandwidth[10];
    uint8_t reserved544[4];
    uint32_t tx_power, tx_power_min, tx_power_max;
    uint8_t reserved560;
    int32_t eirp, eirp_min, eirp_max;
    int32_t limit_channels[60];
    QIVconfig_wlc_radio_profile_dhcp_opt_s dhcp;
    uint8_t dhcp_replication_mode;
    uint8_t arp_suppression_enable;
    uint8_t arp_suppression_drop_unknown_arp_ip_disable;
    int32_t supported_rates[20];
    int32_t basic_rates[20];
    uint8_t reserved1645[123];
};

struct QIVconfig_wlc_radio_6g_profile_s {
    uint8_t reserved0[4];
    uint8_t flags;
    uint8_t reserved5[8];
    char name[236];
    uint8_t disable;
    char description[256];
    uint8_t reserved506[4];
    uint32_t obss_coexistence;
    char work_mode[10];
    char country_code[10];
    char bandwidth[10];
    uint32_t tx_power, tx_power_min, tx_power_max;
    uint8_t reserved556;
    int32_t eirp, eirp_min, eirp_max;
    int32_t limit_channels[60];
    QIVconfig_wlc_radio_profile_dhcp_opt_s dhcp;
    uint8_t reserved1478[3];
    int32_t supported_rates[20];
    int32_t basic_rates[20];
    uint8_t reserved1641;
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_radio_profile_words_s) == 264, "word list is 264 bytes");
static_assert(sizeof(QIVconfig_wlc_radio_profile_dhcp_opt_s) == 669, "option 82 settings are 669 bytes");
static_assert(offsetof(QIVconfig_wlc_radio_profile_dhcp_opt_s, cid_template) == 65, "circuit-id template at +65");
static_assert(offsetof(QIVconfig_wlc_radio_profile_dhcp_opt_s, rid_template) == 401, "remote-id template at +401");

static_assert(sizeof(QIVconfig_wlc_radio_2g_profile_s) == 1719, "2g radio profile record is 1719 bytes");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, name) == 13, "2g id at 13");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, disable) == 249, "2g disable at 249");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, description) == 250, "2g description at 250");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, obss_coexistence) == 506, "2g OBSS at 506");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, work_mode) == 510, "2g work mode at 510");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, country_code) == 520, "2g country at 520");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, bandwidth) == 530, "2g width at 530");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, tx_power) == 544, "2g tx power at 544");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, eirp) == 557, "2g EIRP at 557");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, limit_channels) == 569, "2g channels at 569");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, dhcp) == 809, "2g option 82 at 809");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, dhcp_replication_mode) == 1478, "2g replication at 1478");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, supported_rates) == 1481, "2g rates at 1481");
static_assert(offsetof(QIVconfig_wlc_radio_2g_profile_s, basic_rates) == 1561, "2g basic rates at 1561");

static_assert(sizeof(QIVconfig_wlc_radio_5g_profile_s) == 1768, "5g radio profile record is 1768 bytes");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, dfs) == 506, "5g DFS at 506");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, obss_coexistence) == 510, "5g OBSS at 510");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, work_mode) == 514, "5g work mode at 514");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, country_code) == 524, "5g country at 524");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, bandwidth) == 534, "5g width at 534");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, tx_power) == 548, "5g tx power at 548");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, eirp) == 561, "5g EIRP at 561");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, limit_channels) == 573, "5g channels at 573");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, dhcp) == 813, "5g option 82 at 813");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, dhcp_replication_mode) == 1482, "5g replication at 1482");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, supported_rates) == 1485, "5g rates at 1485");
static_assert(offsetof(QIVconfig_wlc_radio_5g_profile_s, basic_rates) == 1565, "5g basic rates at 1565");

static_assert(sizeof(QIVconfig_wlc_radio_6g_profile_s) == 1642, "6g radio profile record is 1642 bytes");
static_assert(offsetof(QIVconfig_wlc_radio_6g_profile_s, obss_coexistence) == 510, "6g OBSS at 510");
static_assert(offsetof(QIVconfig_wlc_radio_6g_profile_s, work_mode) == 514, "6g work mode at 514");
static_assert(offsetof(QIVconfig_wlc_radio_6g_profile_s, bandwidth) == 534, "6g width at 534");
static_assert(offsetof(QIVconfig_wlc_radio_6g_profile_s, tx_power) == 544, "6g tx power at 544");
static_assert(offsetof(QIVconfig_wlc_radio_6g_profile_s, eirp) == 557, "6g EIRP at 557");
static_assert(offsetof(QIVconfig_wlc_radio_6g_profile_s, limit_channels) == 569, "6g channels at 569");
static_assert(offsetof(QIVconfig_wlc_radio_6g_profile_s, dhcp) == 809, "6g option 82 at 809");
static_assert(offsetof(QIVconfig_wlc_radio_6g_profile_s, supported_rates) == 1481, "6g rates at 1481");
static_assert(offsetof(QIVconfig_wlc_radio_6g_profile_s, basic_rates) == 1561, "6g basic rates at 1561");

// The texts of the stored numbers (one function serves every band where the
// name has "Xg"); null for a number the library does not know. The codes
// are the positions of the words:
//   tx power: minimal low middle high maximal
//   option 82 action: replace keep drop; circuit-id / remote-id format: default custom
//   delimiters: dot comma semicolon hash slash space colon
//   circuit-id words: ssid ap-hostname interface ap-mac ap-mac-hex vlan-id vlan-id-hex
//   remote-id words: ssid ap-location ap-mac ap-mac-hex client-mac client-mac-hex
//   MAC format: radius default; DFS (5g): auto forced
char const* QIVconfig_wlc_radio_Xg_profile_tx_power_stringize(uint32_t value);
char const* QIVconfig_wlc_radio_Xg_profile_dhcp_opt_action_stringize(uint32_t value);
char const* QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_cid_stringize(uint32_t value);
char const* QIVconfig_wlc_radio_Xg_profile_custom_delimiter_stringize(uint32_t value);
char const* QIVconfig_wlc_radio_Xg_profile_custom_cid_wildcard_stringize(uint32_t value);
char const* QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_rid_stringize(uint32_t value);
char const* QIVconfig_wlc_radio_Xg_profile_custom_rid_wildcard_stringize(uint32_t value);
char const* QIVconfig_wlc_radio_Xg_profile_dhcp_opt_format_mac_stringize(uint32_t value);
char const* QIVconfig_wlc_radio_5g_profile_dfs_stringize(uint32_t value);
