/*
 * Answers the paged query for neighbouring VAPs. The handler checks the arguments, has the sort
 * words mapped and lets neighbours_bridge_request shape the filter; the text of that object
 * becomes the value of one filtered query. The reply callback turns the records into lines and
 * takes the total from record 0. The zone offset has to be known before the request object is
 * built, because the time range inside the filter depends on it.
 */
#include "monitoring/wlc/neighbours.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "core/bridge-req.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "utils/conversions.h"
#include "wlcbt.h"

namespace {

constexpr size_t kNeighboursMax = 300;

// Built on the first call and shared afterwards. A list can be sorted by "neighbour_type" although
// neighbours2json puts no such key in a line.
sort_key_table const& neighbour_sort_keys() {
    static sort_key_table const keys = {
        {"channel", 1}, {"bandwidth", 2}, {"last_seen_time", 3},    {"rssi", 4},           {"vap_mac", 5},
        {"ssid", 6},    {"encrypted", 7}, {"controlled_by_wlc", 8}, {"neighbour_type", 9},
    };
    return keys;
}

// The date is formatted only after its conversion succeeded; if either step fails, the line
// carries an empty text.
std::string last_seen_text(QIVconfig_date_time_s const& when) {
    struct tm date {};
    char buf[32] = {};
    if (QIVconfig_date_time_to_date(&when, &date) != 0 || !stringize_datetime_with_secs(&date, buf, sizeof buf))
        return std::string();
    return record_text(buf);
}

json neighbour_line(unsigned char const* raw) {
    return neighbours2json(*reinterpret_cast<QIVinfo_wlc_connected_ap_neighbour_s const*>(raw));
}

}  // namespace

json neighbours2json(QIVinfo_wlc_connected_ap_neighbour_s const& r) {
    json line;
    line["vap_mac"] = record_mac_text(r.vap_mac, "stringize mac error");
    line["channel"] = uint32_t{r.channel};
    line["bandwidth"] = uint32_t{r.bandwidth};
    line["rssi"] = int32_t{r.rssi};
    line["last_seen_time"] = last_seen_text(r.last_seen_time);
    line["controlled_by_wlc"] = r.controlled_by_wlc != 0;
    line["encrypted"] = r.encrypted != 0;
    line["ssid"] = record_text(r.ssid);
    return line;
}

// The sign is taken off first and applied to the whole sum, so the minutes go the same way as the
// hours: "GMT-5:30" gives -(5 * 3600 + 30 * 60) = -19800, and "GMT+3", without a colon, gives
// 10800.
int timezone_offset_seconds(std::string const& zone) {
    std::string rest = zone.compare(0, 3, "GMT") == 0 ? zone.substr(3) : zone;
    if (rest.empty()) return 0;
    int sign = 1;
    if (rest[0] == '+' || rest[0] == '-') {
        sign = rest[0] == '-' ? -1 : 1;
        rest = rest.substr(1);
    }
    size_t colon = rest.find(':');
    int hours = std::stoi(rest.substr(0, colon));
    int minutes = colon == std::string::npos ? 0 : std::stoi(rest.substr(colon + 1));
    return sign * (hours * 3600 + minutes * 60);
}

json neighbours_bridge_request(json const& args, int offset) {
    json request = bridge_request(args);
    json& filter = request["filter"];
    // A missing filter appears as null through the [] above and is made an object, so that the
    // keys below can be set.
    if (filter.is_null()) filter = json::object();
    if (filter.contains("last-seen-time")) {
        // Both ends are read out before the element they stand in is overwritten. With an offset
        // of 10800, [1000, 20000] becomes [0, 9200]. A range of another shape goes on as it was
        // sent.
        json const& range = filter["last-seen-time"];
        if (range.is_array() && range.size() == 2 && range[0].is_number() && range[1].is_number()) {
            // Two 32-bit times; the start of the range is not moved below 0.
            int64_t from = static_cast<int64_t>(range[0].get<int32_t>()) - offset;
            int64_t to = static_cast<int64_t>(range[1].get<int32_t>()) - offset;
            filter["last-seen-time"] = json::array({std::max<int64_t>(0, from), to});
        }
    }
    if (!filter.contains("neighbour-type")) filter["neighbour-type"] = "all";
    // Comes last, so an "ap-mac" beside the filter replaces one inside it.
    if (args.is_object() && args.contains("ap-mac")) filter["ap-mac"] = args["ap-mac"];
    return request;
}

bool rpc_monitoring_ap_neighbours(json const& req, json& resp) {
    // Incomplete paging arguments are still accepted when args.ap-mac names one access point; the
    // error of the failed first check is then dropped, so that it does not stand in a good answer.
    if (!check_paged_args(req, resp)) {
        if (!check_contains(req, resp, json{{"args.ap-mac", ""}})) return false;
        resp.erase("error");
    }
    json const& args = req["args"];
    json time = nweb::utils::get_time();
    std::string zone = time.is_object() && time.contains("timezone") && time["timezone"].is_string()
                           ? time["timezone"].get<std::string>()
                           : std::string();
    json request =
        neighbours_bridge_request(map_sorting(args, neighbour_sort_keys(), wlcbt_sort_key_ap_neighbour_enum_to_str),
                                  timezone_offset_seconds(zone));
    attr_params p{"", "wlc", "wlc-connected-ap-neighbours"};
    p.value2 = bridge_request_text(request);
    std::string query = p.perform_operation(OBJ_GET_BY_FILTER);
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        json lines = json::array();
        // On a refused reply, lines holds the reader's error instead of records.
        if (!decode_record_list(reply, record_list_rule{sizeof(QIVinfo_wlc_connected_ap_neighbour_s), kNeighboursMax},
                                lines, neighbour_line)) {
            resp["error"] = std::move(lines);
            return false;
        }
        // The total stays 0 for an empty reply or an invalid first record. The length test comes
        // first, as record_is_valid reads from the payload.
        int32_t total = 0;
        if (reply->length >= sizeof(QIVinfo_wlc_connected_ap_neighbour_s) && record_is_valid(reply->payload()))
            std::memcpy(&total, reply->payload() + offsetof(QIVinfo_wlc_connected_ap_neighbour_s, total_count),
                        sizeof total);
        return rpc_success(resp, json{{"lines", std::move(lines)}, {"total_count", total}});
    });
}
