// Record of the configuration manager's radio-resource-management (skyloom)
// profiles: one per profile in the reply to a read of "wlc|skyloom-profiles".
// Only the bytes the management front-end reads are named; the rest is the
// configuration library's. Text fields are NUL-terminated within their width;
// numbers are little-endian and, the record being packed, may be unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qivconfig_text.h"
#include "qivconfig_words.h"

// Gives the byte layout of one 611-byte profile record and the words for its two enumerated
// numbers. A reader tests bit 0 of the flags first, then takes the fields straight from the packed
// bytes and turns the optimization mode and candidate into text through the two word tables. The
// assertions at the end tie the declaration to fixed offsets, so an edit that moves a checked
// field stops the build instead of shifting what is read.
constexpr size_t QIVCONFIG_WLC_SKYLOOM_PROFILES_MAX = 100;

// When the radio optimization runs.
enum QIVconfig_wlc_skyloom_optimization_mode_e : uint32_t {
    // These numbers are what the record stores, so they must not be renumbered. Zero means
    // "event": a zero-filled record does not read as "none".
    QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_EVENT = 0,
    QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_TIME = 1,
    QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_FULL = 2,
    // Unlike the portal and RADIUS enumerations, "none" is the highest value here, not zero, so
    // the mode can't be tested as a plain true or false.
    QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_NONE = 3,
};

// Which access points an optimization considers.
enum QIVconfig_wlc_skyloom_optimization_candidate_e : uint32_t {
    QIVCONFIG_WLC_SKYLOOM_CANDIDATE_NEIGHBORS = 0,
    QIVCONFIG_WLC_SKYLOOM_CANDIDATE_ALL = 1,
};

// The words of the two enumerations (qivconfig_words.h).
inline constexpr QIVconfig_word_s QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_MODES[] = {
    {QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_EVENT, "event"},
    {QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_TIME, "time"},
    {QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_FULL, "full"},
    {QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_NONE, "none"},
};
// Each row pairs the stored number with its word, so a new enumerator needs a row here too.
inline constexpr QIVconfig_word_s QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_CANDIDATES[] = {
    {QIVCONFIG_WLC_SKYLOOM_CANDIDATE_NEIGHBORS, "neighbors"},
    {QIVCONFIG_WLC_SKYLOOM_CANDIDATE_ALL, "all"},
};

#pragma pack(push, 1)
struct QIVconfig_wlc_skyloom_profile_s {
    // The number in a reserved field's name is its byte offset: reserved571 starts at 571,
    // reserved600 at 600.
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a profile
    uint8_t reserved5[8];
    // The width includes the NUL, leaving at most 235 characters of id.
    char name[236];  // the profile's id
    char description[256];
    // The three "disable" flags are named for the off state but hd_mode for the on state, so their
    // senses must not be mixed when copied out.
    uint8_t ozmar_rrm_scan_disable;
    uint8_t dca_disable;
    uint8_t tpc_disable;
    uint8_t hd_mode;
    // Four single bytes from 505 put this number at 509, which is not a multiple of 4. Copy it by
    // value; an ordinary int32_t pointer to it would be misaligned.
    int32_t dca_threshold;
    int32_t tpc_rssi_threshold_2g;
    int32_t tpc_rssi_threshold_5g;
    int32_t tpc_rssi_threshold_6g;
    int32_t hysteresis_2g;
    int32_t hysteresis_5g;
    int32_t hysteresis_6g;
    // Takes two bytes, 537 and 538; a change in the size of this type would move every field after
    // it.
    QIVconfig_time_s optimization_time;
    uint32_t optimization_mode;       // QIVconfig_wlc_skyloom_optimization_mode_e
    uint32_t optimization_candidate;  // QIVconfig_wlc_skyloom_optimization_candidate_e
    int32_t away_timeout;
    int32_t blacklist_threshold_low;
    int32_t blacklist_threshold_high;
    int32_t blacklist_timeout;
    int32_t load_balance_sta_low;
    int32_t load_balance_sta_high;
    uint8_t reserved571[8];
    // Adjacent to load_balance but named in the opposite sense.
    uint8_t load_balance_enterprise_disable;
    uint8_t load_balance;
    int32_t client_rssi_renew;
    int32_t client_max_age;
    int32_t client_try_no_balance;
    uint8_t report_disable;
    int32_t report_days_to_live;
    uint8_t roaming_80211k_disable;
    uint8_t roaming_80211r_disable;
    uint8_t reserved600;
    int32_t reassoc_deadline;
    uint8_t over_ds_disable;  // before the 802.11v flag
    // Sits at 606, apart from the 802.11k and 802.11r flags at 598 and 599, so the three can't be
    // read as one run.
    uint8_t roaming_80211v_disable;
    int32_t load_balance_interval;
};
#pragma pack(pop)

// In an array, record n starts at n * 611, so a single byte of padding would misplace each record
// after the first.
static_assert(sizeof(QIVconfig_wlc_skyloom_profile_s) == 611, "skyloom profile record is 611 bytes");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, name) == 13, "name at 13");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, description) == 249, "description at 249");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, ozmar_rrm_scan_disable) == 505, "scan flag at 505");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, hd_mode) == 508, "hd mode at 508");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, dca_threshold) == 509, "DCA threshold at 509");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, tpc_rssi_threshold_2g) == 513, "TPC 2g at 513");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, hysteresis_2g) == 525, "hysteresis 2g at 525");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, hysteresis_6g) == 533, "hysteresis 6g at 533");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, optimization_time) == 537, "optimization time at 537");
// Together with the previous check this fixes the time field at 539 - 537 = 2 bytes.
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, optimization_mode) == 539, "optimization mode at 539");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, optimization_candidate) == 543, "candidate at 543");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, away_timeout) == 547, "away timeout at 547");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, blacklist_threshold_low) == 551, "black list low at 551");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, load_balance_sta_high) == 567, "stations high at 567");
// 567 + 4 for the station limit + 8 reserved bytes = 579.
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, load_balance_enterprise_disable) == 579, "enterprise at 579");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, load_balance) == 580, "load balance at 580");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, client_rssi_renew) == 581, "RSSI renewal at 581");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, client_try_no_balance) == 589, "attempts at 589");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, report_disable) == 593, "reports at 593");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, report_days_to_live) == 594, "report days at 594");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, roaming_80211k_disable) == 598, "802.11k at 598");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, roaming_80211r_disable) == 599, "802.11r at 599");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, reassoc_deadline) == 601, "deadline at 601");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, over_ds_disable) == 605, "over-the-DS at 605");
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, roaming_80211v_disable) == 606, "802.11v at 606");
// The last field: 607 + 4 = 611, the record's full size, so nothing trails it.
static_assert(offsetof(QIVconfig_wlc_skyloom_profile_s, load_balance_interval) == 607, "interval at 607");
