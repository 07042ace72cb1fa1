// Spectrum scans of the access points, through the controller's bridge to the
// access points ("wlc|wlc-bridge-request", the command's value a JSON object
// naming the access point by "ap-mac" and the bridge command by "command"):
//   OBJ_DO  {"command": "SPECTRUM_ANALYSER_START", "ap-mac", "wlan"}: starts a
//           scan of the radio; status 2 "already in progress" while one runs
//   OBJ_GET {"command": "GET_SPECTRUM_ANALYSER_REPORT", "ap-mac"}: a reply of
//           16397 bytes, 13 zero bytes then the report as JSON text in a
//           16384-byte field: {"status": "failure", "data": {"status": "in
//           progress", "wlan"}} while the scan runs, then {"status":
//           "success", "data": the AP's element of the model's "spectrum"
//           without its "ap-mac"}, its "wlan" the one scanned; before any
//           scan, or without an element, {"status": "failure", "data":
//           {"status": "failure", "message"}}
// An access point that is not in the model's "aps" is refused (status 1).
// A scan takes scan_ms (1000 unless set).
//
// Control verb (tests):
//   oi_spectrum {scan_ms, finish: true}   sets the scan time and/or ends the
//                  running scans now; {"scan_ms", "scans": {mac: {"wlan", "running"}}}
#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

using clock_type = std::chrono::steady_clock;

constexpr uint8_t kRefused = 1;
constexpr uint8_t kAlreadyInProgress = 2;
constexpr size_t kReportReplySize = 16397;
constexpr size_t kReportOffset = 13;
constexpr size_t kReportWidth = 16384;

struct scan {
    std::string wlan;
    clock_type::time_point ends;
};

// Guarded by the device's state mutex.
std::map<std::string, scan> g_scans;
int g_scan_ms = 1000;

bool running(scan const& s) { return clock_type::now() < s.ends; }

// The bridge command of a query: its one value as a JSON object.
json bridge_command(query const& q) {
    if (q.values.size() != 1) throw std::invalid_argument("a bridge request has one value");
    json cmd = json::parse(q.values[0], nullptr, false);
    if (!cmd.is_object() || !cmd.contains("command") || !cmd["command"].is_string() || !cmd.contains("ap-mac") ||
        !cmd["ap-mac"].is_string())
        throw std::invalid_argument("a bridge request is an object with \"command\" and \"ap-mac\"");
    return cmd;
}

bool known_ap(query const& q, std::string const& mac) {
    for (auto const& ap : elements(q, "aps"))
        if (is_valid(ap) && lower(ap.value("mac", std::string())) == mac) return true;
    return false;
}

reply report_reply(json const& report) {
    std::string payload(kReportReplySize, '\0');
    put_text(payload, kReportOffset, kReportWidth, report.dump());
    return ok(payload);
}

json failed(std::string const& message) {
    return json{{"status", "failure"}, {"data", {{"status", "failure"}, {"message", message}}}};
}

reply start(query const& q) {
    if (q.operation != "OBJ_DO") throw std::invalid_argument("unknown query");
    json cmd = bridge_command(q);
    if (cmd["command"] != "SPECTRUM_ANALYSER_START") throw std::invalid_argument("unknown bridge command");
    std::string mac = lower(cmd["ap-mac"].get<std::string>());
    if (!known_ap(q, mac)) return failure(kRefused, "access point " + mac + " is not connected");
    if (!cmd.contains("wlan") || !cmd["wlan"].is_string()) throw std::invalid_argument("\"wlan\" must be a string");
    auto it = g_scans.find(mac);
    if (it != g_scans.end() && running(it->second)) return failure(kAlreadyInProgress, "already in progress");
    g_scans[mac] = scan{cmd["wlan"].get<std::string>(), clock_type::now() + std::chrono::milliseconds(g_scan_ms)};
    return ok();
}

reply report(query const& q) {
    if (q.operation != "OBJ_GET") throw std::invalid_argument("unknown query");
    json cmd = bridge_command(q);
    if (cmd["command"] != "GET_SPECTRUM_ANALYSER_REPORT") throw std::invalid_argument("unknown bridge command");
    std::string mac = lower(cmd["ap-mac"].get<std::string>());
    if (!known_ap(q, mac)) return failure(kRefused, "access point " + mac + " is not connected");
    auto it = g_scans.find(mac);
    if (it == g_scans.end()) return report_reply(failed("no spectrum scan was run"));
    if (running(it->second))
        return report_reply(
            json{{"status", "failure"}, {"data", {{"status", "in progress"}, {"wlan", it->second.wlan}}}});
    for (auto const& element : elements(q, "spectrum")) {
        if (!is_valid(element) || lower(element.value("ap-mac", std::string())) != mac) continue;
        json data = element;
        data.erase("ap-mac");
        data.erase("valid");
        data["wlan"] = it->second.wlan;
        return report_reply(json{{"status", "success"}, {"data", data}});
    }
    return report_reply(failed("no spectrum data for " + it->second.wlan));
}

json control(json const& req) {
    if (req.contains("scan_ms")) {
        if (!req["scan_ms"].is_number_integer() || req["scan_ms"].get<int64_t>() < 0 ||
            req["scan_ms"].get<int64_t>() > 600000)
            throw std::invalid_argument("'scan_ms' must be an integer within 0..600000");
        g_scan_ms = req["scan_ms"].get<int>();
    }
    if (req.value("finish", false))
        for (auto& s : g_scans) s.second.ends = std::min(s.second.ends, clock_type::now());
    json scans = json::object();
    for (auto const& s : g_scans) scans[s.first] = {{"wlan", s.second.wlan}, {"running", running(s.second)}};
    return json{{"scan_ms", g_scan_ms}, {"scans", scans}};
}

module const spectrum_module("spectrum scans", [] {
    register_path("wlc|wlc-bridge-request|#|OBJ_DO", start);
    register_path("wlc|wlc-bridge-request|#|OBJ_GET", report);
    register_control("oi_spectrum", control);
});

}  // namespace

}  // namespace devsim::oi
