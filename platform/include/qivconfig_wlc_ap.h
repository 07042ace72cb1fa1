// Records of the configuration manager's per-AP settings: one per access
// point in the reply to a read of "wlc|aps", and one per value in the reply to
// a read of a band override's "limit-channels", "basic-rates" or
// "supported-rates". Only the bytes the management front-end reads are named;
// the rest of each record is the configuration library's. Numbers are in the
// device's byte order; text fields are NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>

// The configuration library's optional boolean.
enum QIVconfig_wlc_opt_bool_t : int32_t {
    QIVCONFIG_WLC_OPT_BOOL_UNSET = -1,
    QIVCONFIG_WLC_OPT_BOOL_FALSE = 0,
    QIVCONFIG_WLC_OPT_BOOL_TRUE = 1,
};

#pragma pack(push, 1)
// The override of one radio band (2.4 and 5 GHz): 926 bytes.
struct QIVconfig_wlc_ap_radio_override_s {
    uint32_t channel;  // 0: no fixed channel
    int32_t enable;    // QIVconfig_wlc_opt_bool_t
    char work_mode[10];
    char country_code[10];
    char bandwidth[10];
    uint8_t reserved38[4];
    int32_t tx_power;
    int32_t tx_power_min;
    int32_t tx_power_max;
    uint8_t reserved54[4];
    int32_t eirp;
    int32_t eirp_min;
    int32_t eirp_max;
    uint8_t reserved70[856];
};

// The 6 GHz override: no gap after the bandwidth.
struct QIVconfig_wlc_ap_radio_6g_override_s {
    uint32_t channel;
    int32_t enable;
    char work_mode[10];
    char country_code[10];
    char bandwidth[10];
    int32_t tx_power;
    int32_t tx_power_min;
    int32_t tx_power_max;
    uint8_t reserved50[4];
    int32_t eirp;
    int32_t eirp_min;
    int32_t eirp_max;
    uint8_t reserved66[860];
};

struct QIVconfig_wlc_ap_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds settings
    uint8_t reserved5[8];
    uint8_t mac[6];  // the access point's address, the object's key
    uint8_t reserved19;
    char description[256];
    char location[236];
    char hostname[64];
    char board_type[32];
    char ap_profile[236];
    uint8_t skyloom_disable;  // non-zero: left out of the skyloom service
    uint8_t wids_disable;     // non-zero: intrusion detection off
    uint8_t reserved846[13];
    QIVconfig_wlc_ap_radio_override_s override_2g;
    QIVconfig_wlc_ap_radio_override_s override_5g;
    QIVconfig_wlc_ap_radio_6g_override_s override_6g;
    uint8_t reserved3637[2372];
    char wids_shared_key[517];  // in the device's encrypted form
    uint8_t reserved6526[3];
    char wids_profile[236];
    char whitelist_objgroup[32];
    char blacklist_objgroup[32];
};

// One value of a band override's sub-list (a channel or a rate): 17 bytes.
struct QIVconfig_wlc_ap_radio_override_value_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a value
    uint8_t reserved5[8];
    uint32_t value;
};
#pragma pack(pop)

using QIVconfig_wlc_ap_radio_2g_override_limit_channel_s = QIVconfig_wlc_ap_radio_override_value_s;
using QIVconfig_wlc_ap_radio_5g_override_limit_channel_s = QIVconfig_wlc_ap_radio_override_value_s;
using QIVconfig_wlc_ap_radio_6g_override_limit_channel_s = QIVconfig_wlc_ap_radio_override_value_s;
using QIVconfig_wlc_ap_radio_2g_override_basic_rate_s = QIVconfig_wlc_ap_radio_override_value_s;
using QIVconfig_wlc_ap_radio_5g_override_basic_rate_s = QIVconfig_wlc_ap_radio_override_value_s;
using QIVconfig_wlc_ap_radio_6g_override_basic_rate_s = QIVconfig_wlc_ap_radio_override_value_s;
using QIVconfig_wlc_ap_radio_2g_override_supported_rate_s = QIVconfig_wlc_ap_radio_override_value_s;
using QIVconfig_wlc_ap_radio_5g_override_supported_rate_s = QIVconfig_wlc_ap_radio_override_value_s;
using QIVconfig_wlc_ap_radio_6g_override_supported_rate_s = QIVconfig_wlc_ap_radio_override_value_s;

static_assert(sizeof(QIVconfig_wlc_ap_radio_override_s) == 926, "band override is 926 bytes");
static_assert(sizeof(QIVconfig_wlc_ap_radio_6g_override_s) == 926, "6 GHz override is 926 bytes");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, enable) == 4, "enable at 4");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, work_mode) == 8, "work mode at 8");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, country_code) == 18, "country code at 18");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, bandwidth) == 28, "bandwidth at 28");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, tx_power) == 42, "tx power at 42");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, tx_power_min) == 46, "lowest tx power at 46");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, tx_power_max) == 50, "highest tx power at 50");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, eirp) == 58, "EIRP at 58");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, eirp_min) == 62, "lowest EIRP at 62");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_s, eirp_max) == 66, "highest EIRP at 66");
static_assert(offsetof(QIVconfig_wlc_ap_radio_6g_override_s, bandwidth) == 28, "6 GHz bandwidth at 28");
static_assert(offsetof(QIVconfig_wlc_ap_radio_6g_override_s, tx_power) == 38, "6 GHz tx power at 38");
static_assert(offsetof(QIVconfig_wlc_ap_radio_6g_override_s, tx_power_min) == 42, "6 GHz lowest tx power at 42");
static_assert(offsetof(QIVconfig_wlc_ap_radio_6g_override_s, tx_power_max) == 46, "6 GHz highest tx power at 46");
static_assert(offsetof(QIVconfig_wlc_ap_radio_6g_override_s, eirp) == 54, "6 GHz EIRP at 54");
static_assert(offsetof(QIVconfig_wlc_ap_radio_6g_override_s, eirp_min) == 58, "6 GHz lowest EIRP at 58");
static_assert(offsetof(QIVconfig_wlc_ap_radio_6g_override_s, eirp_max) == 62, "6 GHz highest EIRP at 62");
static_assert(sizeof(QIVconfig_wlc_ap_s) == 6829, "AP settings record is 6829 bytes");
static_assert(offsetof(QIVconfig_wlc_ap_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_wlc_ap_s, mac) == 13, "MAC at 13");
static_assert(offsetof(QIVconfig_wlc_ap_s, description) == 20, "description at 20");
static_assert(offsetof(QIVconfig_wlc_ap_s, location) == 276, "location at 276");
static_assert(offsetof(QIVconfig_wlc_ap_s, hostname) == 512, "host name at 512");
static_assert(offsetof(QIVconfig_wlc_ap_s, board_type) == 576, "board type at 576");
static_assert(offsetof(QIVconfig_wlc_ap_s, ap_profile) == 608, "AP profile at 608");
static_assert(offsetof(QIVconfig_wlc_ap_s, skyloom_disable) == 844, "skyloom switch at 844");
static_assert(offsetof(QIVconfig_wlc_ap_s, wids_disable) == 845, "WIDS switch at 845");
static_assert(offsetof(QIVconfig_wlc_ap_s, override_2g) == 859, "2.4 GHz override at 859");
static_assert(offsetof(QIVconfig_wlc_ap_s, override_5g) == 1785, "5 GHz override at 1785");
static_assert(offsetof(QIVconfig_wlc_ap_s, override_6g) == 2711, "6 GHz override at 2711");
static_assert(offsetof(QIVconfig_wlc_ap_s, override_6g) + offsetof(QIVconfig_wlc_ap_radio_6g_override_s, tx_power) ==
                  2749,
              "6 GHz tx power at 2749");
static_assert(offsetof(QIVconfig_wlc_ap_s, wids_shared_key) == 6009, "WIDS shared key at 6009");
static_assert(offsetof(QIVconfig_wlc_ap_s, wids_profile) == 6529, "WIDS profile at 6529");
static_assert(offsetof(QIVconfig_wlc_ap_s, whitelist_objgroup) == 6765, "white list at 6765");
static_assert(offsetof(QIVconfig_wlc_ap_s, blacklist_objgroup) == 6797, "black list at 6797");
static_assert(sizeof(QIVconfig_wlc_ap_radio_override_value_s) == 17, "override value record is 17 bytes");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_value_s, flags) == 4, "value flags at 4");
static_assert(offsetof(QIVconfig_wlc_ap_radio_override_value_s, value) == 13, "value at 13");

// Most records in one reply.
constexpr size_t QIVCONFIG_WLC_APS_MAX = 500;
constexpr size_t QIVCONFIG_WLC_AP_LIMIT_CHANNELS_MAX = 60;
constexpr size_t QIVCONFIG_WLC_AP_RATES_MAX = 20;

// The text of an optional boolean: "false", "true", and "" for an unset or
// unknown value.
char const* QIVconfig_wlc_opt_bool_stringize(int32_t value);
