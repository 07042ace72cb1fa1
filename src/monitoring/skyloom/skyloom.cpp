/*
 * Each read handler turns its arguments into one operational-information query, checks the reply's
 * length before any cast, and converts the fixed-size records inside into a JSON list. An empty
 * reply is a successful empty list, while a length that does not fit is answered with the reader's
 * header-length error. Roaming statistics need a second stage: the outer reply names the bands,
 * and each band that passes the filter is queried for its VAPs while that outer reply is still
 * being handled. The session termination handler sends commands instead, one for each MAC in the
 * request.
 */
#include "monitoring/skyloom/skyloom.h"

#include <cstring>
#include <vector>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "monitoring/wlc/mac-actions.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "utils/conversions.h"

namespace {

// Upper limit handed to the length check of one nested roaming reply. It applies to each band
// separately, not to the joined list.
constexpr size_t kRoamingVapsMax = 8000;

using rrm_block = QIVinfo_wlc_skyloom_rrm_statistics_s;
using rrm_band = QIVinfo_wlc_skyloom_rrm_statistics_band_s;
using rrm_radio = QIVinfo_wlc_skyloom_rrm_statistics_band_ap_s;
using roaming_block = QIVinfo_wlc_skyloom_roaming_statistics_s;
using roaming_band = QIVinfo_wlc_skyloom_roaming_statistics_band_s;
using roaming_vap = QIVinfo_wlc_skyloom_roaming_statistics_band_ap_s;
using session_record = QIVinfo_wlc_skyloom_session_s;
using ap_record = QIVinfo_wlc_skyloom_ap_s;
using ap_band = QIVinfo_wlc_skyloom_ap_band_s;
using ap_ssid = QIVinfo_wlc_skyloom_ap_band_ssid_s;

std::string band_name(QIVinfo_wlc_skyloom_band_head_s const& head) { return record_text(head.band); }

// Takes the block size from the type it casts to, so the length check and the cast cannot
// disagree. The null and `empty` results are those of the untyped function.
template <typename Block>
Block const* first_block(message_s const* reply, json& resp, bool& empty) {
    // The four arguments select the untyped function declared in the header; the template itself
    // takes three.
    return reinterpret_cast<Block const*>(first_block(reply, sizeof(Block), resp, empty));
}

// A failed conversion gives an empty text whichever level is chosen; `debug_only` decides just how
// loudly it is logged. The object that holds the channels is still answered.
std::string channels_text(QIVconfig_bf_ap_channels_t const& channels, bool debug_only) {
    char buf[256] = {};
    if (QIVconfig_bf_ap_channels_stringize(&channels, buf, sizeof buf) == -1) {
        if (debug_only)
            WEB_LOG_DEBUG("stringize_bf_ap_channels error");
        else
            WEB_LOG_ERROR("stringize available_channels error");
        return std::string();
    }
    return record_text(buf);
}

// A MAC whose failed conversion is logged at debug level only.
std::string quiet_mac_text(uint8_t const* mac) {
    return record_mac_text(mac, "stringize_mac error", mac_failure_log::debug);
}

// Every nonzero state counts as up, so 1 and 2 both give "Up".
char const* up_or_down(uint8_t state) { return state != 0 ? "Up" : "Down"; }

// ---- roaming statistics: the outer block, then one nested query per band ----

// What the nested queries of one roaming read leave: the error of a nested
// reply that was refused, and whether any nested query failed.
struct roaming_outcome {
    // Stays a JSON null until a nested reply has a refused length. read_roaming_block uses
    // is_object() to tell whether there is an error to pass on.
    json error;
    // Also set when no error object exists, as with a band name that cannot be sent, so `error`
    // alone must not be used to detect failure.
    bool failed = false;
};

// Converts the VAP records of one nested reply. The band text comes from the outer block's entry,
// so `band` points into the outer reply, which has to outlive the nested query.
struct ApsReduceCallback {
    EntryArrayWrapper<roaming_vap> const* view;
    roaming_band const* band;
    void operator()(json& result, roaming_vap const* vap, unsigned long /*index*/) const {
        if (vap == nullptr || !record_is_valid(reinterpret_cast<unsigned char const*>(vap))) return;
        result.push_back(roaming2json(*vap, band_display_name(band->head.band, sizeof band->head.band)));
    }
};

// Handles the nested reply of one band. It appends to the list shared by all bands, and a false
// return marks the nested query as failed.
struct OIQueryCallback {
    json* list;
    roaming_band const* band;
    roaming_outcome* outcome;
    bool operator()(message_s* reply) const {
        // A band without VAPs is no failure: it adds nothing and the remaining bands are still
        // queried.
        if (reply->length == 0) return true;
        if (!record_list_length_ok(reply->length, sizeof(roaming_vap), kRoamingVapsMax)) {
            outcome->error = rpc_error_invalid_header_len();
            return false;
        }
        EntryArrayWrapper<roaming_vap> view(reply);
        json vaps = view.reduce(ApsReduceCallback{&view, band});
        // Appending keeps the VAPs grouped by band, in the order of the bands in the outer block.
        for (auto& vap : vaps) list->push_back(std::move(vap));
        return true;
    }
};

// Runs once per band slot of the outer block and sends at most one nested query. List and outcome
// are pointers because they are shared by the three slots and read again after the loop.
struct BandForeachCallback {
    std::string filter;
    json* list;
    roaming_outcome* outcome;
    void operator()(roaming_band const* band, unsigned long /*index*/) const {
        // The callback returns nothing and so cannot end the loop; this flag does it instead. If
        // the first band fails, the second and third send no query.
        if (outcome->failed) return;
        if (!record_is_valid(reinterpret_cast<unsigned char const*>(band))) return;
        std::string name = band_name(band->head);
        // Filtering comes before the query, so a band nobody asked for costs no round trip.
        if (!band_passes(filter, name)) return;
        // The band name comes from the service; one that would change the
        // path of the query is not sent.
        if (!command_text_allowed(name, command_slot::path)) {
            WEB_LOG_ERROR("roaming band name not sendable");
            outcome->failed = true;
            return;
        }
        // The path takes the service's own band name, not the displayed one: "5g" gives
        // "|bands|5g|aps|", while the answer later shows "5".
        std::string query =
            "wlc|skyloom|roaming|" + update_cache("statistics") + "|bands|" + name + "|aps|#|OBJ_GET_BY_FILTER|all";
        if (!hubrpc2_query_oi(query.c_str(), OIQueryCallback{list, band, outcome})) outcome->failed = true;
    }
};

// Answers all or nothing: VAPs are collected in a local list that reaches resp only when no band
// failed. If the third band fails, the VAPs of the first two are dropped.
bool read_roaming_block(message_s const* reply, std::string const& filter, json& resp) {
    bool empty = false;
    auto const* block = first_block<roaming_block>(reply, resp, empty);
    // Has to be tested before the null pointer, because an empty reply yields null as well and
    // would otherwise end as a failure.
    if (empty) return rpc_success(resp, json::array());
    if (block == nullptr) return false;
    json list = json::array();
    roaming_outcome outcome;
    // Only the first block is walked, even when the reply holds two or three. Its three band slots
    // may include unused ones, which the callback skips through the validity check.
    EntryArrayWrapper<roaming_band>(block->bands, 3).foreach (BandForeachCallback{filter, &list, &outcome});
    if (outcome.failed) {
        if (outcome.error.is_object()) resp["error"] = std::move(outcome.error);
        return false;
    }
    return rpc_success(resp, list);
}

// ---- sessions and the service's view of one AP ----

json session2json(session_record const& r) {
    // 46 bytes hold the longest IPv6 text, 45 characters, plus its terminator.
    char ip[46] = {};
    // A failed address conversion is only logged; the session still gets its object.
    if (!stringize_ip(r.ip_addr, ip, sizeof ip)) WEB_LOG_DEBUG("stringize_ip error");
    // The braces widen each number to 32 bits and refuse to compile should a record field become
    // too wide to fit.
    return json{{"ap_mac", quiet_mac_text(r.ap_mac)},
                {"ip_addr", record_text(ip)},
                {"board_type", record_text(r.board_type)},
                {"session_id", uint32_t{r.session_id}},
                {"ap_location", record_text(r.ap_location)}};
}

json ssid2json(ap_ssid const& s) {
    return json{{"ssid", record_text(s.ssid)},
                {"vap_mac", quiet_mac_text(s.vap_mac)},
                {"w80211k_enabled", s.w80211k_enabled != 0},
                {"w80211r_enabled", s.w80211r_enabled != 0},
                {"w80211v_enabled", s.w80211v_enabled != 0}};
}

json ap_radio2json(ap_band const& b) {
    // The SSID table has 100 fixed slots. Slots that are not valid are left out, so an index in
    // the JSON list need not equal the slot number.
    json ssids = EntryArrayWrapper<ap_ssid>(b.ssids, 100).reduce([](json& out, ap_ssid const* s, unsigned long) {
        if (record_is_valid(reinterpret_cast<unsigned char const*>(s))) out.push_back(ssid2json(*s));
    });
    return json{{"band", band_display_name(b.band, sizeof b.band)},
                {"radio_mac", quiet_mac_text(b.radio_mac)},
                {"status", up_or_down(b.state)},
                {"locked_tpc", uint32_t{b.locked_tpc}},
                {"locked_dca", uint32_t{b.locked_dca}},
                {"locked_balancer", uint32_t{b.locked_balancer}},
                {"channel", uint32_t{b.channel}},
                {"power", uint32_t{b.power}},
                {"max_power", uint32_t{b.max_power}},
                {"min_power", uint32_t{b.min_power}},
                {"bandwidth", uint32_t{b.bandwidth}},
                {"available_channels", channels_text(b.channels, true)},
                {"ssids", std::move(ssids)}};
}

// Passed to run_mac_actions as the builder of each command. The MAC becomes the command's value as
// it stands, so it must have gone through check_mac_list first.
std::string terminate_command(std::string const& mac) {
    attr_params p{"", update_cache("wlc"), "skyloom", update_cache("sessions")};
    p.value2 = mac;
    return p.perform_operation(OBJ_DO);
}

}  // namespace

unsigned char const* first_block(message_s const* reply, size_t block_size, json& resp, bool& empty) {
    uint64_t length = reply->length;
    // Written on every call, so a caller can tell the two null results apart whatever the flag
    // held before.
    empty = length == 0;
    if (empty) return nullptr;
    // With blocks of 100 bytes, 100, 200 and 300 are accepted, while 250 fails the remainder test
    // and 400 the upper limit. Zero would pass both tests, which is why it is handled earlier.
    if (length % block_size != 0 || length >= 4 * block_size) {
        resp["error"] = rpc_error_invalid_header_len();
        return nullptr;
    }
    return reply->payload();
}

// The comparison is exact, so "5G" gives an empty text just like an unknown band.
std::string band_display_name(char const* name, size_t width) {
    std::string band = record_text(name, width);
    if (band == "2g") return "2.4";
    if (band == "5g") return "5";
    if (band == "6g") return "6";
    return std::string();
}

// The filter is searched for the service's band name, so "2g,5g" works with any separator. The
// displayed form does not: "5" does not contain "5g" and lets that band fall out.
bool band_passes(std::string const& filter, std::string const& band) {
    return filter == "all" || filter.find(band) != std::string::npos;
}

// `band` is expected in its displayed form; the caller converts it once per band rather than once
// per radio.
json rrm_radio2json(rrm_radio const& r, std::string const& band) {
    return json{{"ap_mac", record_mac_text(r.ap_mac, "stringize ap_mac error")},
                {"radio_mac", record_mac_text(r.radio_mac, "stringize radio_mac error")},
                {"status", up_or_down(r.state)},
                {"locked_dca", uint32_t{r.locked_dca}},
                {"locked_tpc", uint32_t{r.locked_tpc}},
                {"channel", uint32_t{r.channel}},
                {"power", uint32_t{r.power}},
                {"bandwidth", uint32_t{r.bandwidth}},
                {"assoc_clients", uint32_t{r.assoc_clients}},
                {"available_channels", channels_text(r.channels, false)},
                {"band", band}};
}

json roaming2json(roaming_vap const& r, std::string const& band) {
    return json{{"band", band},
                {"ap_mac", record_mac_text(r.ap_mac, "stringize ap_mac error")},
                {"vap_mac", record_mac_text(r.vap_mac, "stringize vap_mac error")},
                {"w80211k_enabled", r.w80211k_enabled != 0},
                {"w80211r_enabled", r.w80211r_enabled != 0},
                {"w80211v_enabled", r.w80211v_enabled != 0},
                {"fbt_links", uint32_t{r.fbt_links}},
                {"ssid", record_text(r.ssid)}};
}

bool rpc_monitoring_wlc_skyloom_rrm_statistics(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.ap_location", ""}})) return false;
    json const& args = req["args"];
    // Without a band argument the filter becomes "all", which band_passes treats as no
    // restriction.
    std::string filter = args.contains("band") ? args["band"].get<std::string>() : std::string("all");
    attr_params p{"", update_cache("wlc"), "skyloom", "rrm", "statistics"};
    p.value2 = get_value_from_args(args, "ap_location");
    std::string query = p.perform_operation(OBJ_GET);
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        bool empty = false;
        auto const* block = first_block<rrm_block>(reply, resp, empty);
        if (empty) return rpc_success(resp, json::array());
        if (block == nullptr) return false;
        json list = json::array();
        // Unlike the roaming read, the radios are embedded in the band entries, so this single
        // reply holds everything and no nested query follows.
        EntryArrayWrapper<rrm_band>(block->bands, 3).foreach ([&](rrm_band const* band, unsigned long) {
            if (!record_is_valid(reinterpret_cast<unsigned char const*>(band))) return;
            if (!band_passes(filter, band_name(band->head))) return;
            std::string shown = band_display_name(band->head.band, sizeof band->head.band);
            // Each band reserves 500 radio slots; the validity check picks the used ones.
            for (auto const& radio : EntryArrayWrapper<rrm_radio>(band->aps, 500))
                if (record_is_valid(reinterpret_cast<unsigned char const*>(&radio)))
                    list.push_back(rrm_radio2json(radio, shown));
        });
        return rpc_success(resp, list);
    });
}

bool rpc_monitoring_wlc_skyloom_roaming_statistics(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.ap_location", ""}})) return false;
    json const& args = req["args"];
    std::string location = args["ap_location"].get<std::string>();
    std::string mac = args.contains("mac") ? args["mac"].get<std::string>() : std::string("all");
    std::string filter = args.contains("band") ? args["band"].get<std::string>() : std::string("all");
    attr_params p{"", update_cache("wlc"), "skyloom", "roaming", skip_gc("statistics")};
    // For location "hq" and band "5g" the value reads "location hq mac all band 5g". The band
    // filter is applied again to the outer reply before the nested queries are sent.
    p.value2 = "location " + location + " mac " + mac + " band " + filter;
    std::string query = p.perform_operation(OBJ_GET);
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) { return read_roaming_block(reply, filter, resp); });
}

bool rpc_monitoring_wlc_skyloom_sessions(json const& req, json& resp) {
    std::string location = "all";
    // The location is optional here: a request without it, or without arguments, reads the
    // sessions of all locations instead of being refused.
    if (check_args(req) && check_required_arg(req, "ap_location"))
        location = req["args"]["ap_location"].get<std::string>();
    attr_params p{"", update_cache("wlc"), "skyloom", "sessions"};
    p.value2 = location;
    std::string query = p.perform_operation(OBJ_GET_BY_FILTER);
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        if (reply->length == 0) return rpc_success(resp, json::array());
        // Less than one record is an error, while a reply of one and a half records yields one
        // session.
        if (reply->length < sizeof(session_record)) {
            resp["error"] = rpc_error_invalid_header_len();
            return false;
        }
        // A remainder after the last whole record is not read.
        json list = EntryArrayWrapper<session_record>(reply).reduce(
            [](json& out, session_record const* s, unsigned long) { out.push_back(session2json(*s)); });
        return rpc_success(resp, list);
    });
}

bool rpc_monitoring_wlc_skyloom_sessions_terminate(json const& req, json& resp) {
    std::vector<std::string> macs;
    if (!check_mac_list(req, resp, "session_macs", macs)) return false;
    // With go_on a refused MAC does not keep the later ones from being sent, so a request may
    // succeed in part; the answer then has to be given for each MAC.
    mac_action_outcome done = run_mac_actions(macs, terminate_command, after_refusal::go_on);
    if (done.refused.empty()) return rpc_generic_success(resp);
    return answer_each_mac_action(resp, done, "macs");
}

bool rpc_monitoring_wlc_skyloom_ap_info(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.mac", ""}})) return false;
    attr_params p{"", update_cache("wlc"), "skyloom", "ap"};
    p.value2 = req["args"]["mac"].get<std::string>();
    std::string query = p.perform_operation(OBJ_GET);
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        if (reply->length == 0) return rpc_success(resp, json::array());
        // The reply must be exactly one record, since the cast below reads the whole of it.
        if (reply->length != sizeof(ap_record)) {
            resp["error"] = rpc_error_invalid_header_len();
            return false;
        }
        auto const* ap = reinterpret_cast<ap_record const*>(reply->payload());
        // The answer is the list of the access point's valid bands, at most three, not an object
        // for the access point itself.
        json list = EntryArrayWrapper<ap_band>(ap->bands, 3).reduce([](json& out, ap_band const* b, unsigned long) {
            if (record_is_valid(reinterpret_cast<unsigned char const*>(b))) out.push_back(ap_radio2json(*b));
        });
        return rpc_success(resp, list);
    });
}
