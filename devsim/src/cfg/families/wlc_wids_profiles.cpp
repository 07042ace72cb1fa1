// The WIDS profiles of the configuration manager: list "wlc|wids-profiles",
// at most 100, each profile with its prevention settings as attributes of
// its own and three nested objects: "scan", "bruteforce-detection" and
// "dos-detection".
//
// Profile record, 647 bytes (offsets from the record layout; the three
// 13-byte spans at 513, 546 and 573 are left zero):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   char[256]  description (decoded text)
//   505   u32        prevention mode, its word's value
//   509   i32        attack-statistics trap period
//   526   u32        scan mode, its word's value
//   530   u32        scanning radios, its word's value
//   534   i32 x 3    passive interval, passive time, sentry time
//   559   i32 x 3    brute-force threshold, interval, MAC ban timeout
//   571   u8         MAC ban on, then at 572 brute-force detection on
//   586   u8         flood detection on (before its numbers)
//   587   i32 x 2    flood interval, flood trap period
//   595   i32 x 13   flood thresholds, leap to CTS
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "cfg/words.h"
#include "devsim.h"
#include "qivconfig_wlc_wids_profile.h"

namespace devsim::cfg {

namespace {

constexpr size_t kRecordSize = 647;

struct number_field {
    char const* attr;
    size_t offset;
    long long min, max, default_value;
};

number_field const kScanNumbers[] = {
    {"passive-interval", 534, 1, 3600, 60},
    {"passive-time", 538, 10, 1000, 100},
    {"sentry-time", 542, 1, 3600, 60},
};

number_field const kBruteforceNumbers[] = {
    {"threshold", 559, 1, 1000, 10},
    {"interval", 563, 1, 3600, 60},
    {"mac-ban-timeout", 567, 1, 86400, 300},
};

char const* const kThresholds[] = {
    "threshold-leap",   "threshold-assoc",    "threshold-reassoc",      "threshold-disassoc", "threshold-probe",
    "threshold-beacon", "threshold-blockack", "threshold-blockack-req", "threshold-ps-poll",  "threshold-auth",
    "threshold-deauth", "threshold-rts",      "threshold-cts",
};
static_assert(sizeof kThresholds / sizeof kThresholds[0] == QIVCONFIG_WLC_WIDS_DOS_THRESHOLDS, "every threshold");

constexpr size_t kFirstThreshold = 595;
constexpr long long kThresholdMax = 100000;
constexpr long long kThresholdDefault = 100;

node_desc scan_desc() {
    node_desc d = object_desc();
    d.attrs = {word_attr("mode", words_of(QIVCONFIG_WLC_WIDS_SCAN_MODES), "none"),
               word_attr("interface", words_of(QIVCONFIG_WLC_WIDS_SCAN_INTERFACES), "all")};
    for (auto const& n : kScanNumbers) d.attrs.push_back(int_attr(n.attr, n.min, n.max, n.default_value));
    return d;
}

node_desc bruteforce_desc() {
    node_desc d = object_desc();
    d.attrs = {bool_attr("enable", false), bool_attr("mac-ban-enable", false)};
    for (auto const& n : kBruteforceNumbers) d.attrs.push_back(int_attr(n.attr, n.min, n.max, n.default_value));
    return d;
}

node_desc dos_desc() {
    node_desc d = object_desc();
    d.attrs = {bool_attr("enable", false), int_attr("interval", 1, 3600, 60),
               int_attr("trap-send-period", 10, 3600, 60)};
    for (char const* t : kThresholds) d.attrs.push_back(int_attr(t, 1, kThresholdMax, kThresholdDefault));
    return d;
}

void put_i32(unsigned char* r, size_t offset, element_view const& e, char const* attr) {
    put_number(r + offset, static_cast<int32_t>(e.integer(attr)));
}

void register_wids_profiles() {
    node_desc d = list_desc(QIVCONFIG_WLC_WIDS_PROFILES_MAX, 235);
    d.attrs = {
        hex_attr("description", 255),
        word_attr("prevention-mode", words_of(QIVCONFIG_WLC_WIDS_PREVENTION_MODES), "none"),
        int_attr("attack-stats-trap-send-period", 10, 3600, 60),
    };
    d.children["scan"] = scan_desc();
    d.children["bruteforce-detection"] = bruteforce_desc();
    d.children["dos-detection"] = dos_desc();
    d.record_size = kRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_text(r + 249, 256, e.value("description"));
        put_number(r + 505, value_of(QIVCONFIG_WLC_WIDS_PREVENTION_MODES, e.value("prevention-mode")));
        put_i32(r, 509, e, "attack-stats-trap-send-period");

        element_view const scan = e.child("scan");
        put_number(r + 526, value_of(QIVCONFIG_WLC_WIDS_SCAN_MODES, scan.value("mode")));
        put_number(r + 530, value_of(QIVCONFIG_WLC_WIDS_SCAN_INTERFACES, scan.value("interface")));
        for (auto const& n : kScanNumbers) put_i32(r, n.offset, scan, n.attr);

        element_view const bruteforce = e.child("bruteforce-detection");
        for (auto const& n : kBruteforceNumbers) put_i32(r, n.offset, bruteforce, n.attr);
        r[571] = bruteforce.flag("mac-ban-enable") ? 1 : 0;
        r[572] = bruteforce.flag("enable") ? 1 : 0;

        element_view const dos = e.child("dos-detection");
        r[586] = dos.flag("enable") ? 1 : 0;
        put_i32(r, 587, dos, "interval");
        put_i32(r, 591, dos, "trap-send-period");
        for (size_t i = 0; i < QIVCONFIG_WLC_WIDS_DOS_THRESHOLDS; ++i)
            put_i32(r, kFirstThreshold + 4 * i, dos, kThresholds[i]);
    };
    register_family("wlc|wids-profiles", std::move(d));
}

devsim::module const wids_profiles_module("WIDS profiles", register_wids_profiles);

}  // namespace

}  // namespace devsim::cfg
