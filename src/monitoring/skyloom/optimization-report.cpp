// The RRM service's optimization report of a location and the restart of
// its optimization.
//
// A report with a span of days ("from" and "to") is read twice: a probe
// reads the first line of each band without a span, and the day count from
// "from" to the probe's first line tells the service how many days to send;
// the report read then keeps the lines of the span, compared in the
// location's time (the service's times shifted by the location's offset).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/json-reflection.h"
#include "core/log.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"
#include "monitoring/skyloom/skyloom.h"
#include "monitoring/wlc/monitoring-reads.h"
#include "utils/conversions.h"

namespace {

using report_block = QIVinfo_wlc_skyloom_rrm_optimization_report_s;
using report_band = QIVinfo_wlc_skyloom_rrm_optimization_report_band_s;
using report_line = QIVinfo_wlc_skyloom_rrm_optimization_report_band_ap_s;

constexpr size_t kReportLinesMax = 3000;

// One report request: its lines, the location's offset, the span (0: none)
// and what a failed read left.
struct report_state {
    json lines = json::array();
    int offset_hours = 0;
    time_t span_start = 0;
    time_t span_end = 0;
    json error;  // the error object of a refused reply, when one was
};

// A whole "%Y-%m-%d" date (one that names a real day) as the time of its
// local midnight.
bool parse_day(std::string const& text, time_t& out) {
    struct tm t {};
    char const* end = strptime(text.c_str(), "%Y-%m-%d", &t);
    if (end == nullptr || *end != '\0') return false;
    struct tm check = t;
    time_t when = mktime(&check);
    if (when == static_cast<time_t>(-1) || check.tm_mday != t.tm_mday || check.tm_mon != t.tm_mon ||
        check.tm_year != t.tm_year)
        return false;
    out = when;
    return true;
}

// The service's broken-down time, rebuilt from its nine fields (the bytes
// of its GMT offset and zone pointer are not read), in local time.
time_t line_time(QIVinfo_wlc_skyloom_tm_s const& raw) {
    int32_t f[9];
    std::memcpy(f, raw.fields, sizeof f);
    struct tm t {};
    t.tm_sec = f[0];
    t.tm_min = f[1];
    t.tm_hour = f[2];
    t.tm_mday = f[3];
    t.tm_mon = f[4];
    t.tm_year = f[5];
    t.tm_wday = f[6];
    t.tm_yday = f[7];
    t.tm_isdst = f[8];
    return mktime(&t);
}

void add_line(report_state& st, report_band const& band, report_line const& r, bool probe) {
    time_t when = line_time(r.report_time) + static_cast<time_t>(st.offset_hours) * 3600;
    if (!probe && st.span_start != 0 && st.span_end != 0 && (when < st.span_start || when > st.span_end)) return;
    if (!record_is_valid(reinterpret_cast<unsigned char const*>(&r))) return;
    struct tm local {};
    char text[32] = {};
    if (localtime_r(&when, &local) != nullptr) strftime(text, sizeof text, "%d.%m.%Y %H:%M", &local);
    st.lines.push_back(optimization_report2json(band, r, text));
}

// Reads a block reply: the lines of every valid band, each band's lines
// asked for by a nested query (the first line only in the probe). False,
// with st.error when a reply was refused, when anything failed.
bool read_report_block(message_s const* reply, report_state& st, bool probe) {
    json error;
    bool empty = false;
    auto const* block = reinterpret_cast<report_block const*>(first_block(reply, sizeof(report_block), error, empty));
    if (empty) return true;
    if (block == nullptr) {
        st.error = error["error"];
        return false;
    }
    bool ok = true;
    EntryArrayWrapper<report_band>(block->bands, 3).foreach ([&](report_band const* band, unsigned long) {
        if (!ok || !record_is_valid(reinterpret_cast<unsigned char const*>(band))) return;
        std::string name = record_text(band->head.band);
        if (!command_text_allowed(name, command_slot::path)) {
            WEB_LOG_ERROR("report band name not sendable");
            ok = false;
            return;
        }
        std::string query = update_cache("wlc") + "|skyloom|rrm|optimization|" + update_cache("report") + "|bands|" +
                            name + "|aps|#|OBJ_GET_BY_FILTER|all";
        ok = hubrpc2_query_oi(query.c_str(), [&](message_s* lines) {
            if (!record_list_length_ok(lines->length, sizeof(report_line), kReportLinesMax)) {
                st.error = rpc_error_invalid_header_len();
                return false;
            }
            EntryArrayWrapper<report_line> view(lines);
            size_t count = probe && view.size() > 1 ? 1 : view.size();
            for (size_t i = 0; i < count; ++i) add_line(st, *band, view[i], probe);
            return true;
        });
    });
    return ok;
}

bool send_report_query(std::string const& filter, report_state& st, bool probe) {
    attr_params p{"", update_cache("wlc"), "skyloom", "rrm", "optimization", skip_gc("report")};
    p.value2 = "location " + filter;
    std::string query = p.perform_operation(OBJ_GET);
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) { return read_report_block(reply, st, probe); });
}

// "args.from" and "args.to", when present, are whole dates.
bool check_dates(json const& args, json& resp) {
    json errors = json::array();
    for (char const* name : {"from", "to"}) {
        if (!args.contains(name)) continue;
        std::string text = args[name].get<std::string>();
        time_t unused = 0;
        if (!parse_day(text, unused))
            errors.push_back(validation_error(
                name, json{{"msg", "must be a date YYYY-MM-DD"}, {"type", "TYPE_DATE"}, {"value", text}}));
    }
    if (errors.empty()) return true;
    return rpc_errors_array(resp, errors);
}

// The reply text of a configuration read, or false when the read failed or
// came back empty; `answered` tells the two apart.
bool read_text(std::string const& query, std::string& text, bool& answered) {
    answered = false;
    return hubrpc2_query_cfg(query.c_str(), [&](message_s* reply) {
        answered = true;
        text = reply_payload_text(reply);
        return !text.empty();
    });
}

}  // namespace

json optimization_report2json(report_band const& band, report_line const& r, std::string const& report_time) {
    char ip[46] = {};
    if (!stringize_ip(r.ip_addr, ip, sizeof ip)) WEB_LOG_ERROR("stringize ap_ip_str error");
    return json{{"band", band_display_name(band.head.band, sizeof band.head.band)},
                {"ap_mac", record_mac_text(r.ap_mac, "stringize ap_mac error")},
                {"ip_addr", record_text(ip)},
                {"board_type", record_text(r.board_type)},
                {"ap_location", record_text(r.ap_location)},
                {"report_time", report_time},
                {"power_before", uint32_t{r.power_before}},
                {"power_after", uint32_t{r.power_after}},
                {"channel_before", uint32_t{r.channel_before}},
                {"channel_after", uint32_t{r.channel_after}},
                {"hostname", record_text(r.hostname)}};
}

bool get_timezone(std::string const& location, int& offset) {
    attr_params zone{"RU", "wlc", "locations", location};
    zone.name = "timezone";
    std::string text;
    bool answered = false;
    if (read_text(zone.perform_operation(ATTR_GET), text, answered)) {
        offset = std::atoi(text.c_str());
        return true;
    }
    if (!answered) return false;
    attr_params clock{"RU", "clock"};
    clock.attribute = "tz_name";
    if (read_text(clock.perform_operation(ATTR_GET), text, answered)) {
        std::sscanf(text.c_str(), "GMT%d", &offset);
        return true;
    }
    if (!answered) return false;
    WEB_LOG_DEBUG("get timezone failed");
    return true;
}

bool rpc_monitoring_wlc_skyloom_rrm_optimization_report(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.ap_location", ""}})) return false;
    json const& args = req["args"];
    std::string location = args["ap_location"].get<std::string>();
    std::string filter = location;
    if (args.contains("band")) {
        std::string band = args["band"].get<std::string>();
        if (!command_guard_check("band", band, command_slot::value)) return false;
        filter += " band " + band + "g";
    }
    if (!command_guard_check("ap_location", location, command_slot::request)) return false;
    if (!check_dates(args, resp)) return false;

    report_state st;
    if (!get_timezone(location, st.offset_hours)) return false;

    if (args.contains("from") && args.contains("to")) {
        report_state probe = st;
        if (!send_report_query(location, probe, true)) {
            if (probe.error.is_object()) resp["error"] = probe.error;
            return false;
        }
        if (!probe.lines.empty()) {
            // "dd.mm.YYYY HH:MM" -> "YYYY-mm-dd"
            std::string shown = probe.lines[0]["report_time"].get<std::string>();
            char day[3] = {}, month[3] = {}, year[5] = {};
            char rebuilt[16] = {};
            time_t report_day = 0, from = 0, to = 0;
            if (std::sscanf(shown.c_str(), "%2s.%2s.%4s", day, month, year) == 3)
                std::snprintf(rebuilt, sizeof rebuilt, "%s-%s-%s", year, month, day);
            parse_day(rebuilt, report_day);
            parse_day(args["from"].get<std::string>(), from);
            parse_day(args["to"].get<std::string>(), to);
            int days = static_cast<int>((report_day - from) / 86400) + 2;
            filter += " days " + std::to_string(days);
            st.span_start = from;
            st.span_end = to + 86399;
        }
    }
    bool ok = send_report_query(filter, st, false);
    if (!ok) {
        if (st.error.is_object()) resp["error"] = st.error;
        return false;
    }
    return rpc_success(resp, st.lines);
}

bool rpc_monitoring_wlc_skyloom_rrm_optimization_reload(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.ap_location", ""}})) return false;
    attr_params p{"", update_cache("wlc"), "skyloom", "rrm", "optimization"};
    p.value2 = get_value_from_args(req["args"], "ap_location");
    std::string query = p.perform_operation(OBJ_DO);
    return hubrpc2_query_oi(query.c_str(), [&](message_s* reply) {
        if (reply->status != 0) {
            std::string text = reply_payload_text(reply);
            return rpc_internal_error(resp, text.empty() ? "unknown payload" : text);
        }
        return rpc_success(resp, json{{"status", 200}, {"message", "reload successful"}});
    });
}
