// Record of the configuration manager's WIDS (wireless intrusion detection
// and prevention) profiles: one per profile in the reply to a read of
// "wlc|wids-profiles". Only the bytes the management front-end reads are
// named; the rest is the configuration library's. Text fields are
// NUL-terminated within their width; numbers are little-endian and, the
// record being packed, may be unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qivconfig_words.h"

constexpr size_t QIVCONFIG_WLC_WIDS_PROFILES_MAX = 100;

// What the access points do against intruders.
enum QIVconfig_wlc_wids_profile_prevention_mode_t : uint32_t {
    QIVCONFIG_WLC_WIDS_PREVENTION_NONE = 0,
    QIVCONFIG_WLC_WIDS_PREVENTION_ROGUE = 1,
    QIVCONFIG_WLC_WIDS_PREVENTION_ALL = 2,
};

// How the access points scan the air for it.
enum QIVconfig_wlc_wids_profile_scan_mode_t : uint32_t {
    QIVCONFIG_WLC_WIDS_SCAN_NONE = 0,
    QIVCONFIG_WLC_WIDS_SCAN_PASSIVE = 1,
    QIVCONFIG_WLC_WIDS_SCAN_SENTRY = 2,
};

// The radios that scan.
enum QIVconfig_wlc_wids_profile_scan_interface_t : uint32_t {
    QIVCONFIG_WLC_WIDS_SCAN_INTERFACE_ALL = 0,
    QIVCONFIG_WLC_WIDS_SCAN_INTERFACE_2G = 1,
    QIVCONFIG_WLC_WIDS_SCAN_INTERFACE_5G = 2,
};

// The words of the three enumerations (qivconfig_words.h).
inline constexpr QIVconfig_word_s QIVCONFIG_WLC_WIDS_PREVENTION_MODES[] = {
    {QIVCONFIG_WLC_WIDS_PREVENTION_NONE, "none"},
    {QIVCONFIG_WLC_WIDS_PREVENTION_ROGUE, "rogue"},
    {QIVCONFIG_WLC_WIDS_PREVENTION_ALL, "all"},
};
inline constexpr QIVconfig_word_s QIVCONFIG_WLC_WIDS_SCAN_MODES[] = {
    {QIVCONFIG_WLC_WIDS_SCAN_NONE, "none"},
    {QIVCONFIG_WLC_WIDS_SCAN_PASSIVE, "passive"},
    {QIVCONFIG_WLC_WIDS_SCAN_SENTRY, "sentry"},
};
inline constexpr QIVconfig_word_s QIVCONFIG_WLC_WIDS_SCAN_INTERFACES[] = {
    {QIVCONFIG_WLC_WIDS_SCAN_INTERFACE_ALL, "all"},
    {QIVCONFIG_WLC_WIDS_SCAN_INTERFACE_2G, "2"},
    {QIVCONFIG_WLC_WIDS_SCAN_INTERFACE_5G, "5"},
};

// The flood thresholds, one per kind of frame, in record order: leap,
// association, re-association, disassociation, probe, beacon, block-ack,
// block-ack request, PS-poll, authentication, deauthentication, RTS, CTS.
constexpr size_t QIVCONFIG_WLC_WIDS_DOS_THRESHOLDS = 13;

#pragma pack(push, 1)
struct QIVconfig_wlc_wids_profile_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a profile
    uint8_t reserved5[8];
    char name[236];  // the profile's id
    char description[256];
    uint32_t prevention_mode;  // QIVconfig_wlc_wids_profile_prevention_mode_t
    int32_t attack_stats_trap_send_period;
    uint8_t reserved513[13];
    // scan
    uint32_t scan_mode;       // QIVconfig_wlc_wids_profile_scan_mode_t
    uint32_t scan_interface;  // QIVconfig_wlc_wids_profile_scan_interface_t
    int32_t passive_interval;
    int32_t passive_time;
    int32_t sentry_time;
    uint8_t reserved546[13];
    // bruteforce-detection: the two flags after the numbers
    int32_t bruteforce_threshold;
    int32_t bruteforce_interval;
    int32_t mac_ban_timeout;
    uint8_t mac_ban_enable;
    uint8_t bruteforce_enable;
    uint8_t reserved573[13];
    // dos-detection: the flag first
    uint8_t dos_enable;
    int32_t dos_interval;
    int32_t dos_trap_send_period;
    int32_t dos_thresholds[QIVCONFIG_WLC_WIDS_DOS_THRESHOLDS];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_wids_profile_s) == 647, "WIDS profile record is 647 bytes");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, name) == 13, "name at 13");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, description) == 249, "description at 249");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, prevention_mode) == 505, "prevention mode at 505");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, attack_stats_trap_send_period) == 509, "trap period at 509");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, scan_mode) == 526, "scan mode at 526");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, scan_interface) == 530, "scan interface at 530");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, passive_interval) == 534, "passive interval at 534");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, passive_time) == 538, "passive time at 538");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, sentry_time) == 542, "sentry time at 542");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, bruteforce_threshold) == 559, "brute-force threshold at 559");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, bruteforce_interval) == 563, "brute-force interval at 563");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, mac_ban_timeout) == 567, "MAC ban timeout at 567");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, mac_ban_enable) == 571, "MAC ban flag at 571");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, bruteforce_enable) == 572, "brute-force flag at 572");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, dos_enable) == 586, "flood flag at 586");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, dos_interval) == 587, "flood interval at 587");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, dos_trap_send_period) == 591, "flood trap period at 591");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, dos_thresholds) == 595, "flood thresholds from 595");
static_assert(offsetof(QIVconfig_wlc_wids_profile_s, dos_thresholds) + 12 * sizeof(int32_t) == 643,
              "CTS threshold, the last, at 643");
