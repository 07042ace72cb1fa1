/*
 * Answers the access point requests by querying the operational-information service and turning
 * the fixed-size records of its reply into JSON lines. The table is handed to rpc_paged_list with
 * a static description of its object, record and sort keys. The lookup of one AP runs its own
 * query and picks the first matching record, while radios and interfaces share answer_ap_records
 * and differ in object, filter key, maximum and line function. Table and lookup build their lines
 * with the same ap_line, so a key added to format_ap_details appears in both.
 */
#include "monitoring/wlc/connected-aps.h"

#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "utils/conversions.h"
#include "wlcbt.h"

namespace {

// Bounds the record count for the table and for the single lookup alike, since both read the same
// object.
constexpr size_t kConnectedApsMax = 500;
constexpr size_t kRadiosMax = 1500;
constexpr size_t kInterfacesMax = 128;
constexpr int kBand6g = 2;

// Gives an empty text when the conversion fails, so the key is still present in the line. The
// buffer takes 31 characters and the terminator.
std::string date_text(uint32_t seconds) {
    char buf[32] = {};
    if (!wlcbt_cast_date_from_seconds_to_str(seconds, buf, sizeof buf)) return std::string();
    return record_text(buf);
}

// Each number is what wlcbt_sort_key_ap_enum_to_str receives: "hostname" becomes 2, and the
// library's text for 2 goes into the request. A wrong number would therefore sort by another
// column without an error. The table is static because the static paged_list below keeps a pointer
// to it.
sort_key_table const& ap_sort_keys() {
    static sort_key_table const keys = {
        {"mac", 0},
        {"ap_location", 1},
        {"hostname", 2},
        {"state", 3},
        {"ip_addr", 4},
        {"board_type", 5},
        {"sw_version", 6},
        {"human_uptime", 7},
        {"client_count", 8},
        {"state_description", 9},
        {"serial_number", 10},
        {"hw_revision", 11},
        {"power_supply", 12},
        {"first_activity", 13},
        {"connected_at", 14},
        {"last_activity", 15},
        {"human_active_uptime", 16},
        {"configured_as", 17},
        {"netconf_connection_state", 18},
        {"last_reboot_reason", 19},
        {"config_description", 20},
    };
    return keys;
}

// Takes the raw pointer that the list decoders pass on. The cast holds only while the caller's
// record size is that of QIVinfo_wlc_connected_ap_s.
json ap_line(unsigned char const* raw) {
    auto const* record = reinterpret_cast<QIVinfo_wlc_connected_ap_s const*>(raw);
    json line;
    format_ap_base(line, record);
    return format_ap_details(line, record);
}

// The braces in uint32_t{...} or int8_t{...} refuse a narrowing conversion, so a record field that
// becomes wider stops the build instead of being cut off. Enum texts go through cstr_or_empty,
// which turns a null name into an empty text.
json radio_line(QIVinfo_wlc_connected_ap_radio_s const& r) {
    json line;
    line["mac"] = record_mac_text(r.mac, "stringize mac error");
    line["name"] = cstr_or_empty(wlcbt_radio_enum_to_str(r.radio));
    line["band"] = cstr_or_empty(wlcbt_band_enum_to_str(r.band));
    line["status"] = r.status != 0;
    line["channel"] = uint32_t{r.channel};
    line["bandwidth"] = cstr_or_empty(wlcbt_monitoring_bandwidth_enum_to_str(r.bandwidth));
    line["tx_power"] = record_text(r.tx_power);
    line["frequency"] = uint32_t{r.frequency};
    // Signed on purpose of the value range: a level of -95 must reach the JSON as -95, not as a
    // large positive number.
    line["noise_level"] = int16_t{r.noise_level};
    line["utilization"] = int8_t{r.utilization};
    line["average_utilization"] = int8_t{r.average_utilization};
    line["max_utilization"] = int8_t{r.max_utilization};
    line["rx_utilization"] = int8_t{r.rx_utilization};
    line["tx_utilization"] = int8_t{r.tx_utilization};
    line["non_wifi_interference"] = int8_t{r.non_wifi_interference};
    line["ap_interference_ratio"] = int8_t{r.ap_interference_ratio};
    line["co_channel_interference"] = int8_t{r.co_channel_interference};
    line["packet_error_rate"] = int8_t{r.packet_error_rate};
    return line;
}

// Works like radio_line. The speed and the error and drop counters stay 64 bits wide up to the
// JSON number.
json interface_line(QIVinfo_wlc_connected_ap_interface_s const& r) {
    json line;
    line["mac"] = record_mac_text(r.mac, "stringize mac error");
    line["name"] = record_text(r.name);
    line["operstate"] = cstr_or_empty(wlcbt_operstate_enum_to_str(r.operstate));
    line["speed"] = uint64_t{r.speed};
    line["duplex"] = cstr_or_empty(wlcbt_duplex_mode_enum_to_str(r.duplex));
    add_traffic_counters(line, r);
    line["tx_errors"] = uint64_t{r.tx_errors};
    line["rx_errors"] = uint64_t{r.rx_errors};
    line["tx_drops"] = uint64_t{r.tx_drops};
    line["rx_drops"] = uint64_t{r.rx_drops};
    return line;
}

// The radios or interfaces of the AP named by args.ap_mac.
template <typename T>
bool answer_ap_records(json const& req, json& resp, char const* object, char const* key, bool in_array,
                       size_t max_count, json (*line)(T const&)) {
    // Must come first: the request below reads args.ap_mac without testing that it exists.
    if (!check_ap_mac_arg(req, resp)) return false;
    attr_params p{"", "wlc", object};
    // For the radios the MAC goes out as a one-element array under "ap-mac-addrs", for the
    // interfaces as a plain text under "ap-mac".
    p.value2 = fixed_bridge_request(key, get_value_from_args(req["args"], "ap_mac"), in_array, true);
    // sizeof(T) and the cast use the same T, so the step from record to record always fits the
    // type that the line function reads.
    return answer_oi_record_list(resp, p.perform_operation(OBJ_GET_BY_FILTER), record_list_rule{sizeof(T), max_count},
                                 [line](unsigned char const* raw) { return line(*reinterpret_cast<T const*>(raw)); });
}

}  // namespace

json& format_ap_base(json& line, QIVinfo_wlc_connected_ap_s const* record) {
    line["mac"] = record_mac_text(record->mac, "stringize mac error");
    line["ip_addr"] = record_ip_text(record->ip_addr);
    return line;
}

// Expects a line that format_ap_base may already have filled and adds to it, returning the same
// object for chaining.
json& format_ap_details(json& line, QIVinfo_wlc_connected_ap_s const* r) {
    line["board_type"] = cstr_or_empty(wlcbt_get_board_type_name_by_id(r->board_type));
    line["sw_version"] = record_text(r->sw_version);
    line["serial_number"] = record_text(r->serial_number);
    line["hw_revision"] = record_text(r->hw_revision);
    line["state"] = cstr_or_empty(wlcbt_ap_state_enum_to_str(r->state));
    line["state_description"] = record_text(r->state_description);
    line["first_activity"] = date_text(r->first_activity);
    line["connected_at"] = date_text(r->connected_at);
    line["last_activity"] = date_text(r->last_activity);
    line["active_uptime"] = uint32_t{r->active_uptime};
    line["client_count"] = uint32_t{r->client_count};
    // The space is always written: type "X" bound to "Y" gives "X Y", and two empty parts give a
    // single space.
    line["configured_as"] =
        cstr_or_empty(wlcbt_cfd_binding_type_enum_to_str(r->binding_type)) + " " + record_text(r->bound_to);
    line["netconf_connection_state"] =
        cstr_or_empty(wlcbt_netconf_connection_state_enum_to_str(r->netconf_connection_state));
    line["config_description"] = record_text(r->config_description);
    line["uptime"] = uint32_t{r->uptime};
    line["ap_location"] = record_text(r->ap_location);
    line["hostname"] = record_text(r->hostname);
    line["client_count_2g"] = uint32_t{r->client_count_2g};
    line["client_count_5g"] = uint32_t{r->client_count_5g};
    line["client_count_6g"] = uint32_t{r->client_count_6g};
    // Read back as a copy because the library call needs a C string; for an unknown board type it
    // is the empty text, never null.
    std::string board = line["board_type"].get<std::string>();
    // Only an answer of exactly 1 counts as supported; any other result gives false.
    line["is_6g_supported"] = wlcbt_is_radio_band_supported_by_board_type(board.c_str(), kBand6g) == 1;
    line["power_supply"] = cstr_or_empty(wlcbt_power_supply_enum_to_str(r->power_supply));
    line["last_reboot_reason"] = record_text(r->last_reboot_reason);
    return line;
}

// Bit 0 of flags marks a valid record and is tested here, because the single lookup switches the
// decoder's own test off. Both sides are compared as texts, so the record's MAC is converted
// first.
bool match_ap_mac(std::string const& mac, QIVinfo_wlc_connected_ap_s const* record) {
    if (record == nullptr || (record->flags & 0x01) == 0) return false;
    return same_mac_text(record_mac_text(record->mac, "stringize mac error"), mac);
}

bool rpc_monitoring_wlc_connected_aps(json const& req, json& resp) {
    // Built once, at the first call, from values that do not depend on the request. The
    // initialisers are positional and must keep the order of paged_list's members. The offset
    // tells read_paged_reply where a record holds the total, and the last value lets "tableFormat"
    // ask for the bare lines.
    static paged_list const aps{"wlc",
                                "wlc-connected-aps",
                                sizeof(QIVinfo_wlc_connected_ap_s),
                                kConnectedApsMax,
                                &ap_sort_keys(),
                                wlcbt_sort_key_ap_enum_to_str,
                                offsetof(QIVinfo_wlc_connected_ap_s, total_count),
                                ap_line,
                                true};
    return rpc_paged_list(req, resp, aps);
}

// Asks with a filter on the MAC but still compares each record itself, so the answer does not rest
// on the service's filtering alone.
bool rpc_monitoring_wlc_connected_ap(json const& req, json& resp) {
    if (!check_ap_mac_arg(req, resp)) return false;
    // A MAC that is not a string raises the JSON library's type error (status 500).
    std::string mac = req["args"]["ap_mac"].get<std::string>();
    attr_params p{"", "wlc", "wlc-connected-aps"};
    p.value2 = fixed_bridge_request("mac", mac, false, true);
    std::string query = p.perform_operation(OBJ_GET_BY_FILTER);
    json found;  // null until a record matches
    json out(json::value_t::discarded);
    bool ok = hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        // Every record is looked at (valid or not) until the first one that matches.
        record_list_rule rule{sizeof(QIVinfo_wlc_connected_ap_s), kConnectedApsMax};
        rule.valid_flag = false;
        return decode_record_list(reply, rule, out, [&](unsigned char const* raw) {
            auto const* record = reinterpret_cast<QIVinfo_wlc_connected_ap_s const*>(raw);
            // ap_line gives an object, so found stops being null at the first match and later
            // duplicates cannot replace it. The result travels in found; what the callback returns
            // is an empty value for each record.
            if (found.is_null() && match_ap_mac(mac, record)) found = ap_line(raw);
            return json();
        });
    });
    if (!ok) {
        // An object in out is the decoder's error. If no reply reached the decoder, out is still
        // discarded and resp gets no error here.
        if (out.is_object()) resp["error"] = std::move(out);
        return false;
    }
    // Without elements in out the data is an empty array; otherwise it is found, which is null
    // when no record matched.
    return rpc_success(resp, out.empty() ? json::array() : found);
}

bool rpc_monitoring_wlc_connected_ap_radios(json const& req, json& resp) {
    return answer_ap_records<QIVinfo_wlc_connected_ap_radio_s>(req, resp, "wlc-connected-ap-radios", "ap-mac-addrs",
                                                               true, kRadiosMax, radio_line);
}

bool rpc_monitoring_wlc_connected_ap_interfaces(json const& req, json& resp) {
    return answer_ap_records<QIVinfo_wlc_connected_ap_interface_s>(req, resp, "wlc-connected-ap-interfaces", "ap-mac",
                                                                   false, kInterfacesMax, interface_line);
}
