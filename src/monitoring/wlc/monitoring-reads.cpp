/*
 * Holds the steps that monitoring requests have in common: checking arguments, building the filter
 * request, querying and decoding the reply. For a paged list, rpc_paged_list runs the whole path:
 * it checks the arguments, translates the sorting, sends the query and lets read_paged_reply fill
 * lines and total before list_reply_data shapes the answer. The record functions at the end take a
 * finished query and pass on the decoder's data or error.
 */
#include "monitoring/wlc/monitoring-reads.h"

#include <cstring>

#include "core/bridge-req.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/reply.h"
#include "utils/conversions.h"

// Puts the marker before the element name: "wlc" becomes "@UPRE|wlc".
std::string update_cache(char const* element) { return std::string("@UPRE|") + element; }

std::string skip_gc(char const* element) { return std::string("@NOENDGC|") + element; }

// Leaves *order as it was when the text is unknown; the match is exact, including letter case.
bool find_sort_order(std::string const& text, WLCBT_SORT_ORDER* order) {
    static std::map<std::string, WLCBT_SORT_ORDER> const orders = {{"ascending", 0}, {"descending", 1}};
    auto it = orders.find(text);
    if (it == orders.end()) return false;
    *order = it->second;
    return true;
}

std::string record_ip_text(void const* address) {
    // Room for the longest IPv6 text, 45 characters, and its terminator.
    char buf[46] = {};
    if (!stringize_ip(address, buf, sizeof buf)) {
        WEB_LOG_ERROR("stringize ip error");
        // Discards whatever a failed conversion may have written, so the result is empty.
        buf[0] = '\0';
    }
    return record_text(buf);
}

std::string cstr_or_empty(char const* text) { return text != nullptr ? std::string(text) : std::string(); }

// args itself is tested before anything is looked up in it. Only the presence of ap_mac is
// checked, not its type.
bool check_ap_mac_arg(json const& req, json& resp) {
    if (!check_args(req)) {
        resp["error"] = rpc_error_undefined_property_args();
        return false;
    }
    if (!req["args"].is_object() || !req["args"].contains("ap_mac")) {
        resp["error"] = rpc_error_undefined_property_of_args("ap_mac");
        return false;
    }
    return true;
}

// With key "ap-mac" and MAC M the request is {"filter": {"ap-mac": M}}; in_array makes the value
// [M], and with_update_cache adds "update-cache": true beside the filter.
std::string fixed_bridge_request(char const* key, std::string const& mac, bool in_array, bool with_update_cache) {
    json request = {{"filter", {{key, in_array ? json::array({mac}) : json(mac)}}}};
    if (with_update_cache) request["update-cache"] = true;
    return bridge_request_text(request);
}

bool check_paged_args(json const& req, json& resp) {
    return check_contains(req, resp, json{{"args.offset", ""}, {"args.limit", ""}, {"args.update-cache", ""}});
}

// Works on its own copy of args, so the caller's request keeps the names the client sent. Nothing
// is translated unless both "key" and "order" are there; a name missing from its table, or without
// a library text, stays as it was.
json map_sorting(json args, sort_key_table const& keys, sort_key_text key_text) {
    if (!args.is_object() || !safe_contains(args, "key") || !safe_contains(args, "order")) return args;
    auto key = keys.find(args["key"].get<std::string>());
    if (key != keys.end()) {
        char const* text = key_text(key->second);
        if (text != nullptr) args["key"] = text;
    }
    WLCBT_SORT_ORDER order = 0;
    if (find_sort_order(args["order"].get<std::string>(), &order)) {
        char const* text = wlcbt_sort_order_enum_to_str(order);
        if (text != nullptr) args["order"] = text;
    }
    return args;
}

// lines and total are written only after the whole reply has been decoded, so a failure leaves the
// caller's values alone.
bool read_paged_reply(message_s const* reply, paged_list const& list, json& lines, int32_t& total) {
    json decoded = json::array();
    record_list_rule rule{list.record_size, list.max_count};
    rule.quiet = true;
    if (!decode_record_list(reply, rule, decoded, list.line)) return false;
    // The total is taken from the first record. The length test keeps an empty reply from being
    // read as a record; total then stays at the caller's 0.
    if (reply->length >= list.record_size && record_is_valid(reply->payload())) {
        uint32_t count = 0;
        // Copied bytewise, as the payload need not be aligned for a uint32_t.
        std::memcpy(&count, reply->payload() + list.total_offset, sizeof count);
        total = static_cast<int32_t>(count);
    }
    lines = std::move(decoded);
    return true;
}

// total_count is the service's figure, not the size of lines: a page of 50 out of 230 clients
// reports 230. With "tableFormat" the total is left out.
json list_reply_data(json const& args, json lines, int32_t total, bool honours_table_format) {
    if (honours_table_format && args.is_object() && safe_contains(args, "tableFormat")) return lines;
    return json{{"lines", std::move(lines)}, {"total_count", total}};
}

bool rpc_paged_list(json const& req, json& resp, paged_list const& list) {
    if (!check_paged_args(req, resp)) return false;
    json const& args = req["args"];
    attr_params p;
    p.area = list.area;
    p.object = list.object;
    p.included_obj = list.included_obj;
    // Sorting is translated before the arguments become text, since the request must carry the
    // library's names.
    p.value2 = json2bridgereq(map_sorting(args, *list.sort_keys, list.key_text));
    std::string query = p.perform_operation(OBJ_GET_BY_FILTER);
    json lines = json::array();
    int32_t total = 0;
    // A missing answer, a refusal and an undecodable reply all end in this one message; the
    // decoder's error object is not passed on.
    if (!hubrpc2_query_oi(query.c_str(), [&](message_s* reply) { return read_paged_reply(reply, list, lines, total); }))
        return rpc_internal_error(resp, "error executing request");
    return rpc_success(resp, list_reply_data(args, std::move(lines), total, list.honours_table_format));
}

// True means refused: resp then holds the error and the caller has nothing left to decode. An
// accepted reply gives false and leaves resp alone.
bool answer_refusal(message_s const* reply, json& resp) {
    if (reply->status == IPCHUB_STATUS_OK) return false;
    std::string text = reply_payload_text(reply);
    resp["error"] = rpc_error_response_from_qiv(text.empty() ? "unknown payload" : text.c_str());
    return true;
}

namespace {

// Answers what a decoder left in `out`: its data, or its error object. A
// query that never reached the decoder leaves `out` discarded and resp as it was.
bool answer_decoded(json& resp, bool ok, json& out) {
    if (ok) return rpc_success(resp, out);
    if (out.is_object()) resp["error"] = std::move(out);
    return false;
}

}  // namespace

bool answer_oi_record_list(json& resp, std::string const& query, record_list_rule const& rule,
                           std::function<json(unsigned char const*)> const& line) {
    // Discarded is neither data nor an error object, which lets answer_decoded recognise that the
    // decoder never ran.
    json out(json::value_t::discarded);
    bool ok =
        hubrpc2_query_oi(query.c_str(), [&](message_s* reply) { return decode_record_list(reply, rule, out, line); });
    return answer_decoded(resp, ok, out);
}

// Same path as answer_oi_record_list, for a reply that decode_record_single reads as one record.
bool answer_oi_record_single(json& resp, std::string const& query, size_t record_size,
                             std::function<json(unsigned char const*)> const& convert) {
    json out(json::value_t::discarded);
    bool ok = hubrpc2_query_oi(
        query.c_str(), [&](message_s* reply) { return decode_record_single(reply, record_size, out, convert); });
    return answer_decoded(resp, ok, out);
}
