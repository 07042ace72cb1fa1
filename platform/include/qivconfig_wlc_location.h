// Records of the configuration manager's AP locations: one per location in the
// reply to a read of "wlc|locations", one per SSID entry in the reply to a
// read of a location's "ssids" list. Only the bytes the management front-end
// reads are named; the rest of each record is the configuration library's.
// Text fields are NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVconfig_wlc_location_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a location
    uint8_t reserved5[8];
    char name[236];  // the location's id
    char description[256];
    uint8_t mode_tunnel;  // non-zero: tunnel mode
    char skyloom_profile[236];
    char ap_profile[236];
    char radio_2g_profile[236];
    char radio_5g_profile[236];
    char radio_6g_profile[236];
    char timezone[4];
    uint8_t reserved1690[3190];
    char wids_shared_key[517];  // in the device's encrypted form
    uint8_t reserved5397[3];
    char wids_profile[236];
    uint8_t wids_disable;  // non-zero: WIDS switched off at this location
    char whitelist_objgroup[32];
    char blacklist_objgroup[32];
    uint8_t reserved5701[813];
};

struct QIVconfig_wlc_location_ssid_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an entry
    uint8_t reserved5[8];
    char ssid_profile[236];
    char scheduler[32];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_location_s) == 6514, "location record is 6514 bytes");
static_assert(offsetof(QIVconfig_wlc_location_s, flags) == 4, "location flags at 4");
static_assert(offsetof(QIVconfig_wlc_location_s, name) == 13, "location name at 13");
static_assert(offsetof(QIVconfig_wlc_location_s, description) == 249, "description at 249");
static_assert(offsetof(QIVconfig_wlc_location_s, mode_tunnel) == 505, "tunnel mode at 505");
static_assert(offsetof(QIVconfig_wlc_location_s, skyloom_profile) == 506, "skyloom profile at 506");
static_assert(offsetof(QIVconfig_wlc_location_s, ap_profile) == 742, "AP profile at 742");
static_assert(offsetof(QIVconfig_wlc_location_s, radio_2g_profile) == 978, "2g radio profile at 978");
static_assert(offsetof(QIVconfig_wlc_location_s, radio_5g_profile) == 1214, "5g radio profile at 1214");
static_assert(offsetof(QIVconfig_wlc_location_s, radio_6g_profile) == 1450, "6g radio profile at 1450");
static_assert(offsetof(QIVconfig_wlc_location_s, timezone) == 1686, "time-zone offset at 1686");
static_assert(offsetof(QIVconfig_wlc_location_s, wids_shared_key) == 4880, "WIDS shared key at 4880");
static_assert(offsetof(QIVconfig_wlc_location_s, wids_profile) == 5400, "WIDS profile at 5400");
static_assert(offsetof(QIVconfig_wlc_location_s, wids_disable) == 5636, "WIDS switch at 5636");
static_assert(offsetof(QIVconfig_wlc_location_s, whitelist_objgroup) == 5637, "white list at 5637");
static_assert(offsetof(QIVconfig_wlc_location_s, blacklist_objgroup) == 5669, "black list at 5669");
static_assert(sizeof(QIVconfig_wlc_location_ssid_s) == 281, "location SSID record is 281 bytes");
static_assert(offsetof(QIVconfig_wlc_location_ssid_s, flags) == 4, "SSID entry flags at 4");
static_assert(offsetof(QIVconfig_wlc_location_ssid_s, ssid_profile) == 13, "SSID profile at 13");
static_assert(offsetof(QIVconfig_wlc_location_ssid_s, scheduler) == 249, "scheduler at 249");

// Most records in one reply.
constexpr size_t QIVCONFIG_WLC_LOCATIONS_MAX = 400;
constexpr size_t QIVCONFIG_WLC_LOCATION_SSIDS_MAX = 100;
