// The controller's own monitoring reads: its global counters, the warnings
// it raised about its configuration and the AP locations of the
// radio-resource-management service.
#include "monitoring/wlc/wlc.h"

#include "core/command-guard.h"
#include "core/json-reflection.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "qivinfo_wlc.h"

namespace {

// Record maxima for the reading rules of the two list handlers; the counters need none, because
// their reply holds exactly one record.
constexpr size_t kConfWarningsMax = 128;
constexpr size_t kSkyloomLocationsMax = 400;

json counters2json(unsigned char const* raw) {
    // Each counter is copied out: a packed field is never bound by reference.
    auto const& r = *reinterpret_cast<QIVinfo_wlc_global_counters_s const*>(raw);
    // A brace list made up of pairs that start with a string becomes a JSON object, so this yields
    // the three objects "aps", "clients" and "SSIDs". An entry that is not such a pair would turn
    // its object into an array.
    return json{{"aps",
                 {{"ap_count", uint32_t{r.ap_count}},
                  {"registering", uint32_t{r.registering}},
                  {"upgrading_fw", uint32_t{r.upgrading_fw}},
                  {"ready", uint32_t{r.ready}},
                  {"applying_cfg", uint32_t{r.applying_cfg}},
                  {"sandboxed", uint32_t{r.sandboxed}},
                  {"active", uint32_t{r.active}},
                  {"failed", uint32_t{r.failed}},
                  {"cfg_failed", uint32_t{r.cfg_failed}},
                  {"updating_creds", uint32_t{r.updating_creds}},
                  {"rebooting", uint32_t{r.rebooting}},
                  {"reconnecting", uint32_t{r.reconnecting}}}},
                {"clients",
                 {{"total", uint32_t{r.clients_total}},
                  {"2g", uint32_t{r.clients_2g}},
                  {"5g", uint32_t{r.clients_5g}},
                  {"6g", uint32_t{r.clients_6g}}}},
                {"SSIDs",
                 {{"total", uint32_t{r.ssids_total}},
                  {"2g", uint32_t{r.ssids_2g}},
                  {"5g", uint32_t{r.ssids_5g}},
                  {"6g", uint32_t{r.ssids_6g}}}}};
}

json warning2json(unsigned char const* raw) {
    auto const& r = *reinterpret_cast<QIVinfo_wlc_conf_warn_t const*>(raw);
    return json{{"number", record_text(r.number)}, {"message", record_text(r.message)}};
}

// The two numbers are read as signed, unlike the global counters, so a negative value reaches the
// answer as it is.
json skyloom_location2json(unsigned char const* raw) {
    auto const& r = *reinterpret_cast<QIVinfo_wlc_skyloom_location_s const*>(raw);
    return json{
        {"name", record_text(r.name)}, {"ap_skyloom", int32_t{r.ap_skyloom}}, {"ap_count", int32_t{r.ap_count}}};
}

}  // namespace

// Takes no arguments and sends a plain get without a value; answer_oi_record_single then checks
// the reply against the record size before counters2json reads it.
bool rpc_monitoring_wlc_global_counters(json const&, json& resp) {
    attr_params p{"", "wlc", "global-counters"};
    return answer_oi_record_single(resp, p.perform_operation(OBJ_GET), sizeof(QIVinfo_wlc_global_counters_s),
                                   counters2json);
}

bool rpc_monitoring_wlc_configuration_warnings_by_filter(json const& req, json& resp) {
    attr_params p{"", update_cache("wlc"), "wlc-conf-warns"};
    // The tests run from the outside in: [] on a const object needs the key to be present, so each
    // level is tested before it is entered.
    bool filtered =
        req.is_object() && req.contains("args") && req["args"].is_object() && req["args"].contains("filter");
    std::string filter = filtered ? get_value_from_args(req["args"], "filter") : std::string();
    // The filter is plain text of the query: no separator, no control character.
    // (checked here as well: the value slot lets "|" through between "<#" and "#>").
    if (!value_text_plain(filter)) command_guard_refuse("filter", filter);
    // A filter "radio" is sent as "content radio"; without a filter the value is "all". The text
    // is joined only after the check above.
    p.value2 = filtered ? "content " + filter : std::string("all");
    return answer_oi_record_list(resp, p.perform_operation(OBJ_GET_BY_FILTER),
                                 record_list_rule{sizeof(QIVinfo_wlc_conf_warn_t), kConfWarningsMax}, warning2json);
}

// Only the first element carries the cache marker; "locations" is named as the included element
// without one. The value "all" asks for the list without a filter, so the request is not looked
// at.
bool rpc_monitoring_wlc_skyloom_ap_locations(json const&, json& resp) {
    attr_params p{"", update_cache("wlc"), "skyloom", "", "locations"};
    p.value2 = "all";
    return answer_oi_record_list(resp, p.perform_operation(OBJ_GET_BY_FILTER),
                                 record_list_rule{sizeof(QIVinfo_wlc_skyloom_location_s), kSkyloomLocationsMax},
                                 skyloom_location2json);
}
