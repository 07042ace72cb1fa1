// Records of the configuration manager's per-AP SSID overrides: one per
// override in the reply to a read of "wlc|aps|<mac>|ssid-profiles-override",
// and one per band in the reply to a read of an override's inner list
// "bands". Only the bytes the management front-end reads are named; the 32-bit
// fields are unaligned. Numbers are in the device's byte order; text fields
// are NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qivconfig_wlc_ap.h"

#pragma pack(push, 1)
struct QIVconfig_wlc_ap_ssid_profile_override_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an override
    uint8_t reserved5[8];
    char id[236];                  // the SSID profile's id
    int32_t enable;                // QIVconfig_wlc_opt_bool_t
    char scheduler[32];            // an SSID schedule's id
    int32_t check_signal;          // QIVconfig_wlc_opt_bool_t
    int32_t w802_11r;              // QIVconfig_wlc_opt_bool_t
    int32_t w802_11kv;             // QIVconfig_wlc_opt_bool_t
    int32_t minimal_signal;        // dBm
    int32_t check_signal_timeout;  // seconds
    int32_t roaming_signal;        // dBm
    uint8_t reserved309[37];
};

struct QIVconfig_wlc_ap_ssid_profile_override_band_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a band
    uint8_t reserved5[8];
    char name[5];  // "2g", "5g" or "6g"
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_ap_ssid_profile_override_s) == 346, "SSID override record is 346 bytes");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, id) == 13, "id at 13");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, enable) == 249, "enable at 249");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, scheduler) == 253, "scheduler at 253");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, check_signal) == 285, "check signal at 285");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, w802_11r) == 289, "802.11r at 289");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, w802_11kv) == 293, "802.11k/v at 293");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, minimal_signal) == 297, "minimal signal at 297");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, check_signal_timeout) == 301,
              "check signal timeout at 301");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_s, roaming_signal) == 305, "roaming signal at 305");
static_assert(sizeof(QIVconfig_wlc_ap_ssid_profile_override_band_s) == 18, "override band record is 18 bytes");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_band_s, flags) == 4, "band flags at 4");
static_assert(offsetof(QIVconfig_wlc_ap_ssid_profile_override_band_s, name) == 13, "band name at 13");

// Most records in one reply.
constexpr size_t QIVCONFIG_WLC_AP_SSID_OVERRIDES_MAX = 100;
constexpr size_t QIVCONFIG_WLC_AP_SSID_OVERRIDE_BANDS_MAX = 3;
