/*
 * Builds the per-location counters by merging three queries into one map keyed by location name,
 * and lists the configured names alone. The connected APs fill the client counters, the RRM
 * locations fill the AP counters, and the configured locations only add names still absent. Since
 * the first two write different fields and the third overwrites nothing, the order of the passes
 * does not change the table, only which failure is reported first. Both requests read the
 * configured locations with the same query.
 */
#include "monitoring/wlc/locations.h"

#include <cstdint>
#include <map>
#include <string>

#include "core/core.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "qivconfig_wlc_location.h"
#include "qivinfo_wlc.h"

namespace {

constexpr size_t kConnectedApsMax = 500;
constexpr size_t kRrmLocationsMax = 400;
constexpr size_t kLocationsMax = 400;

// The zeros matter: an entry may be created by any of the three passes, and counters that no other
// pass fills are shown as 0.
struct location_statistics_s {
    uint32_t skyloom_aps_count = 0;
    uint32_t aps_count = 0;
    uint32_t clients_count = 0;
    uint32_t client_count_2g = 0;
    uint32_t client_count_5g = 0;
    uint32_t client_count_6g = 0;
};

// Names compare byte by byte: "B" stands before "a".
using location_map = std::map<std::string, location_statistics_s>;

std::string configured_locations_query() {
    attr_params p{"RU", "wlc", "locations"};
    p.value2 = "all";
    return p.perform_operation(OBJ_GET_BY_FILTER);
}

// A reply that the walkers below may read: accepted, of whole records, within the maximum.
bool readable(message_s const* reply, size_t record_size, size_t max_count) {
    // The status comes first because a refused reply carries a text, not records.
    // EntryArrayWrapper may walk the payload only after both tests.
    return reply->status == IPCHUB_STATUS_OK && record_list_length_ok(reply->length, record_size, max_count);
}

// The client counts of every connected AP, added to its location's entry.
bool add_connected_aps(location_map& locations) {
    // Sums over APs: two APs in "Hall" with 3 and 4 clients give clients_count 7. The band
    // counters are added the same way.
    attr_params p{"", update_cache("wlc"), "wlc-connected-aps"};
    p.value2 = "offset=0";
    return hubrpc2_query_oi(p.perform_operation(OBJ_GET_BY_FILTER).c_str(), [&](message_s* reply) {
        if (!readable(reply, sizeof(QIVinfo_wlc_connected_ap_s), kConnectedApsMax)) return false;
        EntryArrayWrapper<QIVinfo_wlc_connected_ap_s>(reply).foreach (
            [&](QIVinfo_wlc_connected_ap_s const* ap, unsigned long) {
                std::string name = record_text(ap->ap_location);
                // An AP without a location belongs to no line, so its clients are missing from the
                // table and the lines can add up to less than all clients.
                if (name.empty()) return;
                // The first AP of a location creates its zeroed entry; later ones find it and add
                // to it.
                location_statistics_s& s = locations[name];
                s.clients_count += ap->client_count;
                s.client_count_2g += ap->client_count_2g;
                s.client_count_5g += ap->client_count_5g;
                s.client_count_6g += ap->client_count_6g;
            });
        return true;
    });
}

// The AP counts of the RRM service's locations, which replace any earlier ones.
bool add_rrm_locations(location_map& locations) {
    attr_params p{"", update_cache("wlc"), "skyloom", "", "locations"};
    p.value2 = "all";
    return hubrpc2_query_oi(p.perform_operation(OBJ_GET_BY_FILTER).c_str(), [&](message_s* reply) {
        if (!readable(reply, sizeof(QIVinfo_wlc_skyloom_location_s), kRrmLocationsMax)) return false;
        EntryArrayWrapper<QIVinfo_wlc_skyloom_location_s>(reply).foreach (
            [&](QIVinfo_wlc_skyloom_location_s const* l, unsigned long) {
                // Finds the entry made by the AP pass or creates a new one. "Hall" with 7 clients
                // and an ap_count of 2 ends up with both values, as the client counters are not
                // touched here.
                location_statistics_s& s = locations[record_text(l->name)];
                // Assigned, not added: if a name came twice in this reply, the last record would
                // win.
                s.skyloom_aps_count = static_cast<uint32_t>(l->ap_skyloom);
                s.aps_count = static_cast<uint32_t>(l->ap_count);
            });
        return true;
    });
}

// A line for every configured location that neither source named.
bool add_configured_locations(location_map& locations) {
    return hubrpc2_query_cfg(configured_locations_query().c_str(), [&](message_s* reply) {
        if (!readable(reply, sizeof(QIVconfig_wlc_location_s), kLocationsMax)) return false;
        EntryArrayWrapper<QIVconfig_wlc_location_s>(reply).foreach (
            [&](QIVconfig_wlc_location_s const* l, unsigned long) {
                // emplace leaves an existing entry alone, so counters already collected survive. A
                // location known only from the configuration gets a line of six zeros.
                locations.emplace(record_text(l->name), location_statistics_s{});
            });
        return true;
    });
}

}  // namespace

// Each pass must succeed before the next one is sent. A failure answers with its own message and
// drops the map, so no partly counted table goes out.
bool rpc_monitoring_wlc_all_locations(json const&, json& resp) {
    location_map locations;
    if (!add_connected_aps(locations)) return rpc_generic_error(resp, "error when getting connecting ap");
    if (!add_rrm_locations(locations)) return rpc_generic_error(resp, "error when getting skyloom locations");
    if (!add_configured_locations(locations)) return rpc_generic_error(resp, "error when getting locations");
    json lines = json::array();
    // The map's order is the order of the lines, so they leave sorted by name.
    for (auto const& [name, s] : locations)
        lines.push_back(json{{"name", name},
                             {"skyloom_aps_count", s.skyloom_aps_count},
                             {"aps_count", s.aps_count},
                             {"clients_count", s.clients_count},
                             {"client_count_2g", s.client_count_2g},
                             {"client_count_5g", s.client_count_5g},
                             {"client_count_6g", s.client_count_6g}});
    return rpc_success(resp, lines);
}

// An empty list is an answer; no answer or a reply of bad length is an error.
bool rpc_monitoring_wlc_locations_only(json const&, json& resp) {
    json names = json::array();
    // Stays null when no reply came; otherwise a failed decode fills it.
    json error;
    bool read = hubrpc2_query_cfg(configured_locations_query().c_str(), [&](message_s* reply) {
        json out = json::array();
        bool ok = decode_record_list(
            reply, record_list_rule{sizeof(QIVconfig_wlc_location_s), kLocationsMax, 0, false}, out,
            [](unsigned char const* raw) {
                return json(record_text(reinterpret_cast<QIVconfig_wlc_location_s const*>(raw)->name));
            });
        (ok ? names : error) = std::move(out);
        return ok;
    });
    // Tests the query's result rather than whether names is empty, which keeps a valid empty list
    // apart from a failed read.
    if (!read) return rpc_read_error(resp, error);
    return rpc_success(resp, json{{"locations", std::move(names)}});
}
