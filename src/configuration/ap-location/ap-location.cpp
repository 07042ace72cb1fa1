#include "configuration/ap-location/ap-location.h"

#include <vector>

#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"

namespace {

// Reads the SSID entries of one location into `ssids` (appended in the
// device's order); false when no reply came or the reply was refused.
bool read_ssids(std::string const& location, std::string const& mode, json& ssids) {
    attr_params p{mode, "wlc", "locations", location, "ssids"};
    p.value2 = "all";
    json entries = json::array();
    bool ok = get_record_list<QIVconfig_wlc_location_ssid_s>(
        p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_WLC_LOCATION_SSIDS_MAX, entries,
        [](QIVconfig_wlc_location_ssid_s const& r) {
            return json{{"ssid_profile", record_text(r.ssid_profile)}, {"scheduler", record_text(r.scheduler)}};
        });
    if (!ok || !entries.is_array()) return false;
    for (auto& entry : entries) ssids.push_back(std::move(entry));
    return true;
}

// The SSID entries of one location; none when they cannot be read.
json get_ssids(std::string const& location, std::string const& mode) {
    json ssids = json::array();
    if (!read_ssids(location, mode, ssids)) {
        WEB_LOG_ERROR("getting ssids for location '%s' failed", location.c_str());
        ssids = json::array();
    }
    return ssids;
}

}  // namespace

json location2json(QIVconfig_wlc_location_s const& record, bool only_relationships, json const& ssids) {
    json location = {
        {"id", record_text(record.name)},
        {"description", record_text(record.description)},
        {"skyloom_profile", record_text(record.skyloom_profile)},
        {"ap_profile", record_text(record.ap_profile)},
        {"radio_2g_profile", record_text(record.radio_2g_profile)},
        {"radio_5g_profile", record_text(record.radio_5g_profile)},
        {"radio_6g_profile", record_text(record.radio_6g_profile)},
        {"ssids", ssids},
    };
    if (only_relationships) {
        location["wids"] = json{{"wids_profile", record_text(record.wids_profile)}};
        return location;
    }
    location["mode_tunnel"] = record.mode_tunnel != 0;
    location["timezone"] = record_text(record.timezone);
    // The record holds the shared key only in its encrypted form.
    location["wids"] = json{
        {"wids_disable", record.wids_disable != 0},
        {"wids_profile", record_text(record.wids_profile)},
        {"blacklist_objgroup", record_text(record.blacklist_objgroup)},
        {"whitelist_objgroup", record_text(record.whitelist_objgroup)},
        {"shared_key", record_text(record.wids_shared_key)},
        {"shared_key_input_mode", "ascii-text encrypted"},
    };
    return location;
}

bool get_all_locations(json& out, std::string const& mode, bool only_relationships) {
    attr_params p{mode, "wlc", "locations"};
    p.value2 = "all";
    // The records are kept and their SSID entries read once the list's own
    // reply is done with.
    std::vector<QIVconfig_wlc_location_s> records;
    json decoded = json::array();
    bool ok =
        get_record_list<QIVconfig_wlc_location_s>(p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_WLC_LOCATIONS_MAX,
                                                  decoded, [&records](QIVconfig_wlc_location_s const& r) {
                                                      records.push_back(r);
                                                      return json();
                                                  });
    if (!ok) {
        // No reply leaves `decoded` as it was: then `out` stays untouched too.
        if (!decoded.is_array()) out = std::move(decoded);
        return false;
    }
    json locations = json::array();
    for (auto const& record : records)
        locations.push_back(location2json(record, only_relationships, get_ssids(record_text(record.name), mode)));
    out = std::move(locations);
    return true;
}
