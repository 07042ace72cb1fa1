// Skyloom profiles on the family engine: the record's decoder with its two
// word tables, the member table, and the relationship to the AP locations
// that name a profile (listed and re-pointed through the location family).
#include "configuration/skyloom-profiles/skyloom-profiles.h"

#include <cstddef>
#include <string>
#include <vector>

#include "configuration/ap-location/ap-location.h"
#include "configuration/ap-location/location-relationships.h"
#include "core/records.h"
#include "utils/conversions.h"
#include "utils/value-tables.h"

namespace {

using nweb::utils::text_of_value;

// One order serves two lists: make_family appends these after the typed members for the commands,
// but puts them first in the check order. A flag added here gets its check and its command that
// way, while skyloom_profile2json still needs a line of its own to show it.
char const* const kFlags[] = {
    "ozmar_rrm_scan_disable",
    "dca_disable",
    "tpc_disable",
    "hd_mode",
    "load_balance_enterprise_disable",
    "load_balance",
    "report_disable",
    "roaming_80211k_disable",
    "roaming_80211r_disable",
    "roaming_80211v_disable",
    "over_ds_disable",
};

// The typed members with their types, in the order they are checked.
struct typed_member {
    // Must be spelled as in kTypedCommandOrder, since check_of joins the two tables by this text.
    char const* name;
    char const* type;
};
// Holds the same 22 names as kTypedCommandOrder, with one placed differently:
// load_balance_interval is checked last but sent right after load_balance_sta_high. A new name
// must go into both tables: one missing here would become a member with a null check, and one
// missing there would stand in the check order without a member behind it.
typed_member const kTyped[] = {
    {"dca_threshold", "TYPE_INT_0_99"},
    {"tpc_rssi_threshold_2g", "TYPE_SKYLOOM_RSSI_THRESHOLD"},
    {"tpc_rssi_threshold_5g", "TYPE_SKYLOOM_RSSI_THRESHOLD"},
    {"tpc_rssi_threshold_6g", "TYPE_SKYLOOM_RSSI_THRESHOLD"},
    {"hysteresis_2g", "TYPE_SKYLOOM_HYSTERESIS"},
    {"hysteresis_5g", "TYPE_SKYLOOM_HYSTERESIS"},
    {"hysteresis_6g", "TYPE_SKYLOOM_HYSTERESIS"},
    {"optimization_time", "TYPE_DATE_TIME_HHMM"},
    {"optimization_mode", "TYPE_OPTIMIZATION_MODE"},
    {"optimization_candidate", "TYPE_OPTIMIZATION_CANDIDATE"},
    {"away_timeout", "TYPE_SKYLOOM_SECONDS_10_3600"},
    {"blacklist_threshold_low", "TYPE_SKYLOOM_RSSI_THRESHOLD"},
    {"blacklist_threshold_high", "TYPE_SKYLOOM_RSSI_THRESHOLD"},
    {"blacklist_timeout", "TYPE_SKYLOOM_SECONDS_5_3600"},
    {"load_balance_sta_low", "TYPE_SKYLOOM_LOAD_BALANCE_STA"},
    {"load_balance_sta_high", "TYPE_SKYLOOM_LOAD_BALANCE_STA"},
    {"client_rssi_renew", "TYPE_SKYLOOM_SECONDS_1_300"},
    {"client_max_age", "TYPE_SKYLOOM_SECONDS_0_300"},
    {"client_try_no_balance", "TYPE_INT_1_10"},
    {"report_days_to_live", "TYPE_SKYLOOM_REPORT_DAYS_TO_LIVE"},
    {"reassoc_deadline", "TYPE_SKYLOOM_REASSOC_DEADLINE"},
    {"load_balance_interval", "TYPE_UINT_0_86400"},
};

// The order the commands of the numbers and words are sent in, after the
// description and before the flags.
char const* const kTypedCommandOrder[] = {
    "dca_threshold",
    "tpc_rssi_threshold_2g",
    "tpc_rssi_threshold_5g",
    "tpc_rssi_threshold_6g",
    "hysteresis_2g",
    "hysteresis_5g",
    "hysteresis_6g",
    "optimization_time",
    "optimization_mode",
    "optimization_candidate",
    "away_timeout",
    "blacklist_threshold_low",
    "blacklist_threshold_high",
    "blacklist_timeout",
    "load_balance_sta_low",
    "load_balance_sta_high",
    "load_balance_interval",
    "client_rssi_renew",
    "client_max_age",
    "client_try_no_balance",
    "report_days_to_live",
    "reassoc_deadline",
};

// Searches the flags, then the typed members, comparing text and not pointers: "hd_mode" gives the
// bool check, "away_timeout" the check of TYPE_SKYLOOM_SECONDS_10_3600.
member_check check_of(std::string const& name) {
    for (char const* flag : kFlags)
        if (name == flag) return check_bool();
    for (auto const& t : kTyped)
        if (name == t.name) return check_type(t.type);
    // Reached by a name in neither table; none of the names in kTypedCommandOrder gets here.
    return nullptr;
}

// Fills two separate orders: members is the order the commands are sent in, check_order the order
// the values are checked in. The same 34 names stand in both: the description, 22 typed members
// and 11 flags. The description comes first in one and last in the other.
family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.skyloom_profiles";
    f.list = "skyloom-profiles";
    // The locations that name a deleted profile stop naming it.
    f.after_delete = remove_from_locations("skyloom_profile");
    // Must stay the size of the very type decode casts to, because decode sees only raw bytes and
    // cannot notice a mismatch.
    f.record_size = sizeof(QIVconfig_wlc_skyloom_profile_s);
    f.reader_limit = QIVCONFIG_WLC_SKYLOOM_PROFILES_MAX;
    f.max_count = QIVCONFIG_WLC_SKYLOOM_PROFILES_MAX;
    f.decode = [](unsigned char const* record) {
        return skyloom_profile2json(*reinterpret_cast<QIVconfig_wlc_skyloom_profile_s const*>(record));
    };
    f.members.push_back(hex("description", check_description()));
    for (char const* name : kTypedCommandOrder) f.members.push_back(plain(name, check_of(name)));
    for (char const* flag : kFlags) f.members.push_back(plain(flag, check_bool()));
    for (char const* flag : kFlags) f.check_order.push_back(flag);
    for (auto const& t : kTyped) f.check_order.push_back(t.name);
    f.check_order.push_back("description");
    return f;
}

}  // namespace

// Built on the first call and shared afterwards. The member name has to match the one given to
// after_delete and the one in get_relationships_skyloom_profiles_locations, or listing,
// re-pointing and clean-up would look at different members of a location.
family_relationship const& skyloom_profiles_locations() {
    static family_relationship const r = locations_naming("skyloom_profile");
    return r;
}

// The numbers of the packed record are copied out (int32_t{...}), never bound by reference.
json skyloom_profile2json(QIVconfig_wlc_skyloom_profile_s const& r) {
    // A local copy gives the formatter an ordinary aligned object, for the same reason as the
    // numbers are copied out.
    QIVconfig_time_s const time = r.optimization_time;
    // A flag shows as true for whatever non-zero value is stored. The braces in int32_t{...}
    // forbid narrowing, so the compiler diagnoses a field that grows beyond 32 bits instead of
    // silently cutting its value short.
    return json{
        {"id", record_text(r.name)},
        {"description", record_text(r.description)},
        {"ozmar_rrm_scan_disable", r.ozmar_rrm_scan_disable != 0},
        {"dca_disable", r.dca_disable != 0},
        {"tpc_disable", r.tpc_disable != 0},
        {"hd_mode", r.hd_mode != 0},
        {"dca_threshold", int32_t{r.dca_threshold}},
        {"tpc_rssi_threshold_2g", int32_t{r.tpc_rssi_threshold_2g}},
        {"tpc_rssi_threshold_5g", int32_t{r.tpc_rssi_threshold_5g}},
        {"tpc_rssi_threshold_6g", int32_t{r.tpc_rssi_threshold_6g}},
        {"hysteresis_2g", int32_t{r.hysteresis_2g}},
        {"hysteresis_5g", int32_t{r.hysteresis_5g}},
        {"hysteresis_6g", int32_t{r.hysteresis_6g}},
        {"optimization_time", nweb::utils::stringize_time_of_day(time)},
        {"optimization_mode", text_of_value(QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_MODES, uint32_t{r.optimization_mode})},
        {"optimization_candidate",
         text_of_value(QIVCONFIG_WLC_SKYLOOM_OPTIMIZATION_CANDIDATES, uint32_t{r.optimization_candidate})},
        {"away_timeout", int32_t{r.away_timeout}},
        {"blacklist_threshold_low", int32_t{r.blacklist_threshold_low}},
        {"blacklist_threshold_high", int32_t{r.blacklist_threshold_high}},
        {"blacklist_timeout", int32_t{r.blacklist_timeout}},
        {"load_balance_sta_low", int32_t{r.load_balance_sta_low}},
        {"load_balance_sta_high", int32_t{r.load_balance_sta_high}},
        {"load_balance_enterprise_disable", r.load_balance_enterprise_disable != 0},
        {"load_balance", r.load_balance != 0},
        {"client_rssi_renew", int32_t{r.client_rssi_renew}},
        {"client_max_age", int32_t{r.client_max_age}},
        {"client_try_no_balance", int32_t{r.client_try_no_balance}},
        {"report_disable", r.report_disable != 0},
        {"report_days_to_live", int32_t{r.report_days_to_live}},
        {"roaming_80211k_disable", r.roaming_80211k_disable != 0},
        {"roaming_80211r_disable", r.roaming_80211r_disable != 0},
        {"roaming_80211v_disable", r.roaming_80211v_disable != 0},
        {"reassoc_deadline", int32_t{r.reassoc_deadline}},
        {"load_balance_interval", int32_t{r.load_balance_interval}},
        {"over_ds_disable", r.over_ds_disable != 0},
    };
}

// Both lists come from the caller, so they describe one state only if both were read from the same
// datastore.
json get_relationships_skyloom_profiles_locations(json const& profiles, json const& locations) {
    return get_relationships_profiles_locations(profiles, locations, "skyloom_profile");
}

// Built on first use and not at program start, so it does not depend on the order in which static
// objects of other source files are set up.
family_desc const& skyloom_profiles_family() {
    static family_desc const family = make_family();
    return family;
}
