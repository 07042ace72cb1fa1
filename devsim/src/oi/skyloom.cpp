// The radio-resource-management service of the model ("rrm"), laid out here
// byte by byte (apart from the platform headers the plug-in reads them with):
//   "@UPRE|wlc|skyloom|rrm|statistics|#|OBJ_GET|<location>": one 138119-byte
//     block: a 26-byte head, then three band entries of 46031 bytes at 26,
//     46057, 92088, each a 31-byte head (valid flag 4, band name char[18] 13)
//     and 500 radio records of 92 bytes at 31 + 92 i (valid flag 4, AP MAC
//     13, radio MAC 20, u8 up 27, u32 TPC lock 28, DCA lock 32, channel 44,
//     power 48, bandwidth 56, clients 60, the channel bit field 64). The
//     location's "statistics" entries fill the band entries in their order;
//     the rest stay zero (not valid). A location without entries: nothing.
//   "@UPRE|wlc|skyloom|roaming|@NOENDGC|statistics|#|OBJ_GET|location <l> mac <m> band <b>":
//     one 192119-byte block, band entries of 64031 bytes at 26, 64057,
//     128088 (their heads only), the bands of the location's "statistics".
//     The read is kept for the connection: the nested queries
//   "wlc|skyloom|roaming|@UPRE|statistics|bands|<band>|aps|#|OBJ_GET_BY_FILTER|all":
//     270-byte records of the "roaming_vaps" of the kept read's location and
//     the band (and its AP when the kept read names one): valid flag 4, AP
//     MAC 13, VAP MAC 20, u8 802.11k, r, v 27..29, u32 FT links 30, SSID
//     char[236] 34. Without a kept read on the connection: refused.
//   "@UPRE|wlc|skyloom|sessions|#|OBJ_GET_BY_FILTER|<location or all>":
//     328-byte records (AP MAC 13, IP 20 in the 36-byte form, board type
//     char[32] 56, u32 session id 88, location char[236] 92).
//   "@UPRE|wlc|skyloom|@UPRE|sessions|#|OBJ_DO|<mac>": ends the AP's session
//     (removes it from the model); status 1 with a text for a MAC without one.
//   "@UPRE|wlc|skyloom|ap|#|OBJ_GET|<mac>": one 3082214-byte record of the
//     AP's "ap_views" entry: a 269-byte head, three radio entries of 1027315
//     bytes at 269, 1027584, 2054899 (valid flag 4, band char[5] 13, radio
//     MAC 18, u8 up 25, u32 TPC, DCA, balancer locks 26, 30, 34, channel 42,
//     power 46, lowest and highest power 50, 54, bandwidth 70, channel bit
//     field 74, 100 SSID entries of 10272 bytes at 115 + 10272 i: valid flag
//     4, SSID char[236] 13, VAP MAC 249, u8 802.11k, r, v 256..258); status 1
//     with a text for an AP without one.
//   "@UPRE|wlc|skyloom|rrm|optimization|@NOENDGC|report|#|OBJ_GET|location <l>[ band <b>][ days <d>]":
//     one 72119-byte block, band entries of 24031 bytes at 26, 24057, 48088
//     (their heads only): 2g, 5g and 6g, each valid when the location's
//     "report" has lines on it (and it is the band asked for). The read is
//     kept for the connection: the nested queries
//   "@UPRE|wlc|skyloom|rrm|optimization|@UPRE|report|bands|<band>|aps|#|OBJ_GET_BY_FILTER|all":
//     661-byte lines of the kept read's location and the band, newest first,
//     within "days" days of the location's newest line: valid flag 4, AP MAC
//     13, IP 20, board type char[32] 56, location char[236] 88, host name
//     char[257] 324, the time ("time", seconds since the epoch) broken down
//     in UTC at 581 (nine i32 fields; the GMT offset and zone pointer bytes
//     left zero), u32 power before 637, after 641, channel before 653, after 657.
//   "@UPRE|wlc|skyloom|rrm|optimization|#|OBJ_DO|<location>": restarts the
//     location's optimization (recorded in the model's "rrm.reloads"); status
//     1 with a text for a location the service does not know.
// The channel bit field: bit n - 1 of 28 bytes set for channel n (1..224).
#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <stdexcept>
#include <string>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

constexpr size_t kRrmBlock = 138119;
constexpr size_t kRrmBand = 46031;
constexpr size_t kRrmRadio = 92;
constexpr size_t kRrmRadios = 500;
constexpr size_t kRoamingBlock = 192119;
constexpr size_t kRoamingBand = 64031;
constexpr size_t kBlockHead = 26;
constexpr size_t kRoamingVap = 270;
constexpr size_t kSession = 328;
constexpr size_t kApView = 3082214;
constexpr size_t kApViewHead = 269;
constexpr size_t kApRadio = 1027315;
constexpr size_t kApSsid = 10272;
constexpr size_t kApSsids = 100;
constexpr size_t kChannelBytes = 28;

std::string text(json const& e, char const* key) { return e.value(key, std::string()); }
uint32_t number(json const& e, char const* key) {
    auto it = e.find(key);
    return it != e.end() && it->is_number_integer() ? it->get<uint32_t>() : 0;
}
uint8_t flag(json const& e, char const* key) { return e.value(key, false) ? 1 : 0; }

// Numbers of an element at their offsets in its record.
struct number_at {
    size_t offset;
    char const* key;
};
void put_numbers(std::string& record, json const& e, std::initializer_list<number_at> numbers) {
    for (number_at const& n : numbers) put_u32(record, n.offset, number(e, n.key));
}

// The reads each connection keeps for its nested queries, one map per kind.
template <typename read>
std::map<uint64_t, read>& kept_reads() {
    static std::map<uint64_t, read> reads;
    return reads;
}
// Kept when the query asks to keep `name`.
template <typename read>
void keep_read(query const& q, char const* name, read const& r) {
    if (q.kept.count(name) != 0) kept_reads<read>()[q.connection] = r;
}
template <typename read>
read const& kept_read(query const& q, char const* what) {
    auto kept = kept_reads<read>().find(q.connection);
    if (kept == kept_reads<read>().end()) throw std::invalid_argument(std::string("no ") + what + " read kept");
    return kept->second;
}

json const& rrm_part(query const& q, char const* part) {
    static json const empty = json::array();
    if (!q.model || !q.model->contains("rrm")) return empty;
    json const& rrm = (*q.model)["rrm"];
    return rrm.contains(part) ? rrm[part] : empty;
}

std::string first_value(query const& q) { return q.values.empty() ? std::string() : q.values.front(); }

// The "statistics" entries of a location: its band entries, at most three.
std::vector<json> location_bands(query const& q, std::string const& location) {
    std::vector<json> bands;
    for (auto const& b : rrm_part(q, "statistics"))
        if (text(b, "location") == location && bands.size() < 3) bands.push_back(b);
    return bands;
}

void put_channels(std::string& record, size_t offset, json const& element) {
    for (auto const& c : element.value("channels", json::array())) {
        int n = c.get<int>();
        if (n < 1 || n > static_cast<int>(8 * kChannelBytes)) throw std::invalid_argument("channel out of range");
        record.at(offset + (n - 1) / 8) = static_cast<char>(record.at(offset + (n - 1) / 8) | (1 << ((n - 1) % 8)));
    }
}

void put_band_head(std::string& block, size_t offset, json const& band) {
    block.at(offset + 4) = is_valid(band) ? 1 : 0;
    put_text(block, offset + 13, 18, text(band, "band"));
}

reply rrm_statistics(query const& q) {
    auto bands = location_bands(q, first_value(q));
    if (bands.empty()) return ok();
    std::string block(kRrmBlock, '\0');
    for (size_t i = 0; i < bands.size(); ++i) {
        size_t at = kBlockHead + i * kRrmBand;
        put_band_head(block, at, bands[i]);
        json const radios = bands[i].value("radios", json::array());
        if (radios.size() > kRrmRadios) throw std::invalid_argument("more than 500 radios in a band");
        for (size_t j = 0; j < radios.size(); ++j) {
            json const& r = radios[j];
            std::string record = new_record(kRrmRadio, r);
            put_mac(record, 13, text(r, "ap-mac"));
            put_mac(record, 20, text(r, "radio-mac"));
            record.at(27) = static_cast<char>(r.value("up", true) ? 1 : 0);
            put_numbers(record, r,
                        {{28, "locked-tpc"},
                         {32, "locked-dca"},
                         {44, "channel"},
                         {48, "power"},
                         {56, "bandwidth"},
                         {60, "assoc-clients"}});
            put_channels(record, 64, r);
            block.replace(at + 31 + j * kRrmRadio, kRrmRadio, record);
        }
    }
    return ok(block);
}

// The roaming read each connection keeps for its nested queries.
struct roaming_read {
    std::string location, mac, band;
};

roaming_read parse_roaming_filter(std::string const& value) {
    // "location <l> mac <m> band <b>"; the location may hold blanks.
    static std::string const head = "location";
    std::string rest = value.compare(0, head.size(), head) == 0 ? value.substr(head.size()) : std::string();
    size_t mac_at = rest.rfind(" mac ");
    size_t band_at = rest.rfind(" band ");
    if (rest.empty() || rest[0] != ' ' || mac_at == std::string::npos || band_at == std::string::npos ||
        band_at < mac_at + 5)
        throw std::invalid_argument("unknown roaming filter \"" + value + "\"");
    roaming_read r;
    r.location = rest.substr(1, mac_at >= 1 ? mac_at - 1 : 0);
    r.mac = rest.substr(mac_at + 5, band_at - mac_at - 5);
    r.band = rest.substr(band_at + 6);
    return r;
}

reply roaming_statistics(query const& q) {
    roaming_read read = parse_roaming_filter(first_value(q));
    keep_read(q, "statistics", read);
    auto bands = location_bands(q, read.location);
    if (bands.empty()) return ok();
    std::string block(kRoamingBlock, '\0');
    for (size_t i = 0; i < bands.size(); ++i) put_band_head(block, kBlockHead + i * kRoamingBand, bands[i]);
    return ok(block);
}

reply roaming_vaps(query const& q) {
    roaming_read const& read = kept_read<roaming_read>(q, "roaming statistics");
    // Path: wlc, skyloom, roaming, statistics, bands, <band>, aps.
    if (q.path.size() != 7 || q.path[6] != "aps") throw std::invalid_argument("unknown roaming path");
    std::string const& band = q.path[5];
    std::vector<std::string> records;
    for (auto const& v : rrm_part(q, "roaming_vaps")) {
        if (text(v, "location") != read.location || text(v, "band") != band) continue;
        if (read.mac != "all" && lower(text(v, "ap-mac")) != lower(read.mac)) continue;
        std::string r = new_record(kRoamingVap, v);
        put_mac(r, 13, text(v, "ap-mac"));
        put_mac(r, 20, text(v, "vap-mac"));
        r.at(27) = static_cast<char>(flag(v, "80211k"));
        r.at(28) = static_cast<char>(flag(v, "80211r"));
        r.at(29) = static_cast<char>(flag(v, "80211v"));
        put_u32(r, 30, number(v, "fbt-links"));
        put_text(r, 34, 236, text(v, "ssid"));
        records.push_back(r);
    }
    return records_reply(records);
}

reply sessions(query const& q) {
    std::string location = first_value(q);
    std::vector<std::string> records;
    for (auto const& s : rrm_part(q, "sessions")) {
        if (location != "all" && text(s, "location") != location) continue;
        std::string r = new_record(kSession, s);
        put_mac(r, 13, text(s, "ap-mac"));
        put_ip(r, 20, text(s, "ip"));
        put_text(r, 56, 32, text(s, "board-type"));
        put_u32(r, 88, number(s, "session-id"));
        put_text(r, 92, 236, text(s, "location"));
        records.push_back(r);
    }
    return records_reply(records);
}

reply terminate_session(query const& q) {
    std::string mac = lower(first_value(q));
    bool found = false;
    change_model([&](json& model) {
        if (!model.contains("rrm") || !model["rrm"].contains("sessions")) return;
        json& list = model["rrm"]["sessions"];
        for (auto it = list.begin(); it != list.end(); ++it)
            if (lower(text(*it, "ap-mac")) == mac) {
                list.erase(it);
                found = true;
                return;
            }
    });
    if (!found) throw std::invalid_argument("no RRM session with " + first_value(q));
    return ok();
}

reply ap_view(query const& q) {
    std::string mac = lower(first_value(q));
    json const* view = nullptr;
    for (auto const& v : rrm_part(q, "ap_views"))
        if (lower(text(v, "ap-mac")) == mac) view = &v;
    if (view == nullptr) return failure(1, "access point " + first_value(q) + " is not managed by RRM");
    std::string record(kApView, '\0');
    json const radios = view->value("radios", json::array());
    if (radios.size() > 3) throw std::invalid_argument("more than three radios");
    for (size_t i = 0; i < radios.size(); ++i) {
        json const& r = radios[i];
        std::string radio = new_record(kApRadio, r);
        put_text(radio, 13, 5, text(r, "band"));
        put_mac(radio, 18, text(r, "radio-mac"));
        radio.at(25) = static_cast<char>(r.value("up", true) ? 1 : 0);
        put_numbers(radio, r,
                    {{26, "locked-tpc"},
                     {30, "locked-dca"},
                     {34, "locked-balancer"},
                     {42, "channel"},
                     {46, "power"},
                     {50, "min-power"},
                     {54, "max-power"},
                     {70, "bandwidth"}});
        put_channels(radio, 74, r);
        json const ssids = r.value("ssids", json::array());
        if (ssids.size() > kApSsids) throw std::invalid_argument("more than 100 SSIDs on a radio");
        for (size_t j = 0; j < ssids.size(); ++j) {
            json const& s = ssids[j];
            std::string entry = new_record(kApSsid, s);
            put_text(entry, 13, 236, text(s, "ssid"));
            put_mac(entry, 249, text(s, "vap-mac"));
            entry.at(256) = static_cast<char>(flag(s, "80211k"));
            entry.at(257) = static_cast<char>(flag(s, "80211r"));
            entry.at(258) = static_cast<char>(flag(s, "80211v"));
            radio.replace(115 + j * kApSsid, kApSsid, entry);
        }
        record.replace(kApViewHead + i * kApRadio, kApRadio, radio);
    }
    return ok(record);
}

constexpr size_t kReportBlock = 72119;
constexpr size_t kReportBand = 24031;
constexpr size_t kReportLine = 661;
char const* const kBandNames[] = {"2g", "5g", "6g"};

struct report_read {
    std::string location, band;
    long long days = 0;  // 0: every line
};

report_read parse_report_filter(std::string const& value) {
    static std::string const head = "location ";
    if (value.compare(0, head.size(), head) != 0)
        throw std::invalid_argument("unknown report filter \"" + value + "\"");
    report_read r;
    std::string rest = value.substr(head.size());
    size_t days_at = rest.rfind(" days ");
    if (days_at != std::string::npos) {
        r.days = std::stoll(rest.substr(days_at + 6));
        rest.erase(days_at);
    }
    size_t band_at = rest.rfind(" band ");
    if (band_at != std::string::npos) {
        r.band = rest.substr(band_at + 6);
        rest.erase(band_at);
    }
    r.location = rest;
    return r;
}

// The location's lines on a band (every band for ""), newest first, within
// the read's days of its newest line.
std::vector<json> report_lines(query const& q, report_read const& read, std::string const& band) {
    std::vector<json> lines;
    long long newest = 0;
    for (auto const& l : rrm_part(q, "report")) {
        if (text(l, "location") != read.location) continue;
        newest = std::max(newest, l.value("time", 0LL));
        if (band.empty() || text(l, "band") == band) lines.push_back(l);
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](json const& a, json const& b) { return a.value("time", 0LL) > b.value("time", 0LL); });
    if (read.days > 0)
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](json const& l) { return l.value("time", 0LL) < newest - read.days * 86400; }),
                    lines.end());
    return lines;
}

reply optimization_report(query const& q) {
    report_read read = parse_report_filter(first_value(q));
    keep_read(q, "report", read);
    if (report_lines(q, report_read{read.location, "", 0}, "").empty()) return ok();
    std::string block(kReportBlock, '\0');
    for (size_t i = 0; i < 3; ++i) {
        size_t at = kBlockHead + i * kReportBand;
        bool asked = read.band.empty() || read.band == kBandNames[i];
        bool has = !report_lines(q, report_read{read.location, "", 0}, kBandNames[i]).empty();
        block.at(at + 4) = asked && has ? 1 : 0;
        put_text(block, at + 13, 18, kBandNames[i]);
    }
    return ok(block);
}

reply optimization_report_lines(query const& q) {
    report_read const& kept = kept_read<report_read>(q, "optimization report");
    // Path: wlc, skyloom, rrm, optimization, report, bands, <band>, aps.
    if (q.path.size() != 8 || q.path[7] != "aps") throw std::invalid_argument("unknown report path");
    std::vector<std::string> records;
    for (auto const& l : report_lines(q, kept, q.path[6])) {
        std::string r = new_record(kReportLine, l);
        put_mac(r, 13, text(l, "ap-mac"));
        put_ip(r, 20, text(l, "ip"));
        put_text(r, 56, 32, text(l, "board-type"));
        put_text(r, 88, 236, text(l, "location"));
        put_text(r, 324, 257, text(l, "hostname"));
        time_t when = static_cast<time_t>(l.value("time", 0LL));
        struct tm t {};
        gmtime_r(&when, &t);
        int32_t const fields[9] = {t.tm_sec,  t.tm_min,  t.tm_hour, t.tm_mday, t.tm_mon,
                                   t.tm_year, t.tm_wday, t.tm_yday, 0};
        for (size_t i = 0; i < 9; ++i) put_le(r, 581 + 4 * i, 4, fields[i]);
        put_numbers(r, l,
                    {{637, "power-before"}, {641, "power-after"}, {653, "channel-before"}, {657, "channel-after"}});
        records.push_back(r);
    }
    return records_reply(records);
}

reply optimization_reload(query const& q) {
    std::string location = first_value(q);
    bool known = false;
    for (auto const& l : rrm_part(q, "locations")) known = known || text(l, "name") == location;
    if (!known) throw std::invalid_argument("unknown RRM location " + location);
    change_model([&](json& model) { model["rrm"]["reloads"].push_back(json{{"location", location}}); });
    return ok();
}

module const skyloom_module("RRM service", [] {
    register_path("wlc|skyloom|rrm|optimization|report|#|OBJ_GET", optimization_report);
    register_path("wlc|skyloom|rrm|optimization|report|bands|", optimization_report_lines);
    register_path("wlc|skyloom|rrm|optimization|#|OBJ_DO", optimization_reload);
    register_path("wlc|skyloom|rrm|statistics|#|OBJ_GET", rrm_statistics);
    register_path("wlc|skyloom|roaming|statistics|#|OBJ_GET", roaming_statistics);
    register_path("wlc|skyloom|roaming|statistics|bands|", roaming_vaps);
    register_path("wlc|skyloom|sessions|#|OBJ_GET_BY_FILTER", sessions);
    register_path("wlc|skyloom|sessions|#|OBJ_DO", terminate_session);
    register_path("wlc|skyloom|ap|#|OBJ_GET", ap_view);
});

}  // namespace

}  // namespace devsim::oi
