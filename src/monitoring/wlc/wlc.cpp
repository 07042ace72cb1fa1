// The controller's own monitoring reads: its global counters, the warnings
// it raised about its configuration and the AP locations of the
// radio-resource-management service.
#include "monitoring/wlc/wlc.h"

#include <algorithm>
#include <cstring>

#include "core/json-reflection.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "qivinfo_wlc.h"

namespace {

constexpr size_t kConfWarningsMax = 128;
constexpr size_t kSkyloomLocationsMax = 400;

json counters2json(unsigned char const* raw) {
    QIVinfo_wlc_global_counters_s r;
    std::memcpy(&r, raw, sizeof r);
    return json{
        {"aps",
         {{"ap_count", r.ap_count},
          {"registering", r.registering},
          {"upgrading_fw", r.upgrading_fw},
          {"ready", r.ready},
          {"applying_cfg", r.applying_cfg},
          {"sandboxed", r.sandboxed},
          {"active", r.active},
          {"failed", r.failed},
          {"cfg_failed", r.cfg_failed},
          {"updating_creds", r.updating_creds},
          {"rebooting", r.rebooting},
          {"reconnecting", r.reconnecting}}},
        {"clients", {{"total", r.clients_total}, {"2g", r.clients_2g}, {"5g", r.clients_5g}, {"6g", r.clients_6g}}},
        {"SSIDs", {{"total", r.ssids_total}, {"2g", r.ssids_2g}, {"5g", r.ssids_5g}, {"6g", r.ssids_6g}}}};
}

json warning2json(unsigned char const* raw) {
    auto const& r = *reinterpret_cast<QIVinfo_wlc_conf_warn_t const*>(raw);
    return json{{"number", record_text(r.number)}, {"message", record_text(r.message)}};
}

json skyloom_location2json(unsigned char const* raw) {
    auto const& r = *reinterpret_cast<QIVinfo_wlc_skyloom_location_s const*>(raw);
    int32_t ap_skyloom = 0, ap_count = 0;
    std::memcpy(&ap_skyloom, raw + offsetof(QIVinfo_wlc_skyloom_location_s, ap_skyloom), sizeof ap_skyloom);
    std::memcpy(&ap_count, raw + offsetof(QIVinfo_wlc_skyloom_location_s, ap_count), sizeof ap_count);
    return json{{"name", record_text(r.name)}, {"ap_skyloom", ap_skyloom}, {"ap_count", ap_count}};
}

}  // namespace

bool rpc_monitoring_wlc_global_counters(json const&, json& resp) {
    attr_params p{"", "wlc", "global-counters"};
    return answer_oi_record_single(resp, p.perform_operation(OBJ_GET), sizeof(QIVinfo_wlc_global_counters_s),
                                   counters2json);
}

bool rpc_monitoring_wlc_configuration_warnings_by_filter(json const& req, json& resp) {
    attr_params p{"", update_cache("wlc"), "wlc-conf-warns"};
    bool filtered =
        req.is_object() && req.contains("args") && req["args"].is_object() && req["args"].contains("filter");
    std::string filter = filtered ? get_value_from_args(req["args"], "filter") : std::string();
    // The filter is plain text of the query: no separator, no control character.
    // (checked here as well: the value slot lets "|" through between "<#" and "#>").
    if (std::any_of(filter.begin(), filter.end(), [](unsigned char c) { return c == '|' || c < 0x20 || c == 0x7f; }))
        command_guard_refuse("filter", filter);
    p.value2 = filtered ? "content " + filter : std::string("all");
    return answer_oi_record_list(resp, p.perform_operation(OBJ_GET_BY_FILTER),
                                 record_list_rule{sizeof(QIVinfo_wlc_conf_warn_t), kConfWarningsMax}, warning2json);
}

bool rpc_monitoring_wlc_skyloom_ap_locations(json const&, json& resp) {
    attr_params p{"", update_cache("wlc"), "skyloom", "", "locations"};
    p.value2 = "all";
    return answer_oi_record_list(resp, p.perform_operation(OBJ_GET_BY_FILTER),
                                 record_list_rule{sizeof(QIVinfo_wlc_skyloom_location_s), kSkyloomLocationsMax},
                                 skyloom_location2json);
}
