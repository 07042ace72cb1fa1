// Record of the configuration manager's AP traffic-policy profiles: one per
// profile in the reply to a read of "wlc|policy-profiles-ap". Only the bytes
// the management front-end reads are named; the rest is the configuration
// library's. Text fields are NUL-terminated within their width; numbers are
// little-endian and, the record being packed, unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qivconfig_words.h"

constexpr size_t QIVCONFIG_WLC_POLICY_PROFILES_AP_MAX = 100;
// The traffic directions a profile sets, in the record's order: station,
// vap, broadcast and multicast input and output, then unknown-unicast input.
constexpr size_t QIVCONFIG_WLC_POLICY_AP_DIRECTIONS = 9;

// What the access point does with a direction's traffic.
enum QIVconfig_wlc_policy_profile_ap_mode_e : uint32_t {
    QIVCONFIG_WLC_POLICY_AP_MODE_OFF = 0,
    QIVCONFIG_WLC_POLICY_AP_MODE_POLICE = 1,
    QIVCONFIG_WLC_POLICY_AP_MODE_SHAPE = 2,
};

// The words of the enumeration (qivconfig_words.h); "off" is the default.
inline constexpr QIVconfig_word_s QIVCONFIG_WLC_POLICY_AP_MODES[] = {
    {QIVCONFIG_WLC_POLICY_AP_MODE_OFF, "off"},
    {QIVCONFIG_WLC_POLICY_AP_MODE_POLICE, "police"},
    {QIVCONFIG_WLC_POLICY_AP_MODE_SHAPE, "shape"},
};

#pragma pack(push, 1)
struct QIVconfig_wlc_policy_profile_ap_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a profile
    uint8_t reserved5[8];
    char name[236];  // the profile's id
    char description[256];
    uint32_t mode[QIVCONFIG_WLC_POLICY_AP_DIRECTIONS];  // QIVconfig_wlc_policy_profile_ap_mode_e
    uint32_t rate[QIVCONFIG_WLC_POLICY_AP_DIRECTIONS];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_policy_profile_ap_s) == 577, "policy profile record is 577 bytes");
static_assert(offsetof(QIVconfig_wlc_policy_profile_ap_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_wlc_policy_profile_ap_s, name) == 13, "name at 13");
static_assert(offsetof(QIVconfig_wlc_policy_profile_ap_s, description) == 249, "description at 249");
static_assert(offsetof(QIVconfig_wlc_policy_profile_ap_s, mode) == 505, "modes at 505");
static_assert(offsetof(QIVconfig_wlc_policy_profile_ap_s, rate) == 541, "rates at 541");

// The text of a mode (the words above); NULL for a value outside the
// enumeration.
char const* QIVconfig_wlc_policy_profile_ap_mode_stringize(uint32_t value);
