// What the read-only monitoring handlers share: the path markers of the
// operational-information service, the sort-order table, the argument check
// of the readers of one access point, the fixed bridge requests, the two
// list-reply shapes and the paged-list request.
//
// A paged list (paging, filtering and sorting done by the service) is
// described once and served by rpc_paged_list:
//
//     paged_list const aps{"wlc", "connected-aps", sizeof(QIVinfo_wlc_connected_ap_s), 500,
//                          &ap_sort_keys(), wlcbt_sort_key_ap_enum_to_str, 1582, connected_ap2json, true};
//     bool rpc_monitoring_wlc_connected_aps(json const& req, json& resp) { return rpc_paged_list(req, resp, aps); }
//
// Lists that build their bridge objects in their own way use the pieces:
// check_paged_args, map_sorting, read_paged_reply and list_reply_data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "core/json.h"
#include "core/mac-text.h"
#include "core/records.h"
#include "ipchub.h"
#include "wlcbt.h"

// "@UPRE|<element>": the service updates its cached data before it answers.
std::string update_cache(char const* element);
// "@NOENDGC|<element>": the service keeps the element's data at the end of the
// request (the outer query of a read whose callback sends further queries).
std::string skip_gc(char const* element);

// "ascending" 0, "descending" 1 (exact match); false leaves *order unchanged.
bool find_sort_order(std::string const& text, WLCBT_SORT_ORDER* order);

// The address of a record (the address library's 36 bytes) as text; a failed
// conversion logs "stringize ip error" and gives "".
std::string record_ip_text(void const* address);

// The traffic counters that a client and an AP's interface both carry.
template <typename R>
void add_traffic_counters(json& line, R const& r) {
    line["actual_tx_rate"] = uint64_t{r.actual_tx_rate};
    line["actual_rx_rate"] = uint64_t{r.actual_rx_rate};
    line["tx_bytes"] = uint64_t{r.tx_bytes};
    line["rx_bytes"] = uint64_t{r.rx_bytes};
    line["tx_packets"] = uint64_t{r.tx_packets};
    line["rx_packets"] = uint64_t{r.rx_packets};
}

// The text, or "" for null (results of the board-type library's enum-to-text functions).
std::string cstr_or_empty(char const* text);

// The argument check of the readers of one access point: "args" and "args.ap_mac" present.
bool check_ap_mac_arg(json const& req, json& resp);

// The fixed bridge request of a reader of one access point:
// {"filter": {key: mac}} (or {key: [mac]} when in_array), with
// "update-cache": true when asked.
std::string fixed_bridge_request(char const* key, std::string const& mac, bool in_array, bool with_update_cache);

// Column name of the web front-end -> sort-key value of the board-type library.
using sort_key_table = std::map<std::string, int32_t>;
using sort_key_text = char const* (*)(int32_t);

// A paged list of the operational-information service.
struct paged_list {
    char const* area;
    char const* object;
    size_t record_size;
    size_t max_count;
    sort_key_table const* sort_keys;
    sort_key_text key_text;
    size_t total_offset;                             // of the u32 total before paging, in record 0
    std::function<json(unsigned char const*)> line;  // one valid record -> its line
    bool honours_table_format;                       // "tableFormat" as a string selects the bare shape
    char const* included_obj = "";                   // an element under the object ("aps" of "service-activator")
};

// "args.offset", "args.limit" and "args.update-cache" as strings.
bool check_paged_args(json const& req, json& resp);

// A copy of args whose "key" and "order" (when both are strings) are the
// service's texts; a key or order that the tables do not know stays as sent.
json map_sorting(json args, sort_key_table const& keys, sort_key_text key_text);

// Reads a paged reply by the list's record size and maximum: the lines of
// its valid records and the total of record 0 when it is valid. False for a
// refused reply, without touching lines and total.
bool read_paged_reply(message_s const* reply, paged_list const& list, json& lines, int32_t& total);

// The data of a list reply: {"lines", "total_count"}, or the bare lines when
// the list honours "tableFormat" and args holds it as a string.
json list_reply_data(json const& args, json lines, int32_t total, bool honours_table_format);

// The whole paged-list request of a list.
bool rpc_paged_list(json const& req, json& resp, paged_list const& list);

// A reply with a non-zero status: its text stands under "error" of resp
// (the shared reader's rule) and the result is true.
bool answer_refusal(message_s const* reply, json& resp);

// Sends an operational-information query whose reply is a list of records
// read by the rule, and answers the bare array of lines or the reader's
// error. A transport failure leaves resp untouched and gives false.
bool answer_oi_record_list(json& resp, std::string const& query, record_list_rule const& rule,
                           std::function<json(unsigned char const*)> const& line);
// The same for a reply that holds exactly one record.
bool answer_oi_record_single(json& resp, std::string const& query, size_t record_size,
                             std::function<json(unsigned char const*)> const& convert);
