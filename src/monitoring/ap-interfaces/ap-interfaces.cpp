// The network interfaces of one connected access point: their state and
// traffic (monitoring), and the names a traffic dump can be taken on.
#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/records.h"
#include "core/reply.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "qivinfo_wlc.h"

namespace {

// Upper bound for the records of one reply. Both methods hand it to record_list_length_ok together
// with kRecordSize before a record is read.
constexpr size_t kInterfacesMax = 128;
constexpr size_t kRecordSize = sizeof(QIVinfo_wlc_connected_ap_interface_s);

// Both methods build their query here and differ only in the cache flag: the monitoring read
// passes true, the administration read false. The MAC travels inside the bridge request in value2,
// not as a part of the object path.
std::string interfaces_query(std::string const& mac, bool with_update_cache) {
    attr_params p{"", "wlc", "wlc-connected-ap-interfaces"};
    p.value2 = fixed_bridge_request("ap-mac", mac, false, with_update_cache);
    return p.perform_operation(OBJ_GET_BY_FILTER);
}

// Scales while converting, and the integer division drops the remainder: a speed of 1500000 gives
// link_speed 1, and 999 tx_bytes give 0. Packets, errors and drops go out unscaled.
json monitoring_object(QIVinfo_wlc_connected_ap_interface_s const& r) {
    return json{{"iface", record_text(r.name)},
                {"mac_addr", record_mac_text(r.mac, "stringize error")},
                {"operational_state", cstr_or_empty(wlcbt_operstate_enum_to_str(r.operstate))},
                {"link_speed", uint64_t{r.speed} / 1000000},
                {"duplex", cstr_or_empty(wlcbt_duplex_mode_enum_to_str(r.duplex))},
                {"actual_tx_rate", uint64_t{r.actual_tx_rate} / 1000},
                {"actual_rx_rate", uint64_t{r.actual_rx_rate} / 1000},
                {"tx_bytes", uint64_t{r.tx_bytes} / 1000},
                {"rx_bytes", uint64_t{r.rx_bytes} / 1000},
                {"tx_packets", uint64_t{r.tx_packets}},
                {"rx_packets", uint64_t{r.rx_packets}},
                {"tx_errors", uint64_t{r.tx_errors}},
                {"rx_errors", uint64_t{r.rx_errors}},
                {"tx_drops", uint64_t{r.tx_drops}},
                {"rx_drops", uint64_t{r.rx_drops}}};
}

}  // namespace

bool rpc_monitoring_wlc_ap_interfaces(json const& req, json& resp) {
    if (!check_args(req)) {
        resp["error"] = rpc_error_undefined_property_args();
        return false;
    }
    if (!check_required_arg(req, "mac")) {
        resp["error"] = rpc_error_undefined_property_of_args("mac");
        return false;
    }
    std::string query = interfaces_query(get_value_from_args(req["args"], "mac"), true);
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        // Refusals are sorted out before the length test, so that a refusing reply is not reported
        // as a struct error.
        if (answer_refusal(reply, resp)) return false;
        if (!record_list_length_ok(reply->length, kRecordSize, kInterfacesMax)) {
            resp["error"] = rpc_error_response(400, "Struct Error");
            return false;
        }
        EntryArrayWrapper<QIVinfo_wlc_connected_ap_interface_s> records(reply);
        // Every record is shown, whatever its valid flag.
        return rpc_success(resp, records.reduce([](json& out, QIVinfo_wlc_connected_ap_interface_s const* r,
                                                   unsigned long) { out.push_back(monitoring_object(*r)); }));
    });
}

// The answer holds the names of the valid interfaces whose operstate is 0, in reply order,
// followed by fixed radio names. Valid records "eth0" with operstate 0 and "wlan2" with operstate
// 1 give eth0, radio0, radio1, any, radio2.
bool rpc_administration_ap_interfaces_get(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.mac", ""}})) return false;
    std::string query = interfaces_query(get_value_from_args(req["args"], "mac"), false);
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        if (answer_refusal(reply, resp)) return false;
        if (!record_list_length_ok(reply->length, kRecordSize, kInterfacesMax)) {
            resp["error"] = rpc_error_invalid_header_len();
            return false;
        }
        // An empty reply gives an empty list without the fixed names. A reply whose records are
        // all filtered out below still gets them.
        if (reply->length == 0) return rpc_success(resp, json::array());
        bool third_radio = false;
        EntryArrayWrapper<QIVinfo_wlc_connected_ap_interface_s> records(reply);
        json names = records.reduce([&](json& out, QIVinfo_wlc_connected_ap_interface_s const* r, unsigned long) {
            // A record without bit 0 of its flags is passed over entirely: it adds no name and
            // cannot set third_radio.
            if ((r->flags & 0x01) == 0) return;
            std::string name = record_text(r->name);
            if (r->operstate == 0) out.push_back(name);
            // Stands outside the operstate test on purpose of the result: a valid wlan2 adds
            // "radio2" even when its own name is not listed.
            if (name == "wlan2") third_radio = true;
        });
        for (char const* radio : {"radio0", "radio1", "any"}) names.push_back(radio);
        if (third_radio) names.push_back("radio2");
        return rpc_success(resp, names);
    });
}
