// Records of the configuration manager's SSID profiles: one per profile in
// the reply to a read of "wlc|ssids", one per band in the reply to a read of
// a profile's inner list "bands". Only the bytes the management front-end
// reads are named; the rest is the configuration library's. Text fields are
// NUL-terminated within their width; numbers are little-endian and, the
// record being packed, may be unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t QIVCONFIG_WLC_SSIDS_MAX = 400;
constexpr size_t QIVCONFIG_WLC_SSID_BANDS_MAX = 3;

// The stored VLAN priority that stands for "automatic".
constexpr int32_t QIVCONFIG_WLC_SSID_VLAN_PRIORITY_AUTO = 8;

// Where the station list of MAC authentication is checked.
enum QIVconfig_wlc_ssid_mac_auth_mode_e : uint32_t {
    QIVCONFIG_WLC_SSID_MAC_AUTH_MODE_LOCAL = 0,
    QIVCONFIG_WLC_SSID_MAC_AUTH_MODE_RADIUS = 1,
};

// What MAC authentication does with the stations of the group.
enum QIVconfig_wlc_ssid_mac_auth_policy_e : uint32_t {
    QIVCONFIG_WLC_SSID_MAC_AUTH_POLICY_PERMIT = 0,
    QIVCONFIG_WLC_SSID_MAC_AUTH_POLICY_DENY = 1,
};

#pragma pack(push, 1)
struct QIVconfig_wlc_ssid_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a profile
    uint8_t reserved5[8];
    char name[236];  // the profile's id
    char description[256];
    uint8_t enable;
    char ssid[33];  // the network name broadcast
    char radius_profile[236];
    uint8_t portal_enable;
    char portal_profile[236];
    char vlan_id[64];  // VLAN numbers and ranges
    uint32_t general_vlan_id;
    uint8_t general_vlan_mode;
    int32_t vlan_priority;  // QIVCONFIG_WLC_SSID_VLAN_PRIORITY_AUTO: automatic
    uint8_t vlan_trunk;
    uint8_t arp_inspection;
    uint8_t priority_by_dscp;
    char security_mode[20];
    uint8_t reserved1108[4];
    int32_t sta_limit;
    uint8_t pmksa_caching;
    uint8_t check_signal;
    int32_t minimal_signal;
    int32_t check_signal_timeout;
    int32_t roaming_signal;
    uint8_t band_steer_mode;
    uint8_t reserved1131;
    uint8_t hidden;
    uint32_t key_wpa_kind;  // the stored-password block: its kind, then the key
    char key_wpa[517];      // in the device's encrypted form
    uint8_t reserved1654[3];
    int32_t inactivity_timeout;
    uint8_t station_isolation;
    uint8_t local_switching;
    uint8_t w802_11r;
    uint8_t w802_11kv;
    uint8_t mac_auth_enabled;
    uint8_t reserved1666[4];
    uint32_t mac_auth_mode;    // QIVconfig_wlc_ssid_mac_auth_mode_e
    uint32_t mac_auth_policy;  // QIVconfig_wlc_ssid_mac_auth_policy_e
    char mac_auth_objgroup[32];
    uint8_t reserved1710[236];
    char policy_profile_ap_2g[236];
    char policy_profile_ap_5g[236];
    char policy_profile_ap_6g[236];
    uint8_t reserved2654[37];
};

struct QIVconfig_wlc_ssid_band_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a band
    uint8_t reserved5[8];
    char name[5];  // "2g", "5g" or "6g"
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_ssid_s) == 2691, "SSID profile record is 2691 bytes");
static_assert(offsetof(QIVconfig_wlc_ssid_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_wlc_ssid_s, name) == 13, "name at 13");
static_assert(offsetof(QIVconfig_wlc_ssid_s, description) == 249, "description at 249");
static_assert(offsetof(QIVconfig_wlc_ssid_s, enable) == 505, "enable at 505");
static_assert(offsetof(QIVconfig_wlc_ssid_s, ssid) == 506, "ssid at 506");
static_assert(offsetof(QIVconfig_wlc_ssid_s, radius_profile) == 539, "RADIUS profile at 539");
static_assert(offsetof(QIVconfig_wlc_ssid_s, portal_enable) == 775, "portal switch at 775");
static_assert(offsetof(QIVconfig_wlc_ssid_s, portal_profile) == 776, "portal profile at 776");
static_assert(offsetof(QIVconfig_wlc_ssid_s, vlan_id) == 1012, "VLAN list at 1012");
static_assert(offsetof(QIVconfig_wlc_ssid_s, general_vlan_id) == 1076, "general VLAN at 1076");
static_assert(offsetof(QIVconfig_wlc_ssid_s, general_vlan_mode) == 1080, "general VLAN mode at 1080");
static_assert(offsetof(QIVconfig_wlc_ssid_s, vlan_priority) == 1081, "VLAN priority at 1081");
static_assert(offsetof(QIVconfig_wlc_ssid_s, vlan_trunk) == 1085, "VLAN trunk at 1085");
static_assert(offsetof(QIVconfig_wlc_ssid_s, arp_inspection) == 1086, "ARP inspection at 1086");
static_assert(offsetof(QIVconfig_wlc_ssid_s, priority_by_dscp) == 1087, "DSCP priority at 1087");
static_assert(offsetof(QIVconfig_wlc_ssid_s, security_mode) == 1088, "security mode at 1088");
static_assert(offsetof(QIVconfig_wlc_ssid_s, sta_limit) == 1112, "station limit at 1112");
static_assert(offsetof(QIVconfig_wlc_ssid_s, pmksa_caching) == 1116, "PMKSA caching at 1116");
static_assert(offsetof(QIVconfig_wlc_ssid_s, check_signal) == 1117, "signal check at 1117");
static_assert(offsetof(QIVconfig_wlc_ssid_s, minimal_signal) == 1118, "minimal signal at 1118");
static_assert(offsetof(QIVconfig_wlc_ssid_s, check_signal_timeout) == 1122, "signal time-out at 1122");
static_assert(offsetof(QIVconfig_wlc_ssid_s, roaming_signal) == 1126, "roaming signal at 1126");
static_assert(offsetof(QIVconfig_wlc_ssid_s, band_steer_mode) == 1130, "band steering at 1130");
static_assert(offsetof(QIVconfig_wlc_ssid_s, hidden) == 1132, "hidden at 1132");
static_assert(offsetof(QIVconfig_wlc_ssid_s, key_wpa_kind) == 1133, "key kind at 1133");
static_assert(offsetof(QIVconfig_wlc_ssid_s, key_wpa) == 1137, "key at 1137");
static_assert(offsetof(QIVconfig_wlc_ssid_s, inactivity_timeout) == 1657, "inactivity time-out at 1657");
static_assert(offsetof(QIVconfig_wlc_ssid_s, station_isolation) == 1661, "station isolation at 1661");
static_assert(offsetof(QIVconfig_wlc_ssid_s, local_switching) == 1662, "local switching at 1662");
static_assert(offsetof(QIVconfig_wlc_ssid_s, w802_11r) == 1663, "802.11r at 1663");
static_assert(offsetof(QIVconfig_wlc_ssid_s, w802_11kv) == 1664, "802.11k/v at 1664");
static_assert(offsetof(QIVconfig_wlc_ssid_s, mac_auth_enabled) == 1665, "MAC authentication at 1665");
static_assert(offsetof(QIVconfig_wlc_ssid_s, mac_auth_mode) == 1670, "MAC authentication mode at 1670");
static_assert(offsetof(QIVconfig_wlc_ssid_s, mac_auth_policy) == 1674, "MAC authentication policy at 1674");
static_assert(offsetof(QIVconfig_wlc_ssid_s, mac_auth_objgroup) == 1678, "MAC group at 1678");
static_assert(offsetof(QIVconfig_wlc_ssid_s, policy_profile_ap_2g) == 1946, "2g policy at 1946");
static_assert(offsetof(QIVconfig_wlc_ssid_s, policy_profile_ap_5g) == 2182, "5g policy at 2182");
static_assert(offsetof(QIVconfig_wlc_ssid_s, policy_profile_ap_6g) == 2418, "6g policy at 2418");

static_assert(sizeof(QIVconfig_wlc_ssid_band_s) == 18, "SSID band record is 18 bytes");
static_assert(offsetof(QIVconfig_wlc_ssid_band_s, flags) == 4, "band flags at 4");
static_assert(offsetof(QIVconfig_wlc_ssid_band_s, name) == 13, "band name at 13");

// The texts of the two enumerations: "local" or "radius"; "permit" or
// "deny". NULL for a value outside the enumeration.
char const* QIVconfig_wlc_ssid_mac_auth_mode_stringize(uint32_t value);
char const* QIVconfig_wlc_ssid_mac_auth_policy_stringize(uint32_t value);
