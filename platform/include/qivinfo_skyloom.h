// Operational-information records of the radio-resource-management service:
// its per-radio statistics and the roaming abilities of the VAPs of a
// location, its sessions with the access points, and its view of one access
// point. Little-endian, packed; text fields NUL-terminated within their width.
//
//   "@UPRE|wlc|skyloom|rrm|statistics|#|OBJ_GET|<location>": one RRM block
//   "@UPRE|wlc|skyloom|roaming|@NOENDGC|statistics|#|OBJ_GET|location <l> mac <m> band <b>":
//       one roaming block; then per band
//   "wlc|skyloom|roaming|@UPRE|statistics|bands|<band>|aps|#|OBJ_GET_BY_FILTER|all":
//       the band's VAPs (at most 8000 records)
//   "@UPRE|wlc|skyloom|sessions|#|OBJ_GET_BY_FILTER|<location or all>": sessions
//   "@UPRE|wlc|skyloom|@UPRE|sessions|#|OBJ_DO|<mac>": ends one session
//   "@UPRE|wlc|skyloom|ap|#|OBJ_GET|<mac>": one AP record
//   "@UPRE|wlc|skyloom|rrm|optimization|@NOENDGC|report|#|OBJ_GET|location <l>[ band <n>g][ days <d>]":
//       one optimization report block; then per band
//   "@UPRE|wlc|skyloom|rrm|optimization|@UPRE|report|bands|<band>|aps|#|OBJ_GET_BY_FILTER|all":
//       the band's report lines (at most 3000 records)
//   "@UPRE|wlc|skyloom|rrm|optimization|#|OBJ_DO|<location>": restarts the optimization
#pragma once

#include <cstddef>
#include <cstdint>

#include "qivconfig_ap_channels.h"

#pragma pack(push, 1)
// The head every band entry of the statistics blocks starts with.
struct QIVinfo_wlc_skyloom_band_head_s {
    // The number in a reserved field's name is the byte offset where it starts, so reserved5
    // covers bytes 5 to 12 and band follows at 13. Splitting or naming part of one means keeping
    // the total width, because in a packed struct every later field moves with it.
    uint8_t reserved0[4];
    // Mask out bit 0 rather than comparing the whole byte with 1, since nothing here says what the
    // other bits hold.
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    // "2g" and its NUL fill three of the 18 bytes. Compare as a string that ends at the NUL, not
    // over the full width, as nothing is promised about the bytes behind it.
    char band[18];  // "2g", "5g" or "6g"
};

// One slot of the fixed radio table in a band entry of the RRM block. Slots sit 92 bytes apart
// from an odd offset, so the 32-bit fields are generally unaligned: the first slot of the first
// band starts at 57 and its locked_tpc at 85. Read them by value through the struct or copy them
// out; a plain uint32_t pointer to them is not valid.
struct QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    // Six raw bytes without a terminator, so this is not text. The byte after each MAC in this
    // record is reserved, which is why radio_mac starts at 20 and not at 19.
    uint8_t ap_mac[6];
    uint8_t reserved19;
    uint8_t radio_mac[6];
    uint8_t reserved26;
    uint8_t state;  // non-zero: up
    uint32_t locked_tpc;
    uint32_t locked_dca;
    uint8_t reserved36[8];
    uint32_t channel;
    uint32_t power;
    uint8_t reserved52[4];
    uint32_t bandwidth;
    uint32_t assoc_clients;
    // Has to be 28 bytes, from 64 to the end of the 92-byte record. The type comes from
    // qivconfig_ap_channels.h, so a change of its size there trips the size assertion here.
    QIVconfig_bf_ap_channels_t channels;
};

// The radios are stored inline, so a band takes 31 + 500 * 92 = 46031 bytes however many radios it
// has. 500 is a capacity, not a count: check bit 0 of a slot's flags before using the slot.
struct QIVinfo_wlc_skyloom_rrm_statistics_band_s {
    QIVinfo_wlc_skyloom_band_head_s head;
    QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s aps[500];
};

// Radio r of band b starts at 26 + b * 46031 + 31 + r * 92; for b = 1 and r = 2 that is 46272.
// Take the band from head.band rather than from the index, as the layout does not tie an index to
// a band.
struct QIVinfo_wlc_skyloom_rrm_statistics_s {
    uint8_t head[26];
    QIVinfo_wlc_skyloom_rrm_statistics_band_s bands[3];
};

// Unlike the RRM entry, this one carries no readable VAPs. Up to 8000 records of 270 bytes come to
// 2160000 bytes, far more than the 64000 here, so they are fetched by the per-band request and
// read as QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s.
struct QIVinfo_wlc_skyloom_roaming_statistics_band_s {
    QIVinfo_wlc_skyloom_band_head_s head;
    // Not read, but its width is what places the next band: the second entry starts at 26 + 64031
    // = 64057.
    uint8_t reserved31[64000];
};

struct QIVinfo_wlc_skyloom_roaming_statistics_s {
    uint8_t head[26];
    QIVinfo_wlc_skyloom_roaming_statistics_band_s bands[3];
};

// One record of the per-band reply, not of the roaming block. Its start matches the RRM radio
// record up to byte 26, but the second MAC is the VAP's and byte 27 is an 802.11k flag where the
// RRM record has the radio state, so the two must not be cast to each other.
struct QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    uint8_t ap_mac[6];
    uint8_t reserved19;
    uint8_t vap_mac[6];
    uint8_t reserved26;
    uint8_t w80211k_enabled;
    uint8_t w80211r_enabled;
    uint8_t w80211v_enabled;
    uint32_t fbt_links;
    char ssid[236];
};

// No validity flag is named in this record, so bytes 0 to 12 must not be tested the way the other
// records' flags at 4 are.
struct QIVinfo_wlc_skyloom_session_s {
    uint8_t reserved0[13];
    uint8_t ap_mac[6];
    uint8_t reserved19;
    // Binary, unlike the text fields after it. The width equals that of network_ip_address_s in
    // qivinfo_ip_address.h, where the address runs from 17 to 53.
    uint8_t ip_addr[36];  // the address library's form
    char board_type[32];
    uint32_t session_id;
    char ap_location[236];
};

// One SSID slot of a radio in the AP record. The named fields end at byte 258, yet the slot is
// 10272 bytes long, so step through slots by the struct's size and not by the end of the last
// named field.
struct QIVinfo_wlc_skyloom_ap_band_ssid_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    char ssid[236];
    uint8_t vap_mac[6];
    uint8_t reserved255;
    uint8_t w80211k_enabled;
    uint8_t w80211r_enabled;
    uint8_t w80211v_enabled;
    uint8_t reserved259[10013];
};

// This entry does not start with QIVinfo_wlc_skyloom_band_head_s. Both put flags at 4 and the band
// name at 13, but here the name has 5 bytes instead of 18, so radio_mac follows at 18. Using the
// shared head here would push every later field 13 bytes too far.
struct QIVinfo_wlc_skyloom_ap_band_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    char band[5];  // "2g", "5g" or "6g"
    uint8_t radio_mac[6];
    uint8_t reserved24;
    uint8_t state;  // non-zero: up
    uint32_t locked_tpc;
    uint32_t locked_dca;
    // Absent from the RRM radio record, and one reason the two layouts part: after the locks the
    // channel is at 42 here and at 44 there.
    uint32_t locked_balancer;
    uint8_t reserved38[4];
    uint32_t channel;
    uint32_t power;
    uint32_t min_power;
    uint32_t max_power;
    uint8_t reserved58[12];
    uint32_t bandwidth;
    QIVconfig_bf_ap_channels_t channels;
    uint8_t reserved102[13];
    // 100 slots of 10272 bytes make up nearly all of a radio entry. As with the radios of the RRM
    // block, the number is a capacity and each slot's bit 0 tells whether it is used.
    QIVinfo_wlc_skyloom_ap_band_ssid_s ssids[100];
};

// About 3 MB for a single access point, so keep it in heap or reply memory and pass it by pointer
// or reference; a local variable or a by-value argument would put all of it on the stack.
struct QIVinfo_wlc_skyloom_ap_s {
    uint8_t head[269];
    QIVinfo_wlc_skyloom_ap_band_s bands[3];
};
// Works like the roaming band entry: the head is all that is read here, and the report lines, up
// to 3000 of 661 bytes each, come from a separate per-band request.
struct QIVinfo_wlc_skyloom_rrm_optimization_report_band_s {
    QIVinfo_wlc_skyloom_band_head_s head;
    uint8_t reserved31[24000];
};

struct QIVinfo_wlc_skyloom_rrm_optimization_report_s {
    uint8_t head[26];
    QIVinfo_wlc_skyloom_rrm_optimization_report_band_s bands[3];
};

// The platform's broken-down time as the service writes it: the nine 32-bit
// fields of struct tm (seconds, minutes, hours, day of the month, month 0-11,
// years since 1900, day of the week, day of the year, DST flag), padding,
// then the service's own 64-bit GMT offset and zone pointer, which mean
// nothing in another process.
struct QIVinfo_wlc_skyloom_tm_s {
    // Month and year need adjusting before display: fields[4] = 0 with fields[5] = 124 means
    // January 2024.
    int32_t fields[9];
    // Written out because packing removes the gap a compiler would normally leave between 36 bytes
    // of integers and an 8-byte value at 40. Without it the struct would be 52 bytes and
    // everything after report_time would shift by four.
    uint8_t padding[4];
    uint8_t gmtoff[8];
    // Held as bytes, not as a pointer, so that nobody follows an address belonging to the
    // service's process.
    uint8_t zone[8];
};

// One line of the per-band report reply. The 257-byte hostname leaves report_time at the odd
// offset 581, so copy the time out before passing it to code that expects an aligned struct tm.
struct QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    uint8_t ap_mac[6];
    uint8_t reserved19;
    uint8_t ip_addr[36];  // the address library's form
    char board_type[32];
    char ap_location[236];
    char hostname[257];
    QIVinfo_wlc_skyloom_tm_s report_time;
    uint32_t power_before;
    uint32_t power_after;
    uint8_t reserved645[8];
    uint32_t channel_before;
    uint32_t channel_after;
};
#pragma pack(pop)

static_assert(sizeof(QIVinfo_wlc_skyloom_band_head_s) == 31, "band entry head is 31 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_band_head_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_skyloom_band_head_s, band) == 13, "band name at 13");

// The offset assertions pin where each field begins; this size check also covers the last field's
// width and the distance between neighbours in an array.
static_assert(sizeof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s) == 92, "RRM radio record is 92 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, ap_mac) == 13, "AP MAC at 13");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, radio_mac) == 20, "radio MAC at 20");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, state) == 27, "state at 27");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, locked_tpc) == 28, "TPC lock at 28");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, locked_dca) == 32, "DCA lock at 32");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, channel) == 44, "channel at 44");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, power) == 48, "power at 48");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, bandwidth) == 56, "bandwidth at 56");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, assoc_clients) == 60, "clients at 60");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s, channels) == 64, "channels at 64");

static_assert(sizeof(QIVinfo_wlc_skyloom_rrm_statistics_band_s) == 46031, "RRM band entry is 46031 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_band_s, aps) == 31, "radios at 31");
static_assert(sizeof(QIVinfo_wlc_skyloom_rrm_statistics_s) == 138119, "RRM block is 138119 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_s, bands) == 26, "first band at 26");
// Adding one entry size to the first band's offset checks the array's stride as well: 26 + 46031 =
// 46057.
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_s, bands) +
                      sizeof(QIVinfo_wlc_skyloom_rrm_statistics_band_s) ==
                  46057,
              "second band at 46057");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_statistics_s, bands) +
                      2 * sizeof(QIVinfo_wlc_skyloom_rrm_statistics_band_s) ==
                  92088,
              "third band at 92088");

static_assert(sizeof(QIVinfo_wlc_skyloom_roaming_statistics_band_s) == 64031, "roaming band entry is 64031 bytes");
static_assert(sizeof(QIVinfo_wlc_skyloom_roaming_statistics_s) == 192119, "roaming block is 192119 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_s, bands) == 26, "first band at 26");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_s, bands) +
                      2 * sizeof(QIVinfo_wlc_skyloom_roaming_statistics_band_s) ==
                  128088,
              "third band at 128088");

static_assert(sizeof(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s) == 270, "roaming VAP record is 270 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s, ap_mac) == 13, "AP MAC at 13");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s, vap_mac) == 20, "VAP MAC at 20");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s, w80211k_enabled) == 27, "802.11k at 27");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s, w80211r_enabled) == 28, "802.11r at 28");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s, w80211v_enabled) == 29, "802.11v at 29");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s, fbt_links) == 30, "FT links at 30");
static_assert(offsetof(QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s, ssid) == 34, "SSID at 34");

static_assert(sizeof(QIVinfo_wlc_skyloom_session_s) == 328, "session record is 328 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_session_s, ap_mac) == 13, "AP MAC at 13");
static_assert(offsetof(QIVinfo_wlc_skyloom_session_s, ip_addr) == 20, "IP address at 20");
static_assert(offsetof(QIVinfo_wlc_skyloom_session_s, board_type) == 56, "board type at 56");
static_assert(offsetof(QIVinfo_wlc_skyloom_session_s, session_id) == 88, "session id at 88");
static_assert(offsetof(QIVinfo_wlc_skyloom_session_s, ap_location) == 92, "location at 92");

static_assert(sizeof(QIVinfo_wlc_skyloom_ap_band_ssid_s) == 10272, "AP SSID entry is 10272 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_ssid_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_ssid_s, ssid) == 13, "SSID at 13");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_ssid_s, vap_mac) == 249, "VAP MAC at 249");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_ssid_s, w80211k_enabled) == 256, "802.11k at 256");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_ssid_s, w80211r_enabled) == 257, "802.11r at 257");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_ssid_s, w80211v_enabled) == 258, "802.11v at 258");

// 115 + 100 * 10272 = 1027315, so a one-byte slip in the SSID slot would move the next radio by
// 100 bytes.
static_assert(sizeof(QIVinfo_wlc_skyloom_ap_band_s) == 1027315, "AP radio entry is 1027315 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, band) == 13, "band name at 13");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, radio_mac) == 18, "radio MAC at 18");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, state) == 25, "state at 25");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, locked_tpc) == 26, "TPC lock at 26");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, locked_dca) == 30, "DCA lock at 30");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, locked_balancer) == 34, "balancer lock at 34");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, channel) == 42, "channel at 42");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, power) == 46, "power at 46");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, min_power) == 50, "lowest power at 50");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, max_power) == 54, "highest power at 54");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, bandwidth) == 70, "bandwidth at 70");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, channels) == 74, "channels at 74");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_band_s, ssids) == 115, "SSIDs at 115");

static_assert(sizeof(QIVinfo_wlc_skyloom_ap_s) == 3082214, "AP record is 3082214 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_s, bands) == 269, "first radio at 269");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_s, bands) + sizeof(QIVinfo_wlc_skyloom_ap_band_s) == 1027584,
              "second radio at 1027584");
static_assert(offsetof(QIVinfo_wlc_skyloom_ap_s, bands) + 2 * sizeof(QIVinfo_wlc_skyloom_ap_band_s) == 2054899,
              "third radio at 2054899");

static_assert(sizeof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_s) == 24031, "report band entry is 24031 bytes");
static_assert(sizeof(QIVinfo_wlc_skyloom_rrm_optimization_report_s) == 72119, "report block is 72119 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_s, bands) == 26, "first band at 26");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_s, bands) +
                      2 * sizeof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_s) ==
                  48088,
              "third band at 48088");
// 36 + 4 + 8 + 8. The report line relies on it: 581 + 56 = 637, where power_before starts.
static_assert(sizeof(QIVinfo_wlc_skyloom_tm_s) == 56, "broken-down time is 56 bytes");
static_assert(sizeof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s) == 661, "report line is 661 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, ap_mac) == 13, "AP MAC at 13");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, ip_addr) == 20, "IP address at 20");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, board_type) == 56, "board type at 56");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, ap_location) == 88, "location at 88");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, hostname) == 324, "host name at 324");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, report_time) == 581, "time at 581");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, power_before) == 637,
              "power before at 637");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, power_after) == 641,
              "power after at 641");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, channel_before) == 653,
              "channel before at 653");
static_assert(offsetof(QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s, channel_after) == 657,
              "channel after at 657");
