/*
 * Client requests take one of two paths: a request with a client MAC looks up that single client,
 * any other reads a filtered and sorted page together with the service's counters. Both paths send
 * the same query prefix followed by a bridge request and decode the same record type through
 * client_line. Deletion builds a clear command for each MAC and sends it through the shared MAC
 * action helpers. The readers return their data or error through `result`, and the handler alone
 * shapes the final answer.
 */
#include "monitoring/wlc/clients.h"

#include <cstring>

#include "core/bridge-req.h"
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
#include "wlcbt.h"

namespace {

// Record limit for the list read; the single-client read goes through a different decoder and does
// not use it.
constexpr size_t kClientsMax = 1000;
// Ends with the separator, so the bridge request text is appended directly.
char const kClientsQuery[] = "wlc|wlc-connected-ap-clients|#|OBJ_GET_BY_FILTER|";

// Maps the sort names a request may use to the keys that wlcbt_sort_key_client_enum_to_str turns
// into the service's names. The numbers must stay in step with that function. "user_ip" and
// "ip_addr" share key 1, so either name sorts by the same column.
sort_key_table const& client_sort_keys() {
    // Built once, on the first call, and shared by later ones; C++ makes this initialisation
    // thread-safe.
    static sort_key_table const keys = {
        {"mac", 0},
        {"user_ip", 1},
        {"ip_addr", 1},
        {"hostname", 2},
        {"username", 3},
        {"ap_mac", 4},
        {"ap_hostname", 5},
        {"interface", 6},
        {"ssid", 7},
        {"rssi", 8},
        {"location", 9},
        {"band", 10},
        {"human_uptime", 11},
        {"snr", 12},
        {"wireless_mode", 13},
        {"link_quality", 14},
        {"link_quality_common", 15},
        {"domain", 16},
        {"actual_tx_rate", 17},
        {"actual_rx_rate", 18},
        {"tx_bytes", 19},
        {"rx_bytes", 20},
        {"tx_packets", 21},
        {"rx_packets", 22},
        {"tx_bw", 23},
        {"rx_bw", 24},
        {"summary_info", 25},
        {"wlan_auth_method", 26},
        {"eap_method", 27},
        {"wlan_auth_status", 28},
        {"radius_mac_auth_status", 29},
        {"portal_auth_status", 30},
        {"wlan_auth_uptime", 31},
        {"radius_mac_auth_uptime", 32},
        {"portal_auth_uptime", 33},
        {"tx_rate_numeric", 34},
        {"rx_rate_numeric", 35},
        {"tx_modulation", 36},
        {"rx_modulation", 37},
        {"vlan_id", 38},
    };
    return keys;
}

// Gives client2json the raw-pointer signature that both record decoders take. It does no length
// check, so the decoder must hand it a whole record.
json client_line(unsigned char const* raw) {
    return client2json(*reinterpret_cast<QIVinfo_wlc_connected_ap_client_s const*>(raw));
}

std::string clients_query(json const& args) { return kClientsQuery + json2bridgereq(args); }

// The word "clear" and the MAC form a single value separated by a space, so the MAC must hold
// nothing that could split the command. Both callers check it before they get here.
std::string clear_command(std::string const& mac) {
    attr_params p{"", update_cache("wlc"), "wlc-connected-ap-clients"};
    p.value2 = "clear " + mac;
    return p.perform_operation(OBJ_DO);
}

}  // namespace

// Builds the line of one client. The record's total and per-band client counts are left out here
// because they describe the whole result; get_clients reads them separately.
json client2json(QIVinfo_wlc_connected_ap_client_s const& r) {
    json line;
    line["mac"] = record_mac_text(r.mac, "stringize mac error");
    line["ap_mac"] = record_mac_text(r.ap_mac, "stringize mac error");
    line["ip_addr"] = record_ip_text(r.ip_addr);
    line["hostname"] = record_text(r.hostname);
    line["ap_hostname"] = record_text(r.ap_hostname);
    line["location"] = record_text(r.location);
    line["ssid"] = record_text(r.ssid);
    line["vlan_id"] = uint32_t{r.vlan_id};
    // A null character pointer must not be assigned to a JSON value, so the names looked up for
    // enum values go through cstr_or_empty.
    line["band"] = cstr_or_empty(wlcbt_band_enum_to_str(r.band));
    line["interface"] = record_text(r.interface);
    // Signed on purpose: a signal of -67 has to stay -67 and would become a huge number as
    // uint32_t.
    line["rssi"] = int32_t{r.rssi};
    line["snr"] = int32_t{r.snr};
    line["tx_modulation"] = record_text(r.tx_modulation);
    line["tx_rate_numeric"] = record_text(r.tx_rate_numeric);
    line["rx_modulation"] = record_text(r.rx_modulation);
    line["rx_rate_numeric"] = record_text(r.rx_rate_numeric);
    line["tx_bw"] = cstr_or_empty(wlcbt_monitoring_bandwidth_enum_to_str(r.tx_bw));
    line["rx_bw"] = cstr_or_empty(wlcbt_monitoring_bandwidth_enum_to_str(r.rx_bw));
    line["uptime"] = uint32_t{r.uptime};
    line["wireless_mode"] = cstr_or_empty(wlcbt_wireless_mode_enum_to_str(r.wireless_mode));
    line["authorized"] = r.authorized != 0;
    line["username"] = record_text(r.username);
    line["domain"] = record_text(r.domain);
    line["link_quality"] = uint32_t{r.link_quality};
    line["link_quality_common"] = uint32_t{r.link_quality_common};
    add_traffic_counters(line, r);
    line["summary_info"] = record_text(r.summary_info);
    line["eap_method"] = cstr_or_empty(wlcbt_eap_method_enum_to_str(r.eap_method));
    line["radius_mac_auth_status"] = cstr_or_empty(wlcbt_mac_auth_status_enum_to_str(r.radius_mac_auth_status));
    line["portal_auth_status"] = cstr_or_empty(wlcbt_portal_auth_status_enum_to_str(r.portal_auth_status));
    line["wlan_auth_method"] = cstr_or_empty(wlcbt_wlan_auth_method_enum_to_str(r.wlan_auth_method));
    line["wlan_auth_status"] = cstr_or_empty(wlcbt_wlan_auth_status_enum_to_str(r.wlan_auth_status));
    line["radius_mac_auth_uptime"] = uint32_t{r.radius_mac_auth_uptime};
    line["wlan_auth_uptime"] = uint32_t{r.wlan_auth_uptime};
    line["portal_auth_uptime"] = uint32_t{r.portal_auth_uptime};
    return line;
}

// Either form of request is enough: valid paging arguments, or a client MAC. The second check runs
// only when the first one fails.
bool check_required_fields(json const& req, json& resp) {
    if (!check_paged_args(req, resp) && !check_contains(req, resp, json{{"args.client-mac", ""}})) return false;
    // A request with just a client MAC has already failed the paging check, which may have left an
    // error in resp. Clearing it keeps that error out of a successful answer.
    resp = json::object();
    return true;
}

bool get_client(json& result, json const& args) {
    // The client asked for is part of the query: its MAC in the filter. A
    // page or an order would only select among the clients it matches.
    std::string const mac = args["client-mac"].get<std::string>();
    json request = bridge_request(args);
    // A missing filter shows up as null here and is replaced by an object so that the MAC can be
    // added. An existing filter keeps its other conditions, and the client must meet those too.
    if (!request["filter"].is_object()) request["filter"] = json::object();
    request["filter"]["mac"] = mac;
    request.erase("pagination");
    request.erase("sorting");
    std::string query = kClientsQuery + bridge_request_text(request);
    json client;
    bool ok = hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        return decode_record_single(reply, sizeof(QIVinfo_wlc_connected_ap_client_s), client, client_line);
    });
    // Only that client answers the request.
    if (!ok || !same_mac_text(client.value("mac", std::string()), mac)) return false;
    // Reached only after the MAC matched, so `result` is untouched on every false return.
    result = std::move(client);
    return true;
}

bool get_clients(json& result, json const& args) {
    // The sort names are translated before the query text is built, since the service expects its
    // own key names.
    std::string query = clients_query(map_sorting(args, client_sort_keys(), wlcbt_sort_key_client_enum_to_str));
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        json lines = json::array();
        if (!decode_record_list(reply, record_list_rule{sizeof(QIVinfo_wlc_connected_ap_client_s), kClientsMax}, lines,
                                client_line)) {
            result = std::move(lines);  // the reader's error object
            return false;
        }
        // The counters of the service stand in the first record; without a
        // valid first record they stay 0.
        QIVinfo_wlc_connected_ap_client_s first{};
        // The length is tested first because the validity check reads the payload. With an empty
        // reply the zeroed record stays as it is.
        if (reply->length >= sizeof first && record_is_valid(reply->payload()))
            std::memcpy(&first, reply->payload(), sizeof first);
        // total_count is the number the record reports, not the number of lines, so the two may
        // differ.
        result = json{{"lines", std::move(lines)},
                      {"total_count", uint32_t{first.total_count}},
                      {"client_count_2g", uint32_t{first.client_count_2g}},
                      {"client_count_5g", uint32_t{first.client_count_5g}},
                      {"client_count_6g", uint32_t{first.client_count_6g}}};
        return true;
    });
}

// A MAC that is not plain text is refused before anything is sent. The result tells only whether
// the action was accepted; no error text is stored.
bool delete_client(json& /*resp*/, std::string const& mac) {
    if (!value_text_plain(mac)) return false;
    return send_mac_action(clear_command(mac)).accepted;
}

bool rpc_monitoring_wlc_clients(json const& req, json& resp) {
    if (!check_required_fields(req, resp)) return false;
    json const& args = req["args"];
    // A client MAC takes precedence when paging arguments are present as well.
    if (safe_contains(args, "client-mac")) {
        json client;
        // Every cause of failure, whether no answer, an unreadable record or another client's MAC,
        // gives this same message.
        if (!get_client(client, args)) return rpc_generic_error(resp, "client not found");
        return rpc_success(resp, client);
    }
    json result;
    if (!get_clients(result, args)) {
        // `result` is an object only when the list decoder left its error there. If the query
        // failed otherwise it is still null, and no error is copied.
        if (result.is_object()) resp["error"] = std::move(result);
        return false;
    }
    return rpc_success(resp, result);
}

bool rpc_monitoring_wlc_clients_delete_by_macs_list(json const& req, json& resp) {
    std::vector<std::string> macs;
    if (!check_mac_list(req, resp, "macs", macs)) return false;
    // With stop, the MACs after a refused one are not sent, so their clients stay connected; those
    // cleared before it are not restored.
    return answer_mac_actions(resp, run_mac_actions(macs, clear_command, after_refusal::stop), "macs");
}
