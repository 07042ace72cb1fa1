// The skyloom (radio-resource-management) profiles of the configuration
// manager: list "wlc|skyloom-profiles", at most 100. A fresh device holds the
// profile "default_skyloom", which new AP locations name.
//
// Profile record, 611 bytes (qivconfig_wlc_skyloom_profile.h): name at 13,
// description (decoded text) at 249, four flags at 505, seven i32 at 509,
// the time of day at 537, the two words as their values at 539 and 543, six
// i32 at 547, two flags at 579, three i32 at 581, a flag at 593, an i32 at
// 594, flags at 598 and 599, an i32 at 601, the over-the-DS flag at 605
// before the 802.11v flag at 606, an i32 at 607.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "cfg/datastore.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "cfg/time_of_day.h"
#include "cfg/words.h"
#include "devsim.h"
#include "qivconfig_wlc_skyloom_profile.h"

namespace devsim::cfg {

namespace {

using record = QIVconfig_wlc_skyloom_profile_s;

struct number_field {
    char const* attr;
    size_t offset;
    long long min, max, default_value;
};

number_field const kNumbers[] = {
    {"dca-threshold", offsetof(record, dca_threshold), 0, 99, 50},
    {"tpc-rssi-threshold-2g", offsetof(record, tpc_rssi_threshold_2g), -100, 0, -70},
    {"tpc-rssi-threshold-5g", offsetof(record, tpc_rssi_threshold_5g), -100, 0, -70},
    {"tpc-rssi-threshold-6g", offsetof(record, tpc_rssi_threshold_6g), -100, 0, -70},
    {"hysteresis-2g", offsetof(record, hysteresis_2g), 0, 20, 3},
    {"hysteresis-5g", offsetof(record, hysteresis_5g), 0, 20, 3},
    {"hysteresis-6g", offsetof(record, hysteresis_6g), 0, 20, 3},
    {"away-timeout", offsetof(record, away_timeout), 10, 3600, 60},
    {"blacklist-threshold-low", offsetof(record, blacklist_threshold_low), -100, 0, -85},
    {"blacklist-threshold-high", offsetof(record, blacklist_threshold_high), -100, 0, -75},
    {"blacklist-timeout", offsetof(record, blacklist_timeout), 5, 3600, 60},
    {"load-balance-sta-low", offsetof(record, load_balance_sta_low), 0, 255, 5},
    {"load-balance-sta-high", offsetof(record, load_balance_sta_high), 0, 255, 20},
    {"client-rssi-renew", offsetof(record, client_rssi_renew), 1, 300, 30},
    {"client-max-age", offsetof(record, client_max_age), 0, 300, 60},
    {"client-try-no-balance", offsetof(record, client_try_no_balance), 1, 10, 3},
    {"report-days-to-live", offsetof(record, report_days_to_live), 1, 365, 7},
    {"reassoc-deadline", offsetof(record, reassoc_deadline), 1, 10000, 1000},
    {"load-balance-interval", offsetof(record, load_balance_interval), 0, 86400, 30},
};

struct flag_field {
    char const* attr;
    size_t offset;
};

flag_field const kFlags[] = {
    {"ozmar-rrm-scan-disable", offsetof(record, ozmar_rrm_scan_disable)},
    {"dca-disable", offsetof(record, dca_disable)},
    {"tpc-disable", offsetof(record, tpc_disable)},
    {"hd-mode", offsetof(record, hd_mode)},
    {"load-balance-enterprise-disable", offsetof(record, load_balance_enterprise_disable)},
    {"load-balance", offsetof(record, load_balance)},
    {"report-disable", offsetof(record, report_disable)},
    {"roaming-80211k-disable", offsetof(record, roaming_80211k_disable)},
    {"roaming-80211r-disable", offsetof(record, roaming_80211r_disable)},
    {"roaming-80211v-disable", offsetof(record, roaming_80211v_disable)},
    {"over-ds-disable", offsetof(record, over_ds_disable)},
};

char const kDefaultProfile[] = "default_skyloom";

void register_skyloom_profiles() {
    node_desc d = list_desc(QIVCONFIG_WLC_SKYLOOM_PROFILES_MAX, 235);
    d.attrs = {
        hex_attr("description", 255),
        time_of_day_attr("optimization-time", "03:00"),
        word_attr("optimization-mode", words_of(QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_MODES), "event"),
        word_attr("optimization-candidate", words_of(QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_CANDIDATES), "neighbors"),
    };
    for (auto const& n : kNumbers) d.attrs.push_back(int_attr(n.attr, n.min, n.max, n.default_value));
    for (auto const& f : kFlags) d.attrs.push_back(bool_attr(f.attr, false));
    d.record_size = sizeof(record);
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + offsetof(record, name), sizeof(record::name), e.id);
        put_text(r + offsetof(record, description), sizeof(record::description), e.value("description"));
        for (auto const& f : kFlags) r[f.offset] = e.flag(f.attr) ? 1 : 0;
        for (auto const& n : kNumbers) put_number(r + n.offset, static_cast<int32_t>(e.integer(n.attr)));
        put_time_of_day(r + offsetof(record, optimization_time), e.value("optimization-time"));
        put_number(r + offsetof(record, optimization_mode),
                   value_of(QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_MODES, e.value("optimization-mode")));
        put_number(r + offsetof(record, optimization_candidate),
                   value_of(QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_CANDIDATES, e.value("optimization-candidate")));
    };
    register_family("wlc|skyloom-profiles", std::move(d));
    // After every init, so that a configuration the device loaded keeps its
    // own values for the profile.
    register_after_init([] {
        std::lock_guard<std::recursive_mutex> lock(state_mutex());
        std::string const create = std::string("wlc|skyloom-profiles|#|OBJ_CREATE|") + kDefaultProfile;
        std::string error;
        for (tree* t : {&candidate(), &running()})
            if (!apply_change(*t, create, error)) throw std::runtime_error("default skyloom profile: " + error);
    });
}

devsim::module const skyloom_profiles_module("skyloom profiles", register_skyloom_profiles);

}  // namespace

}  // namespace devsim::cfg
