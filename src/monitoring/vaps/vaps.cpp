#include "monitoring/vaps/vaps.h"

#include <string>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "monitoring/wlc/monitoring-reads.h"

namespace {

// The reply has no maximum; a remainder after the last whole record is not
// read, and a reply shorter than one record is an empty list. A refusal of
// the service is its error, not an empty list.
bool answer_vaps(json& resp, std::string const& filter) {
    attr_params p{"", update_cache("wlc"), "wlc-connected-ap-vaps"};
    p.value2 = filter;
    return hubrpc2_query_oi(p.perform_operation(OBJ_GET_BY_FILTER).c_str(), [&](message_s* reply) {
        if (answer_refusal(reply, resp)) return false;
        json lines = EntryArrayWrapper<QIVinfo_wlc_connected_ap_vap_s>(reply).reduce(
            [](json& out, QIVinfo_wlc_connected_ap_vap_s const* vap, unsigned long) {
                if ((vap->flags & 0x01) != 0) out.push_back(vaps2json(*vap));
            });
        return rpc_success(resp, lines);
    });
}

}  // namespace

json vaps2json(QIVinfo_wlc_connected_ap_vap_s const& r) {
    json line;
    line["mac"] = record_mac_text(r.mac, "stringize mac error");
    line["bssid"] = record_mac_text(r.bssid, "stringize bssid error");
    line["client_cnt"] = uint32_t{r.client_cnt};
    line["radio_id"] = uint32_t{r.radio_id};
    line["vap_id"] = uint32_t{r.vap_id};
    line["vlan_id"] = uint32_t{r.vlan_id};
    line["band"] = cstr_or_empty(QIVinfo_wlc_connected_ap_vap_band_stringize(r.band));
    line["hostname"] = record_text(r.hostname);
    line["location"] = record_text(r.location);
    line["interface"] = record_text(r.interface);
    line["radio"] = record_text(r.radio);
    line["ssid"] = record_text(r.ssid);
    line["auth_type"] = record_text(r.auth_type);
    return line;
}

bool rpc_monitoring_wlc_connected_ap_vaps(json const&, json& resp) { return answer_vaps(resp, "mac all"); }

bool rpc_monitoring_wlc_connected_ap_vaps_by_location(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.location", ""}})) return false;
    std::string const& location = req["args"]["location"].get_ref<std::string const&>();
    // A location that would end or split the filter is refused on its own field.
    if (!command_guard_check("location", location, command_slot::value)) return false;
    return answer_vaps(resp, "mac all location " + location);
}
