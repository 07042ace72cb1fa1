// The connected access points of the model ("aps"), their radios and their
// network interfaces, laid out here byte by byte (apart from the platform
// headers the plug-in reads them with):
//   "wlc|wlc-connected-aps|#|OBJ_GET_BY_FILTER|<bridge>": 1586-byte records:
//     valid flag 4, MAC 17 (6 bytes), IP 24 (the address library's 36-byte
//     form), u32 board type 60, state 64, binding kind 68, connection state
//     72, software version char[33] 76, serial number char[16] 109,
//     hardware revision char[8] 125, u32 power supply 133, state description
//     char[256] 137, u32 seconds of the first activity 393, connection 397
//     and last activity 401, u32 clients 405 and by band 409, 413, 417,
//     bound name char[256] 421, configuration description char[256] 677,
//     location char[256] 1189, host name char[64] 1445, u32 uptime 1509 and
//     active uptime 1513, reboot reason char[64] 1517, and in the first
//     record the u32 number of matches before paging at 1582. Filters "mac"
//     (letter case ignored), "location", "state"; sorting by the AP sort
//     keys ("client-count" and "configured-as" as the line shows them).
//   "wlc|wlc-connected-ap-radios|...": 92-byte records of the radios of the
//     APs the filter's "ap-mac-addrs" names: u32 radio 13, band 17, MAC 28,
//     u8 enabled 35, u32 channel 36, bandwidth 40, transmit power char[16]
//     44, u32 frequency 76, i16 noise 80, i8 figures 82..90.
//   "wlc|wlc-connected-ap-interfaces|...": 379-byte records of the network
//     interfaces of the AP the filter's "ap-mac" names: name char[256] 13,
//     MAC 269, u32 state 283, u64 speed 287, u32 duplex 295, u64 rates and
//     counters 299..371.
//   "wlc|wlc-connected-ap-neighbours|...": 111-byte records of the VAPs the
//     APs hear: VAP MAC 13, u32 channel 20, bandwidth in MHz 24, i32 RSSI
//     28, last seen 32 (the configuration's 8-byte date-time, local time),
//     u8 controlled 40, encrypted 41, SSID char[65] 42, and in the first
//     record the i32 number of matches before paging at 107. Filters
//     "ap-mac", "neighbour-type" ("all", "controlled" or "foreign"; by
//     default from "controlled-by-wlc") and "last-seen-time" [from, to] in
//     seconds; sorting by the neighbour sort keys.
#include <cstdlib>
#include <ctime>
#include <string>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

constexpr size_t kApSize = 1586;
constexpr size_t kApTotal = 1582;
constexpr size_t kRadioSize = 92;
constexpr size_t kInterfaceSize = 379;
constexpr size_t kNeighbourSize = 111;
constexpr size_t kNeighbourTotal = 107;

using wlcbt_words::of;

std::string text(json const& e, char const* key) { return e.value(key, std::string()); }
int64_t number(json const& e, char const* key, int64_t fallback = 0) {
    auto it = e.find(key);
    return it != e.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

// The APs with the members the line derives: client counts (stated, else
// counted from the valid clients) and "configured-as".
json prepared_aps(query const& q) {
    json aps = json::array();
    for (auto ap : elements(q, "aps")) {
        std::string mac = text(ap, "mac");
        int64_t counts[4] = {0, 0, 0, 0};  // all, 2g, 5g, 6g
        for (auto const& client : elements(q, "clients")) {
            if (!is_valid(client) || text(client, "ap-mac") != mac) continue;
            ++counts[0];
            int32_t band = word_of(client, "band", of(wlcbt_words::band));
            if (client.contains("band")) ++counts[1 + band];
        }
        char const* keys[] = {"client-count", "client-count-2g", "client-count-5g", "client-count-6g"};
        for (int i = 0; i < 4; ++i)
            if (!ap.contains(keys[i])) ap[keys[i]] = counts[i];
        std::string binding = ap.contains("binding") ? text(ap, "binding") : std::string();
        ap["configured-as"] = binding + " " + text(ap, "bound-to");
        aps.push_back(std::move(ap));
    }
    return aps;
}

std::string encode_ap(json const& ap) {
    std::string r = new_record(kApSize, ap);
    put_mac(r, 17, text(ap, "mac"));
    put_ip(r, 24, text(ap, "ip"));
    put_u32(r, 60, word_of(ap, "board-type", of(wlcbt_words::board_type)));
    put_u32(r, 64, word_of(ap, "state", of(wlcbt_words::ap_state)));
    put_u32(r, 68, word_of(ap, "binding", of(wlcbt_words::cfd_binding_type)));
    put_u32(r, 72, word_of(ap, "netconf-state", of(wlcbt_words::netconf_connection_state)));
    put_text(r, 76, 33, text(ap, "sw-version"));
    put_text(r, 109, 16, text(ap, "serial-number"));
    put_text(r, 125, 8, text(ap, "hw-revision"));
    put_u32(r, 133, word_of(ap, "power-supply", of(wlcbt_words::power_supply)));
    put_text(r, 137, 256, text(ap, "state-description"));
    put_u32(r, 393, static_cast<uint32_t>(number(ap, "first-activity")));
    put_u32(r, 397, static_cast<uint32_t>(number(ap, "connected-at")));
    put_u32(r, 401, static_cast<uint32_t>(number(ap, "last-activity")));
    put_u32(r, 405, static_cast<uint32_t>(number(ap, "client-count")));
    put_u32(r, 409, static_cast<uint32_t>(number(ap, "client-count-2g")));
    put_u32(r, 413, static_cast<uint32_t>(number(ap, "client-count-5g")));
    put_u32(r, 417, static_cast<uint32_t>(number(ap, "client-count-6g")));
    put_text(r, 421, 256, text(ap, "bound-to"));
    put_text(r, 677, 256, text(ap, "config-description"));
    put_text(r, 1189, 256, text(ap, "location"));
    put_text(r, 1445, 64, text(ap, "hostname"));
    put_u32(r, 1509, static_cast<uint32_t>(number(ap, "uptime")));
    put_u32(r, 1513, static_cast<uint32_t>(number(ap, "active-uptime")));
    put_text(r, 1517, 64, text(ap, "last-reboot-reason"));
    return r;
}

// The frequency of a channel, in MHz, when the scenario gives none.
int64_t frequency_of(int32_t band, int64_t channel) {
    static int64_t const base[] = {2407, 5000, 5950};
    return band >= 0 && band <= 2 ? base[band] + 5 * channel : 0;
}

std::string encode_radio(json const& radio) {
    std::string r = new_record(kRadioSize, radio);
    int32_t band = word_of(radio, "band", of(wlcbt_words::band));
    put_u32(r, 13, word_of(radio, "radio", of(wlcbt_words::radio)));
    put_u32(r, 17, band);
    put_mac(r, 28, text(radio, "mac"));
    r.at(35) = radio.value("enabled", true) ? 1 : 0;
    put_u32(r, 36, static_cast<uint32_t>(number(radio, "channel")));
    put_u32(r, 40, word_of(radio, "bandwidth", of(wlcbt_words::monitoring_bandwidth)));
    put_text(r, 44, 16, text(radio, "tx-power"));
    put_u32(r, 76, static_cast<uint32_t>(number(radio, "frequency", frequency_of(band, number(radio, "channel")))));
    put_le(r, 80, 2, number(radio, "noise-level"));
    char const* figures[] = {"utilization",           "average-utilization",     "max-utilization",
                             "rx-utilization",        "tx-utilization",          "non-wifi-interference",
                             "ap-interference-ratio", "co-channel-interference", "packet-error-rate"};
    for (size_t i = 0; i < 9; ++i) put_le(r, 82 + i, 1, number(radio, figures[i]));
    return r;
}

std::string encode_interface(json const& iface) {
    std::string r = new_record(kInterfaceSize, iface);
    put_text(r, 13, 256, text(iface, "name"));
    put_mac(r, 269, text(iface, "mac"));
    put_u32(r, 283, word_of(iface, "operstate", of(wlcbt_words::operstate)));
    put_le(r, 287, 8, number(iface, "speed"));
    put_u32(r, 295, word_of(iface, "duplex", of(wlcbt_words::duplex_mode)));
    char const* counters[] = {"actual-tx-rate", "actual-rx-rate", "tx-bytes",  "rx-bytes", "tx-packets",
                              "rx-packets",     "tx-errors",      "rx-errors", "tx-drops", "rx-drops"};
    for (size_t i = 0; i < 10; ++i) put_le(r, 299 + 8 * i, 8, number(iface, counters[i]));
    return r;
}

// The parts (radios or interfaces) of every AP, each with the AP's "ap-mac".
json parts_of_aps(query const& q, char const* member) {
    json parts = json::array();
    for (auto const& ap : elements(q, "aps"))
        for (auto part : ap.value(member, json::array())) {
            part["ap-mac"] = text(ap, "mac");
            parts.push_back(std::move(part));
        }
    return parts;
}

reply parts_reply(query const& q, char const* member, encoder const& encode) {
    page p = select(q, parts_of_aps(q, member), wlcbt_vocabulary{nullptr, 0});
    std::vector<std::string> records;
    for (auto const& part : p.elements) records.push_back(encode(part));
    return records_reply(records);
}

// The neighbours of every AP with their bandwidth in MHz and their type.
json prepared_neighbours(query const& q) {
    json neighbours = parts_of_aps(q, "neighbours");
    for (auto& n : neighbours) {
        n["bandwidth"] = std::atoi(text(n, "bandwidth").c_str());
        if (!n.contains("neighbour-type"))
            n["neighbour-type"] = n.value("controlled-by-wlc", false) ? "controlled" : "foreign";
    }
    return neighbours;
}

std::string encode_neighbour(json const& n) {
    std::string r = new_record(kNeighbourSize, n);
    put_mac(r, 13, text(n, "vap-mac"));
    put_u32(r, 20, static_cast<uint32_t>(number(n, "channel")));
    put_u32(r, 24, static_cast<uint32_t>(number(n, "bandwidth")));
    put_le(r, 28, 4, number(n, "rssi"));
    time_t seen = static_cast<time_t>(number(n, "last-seen-time"));
    struct tm local {};
    if (localtime_r(&seen, &local) != nullptr) {
        // The date-time form: u16 year, then month, day, hour, minute, second, a spare byte.
        put_le(r, 32, 2, local.tm_year + 1900);
        int const parts[] = {local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
        for (size_t i = 0; i < 5; ++i) put_le(r, 34 + i, 1, parts[i]);
    }
    r.at(40) = n.value("controlled-by-wlc", false) ? 1 : 0;
    r.at(41) = n.value("encrypted", false) ? 1 : 0;
    put_text(r, 42, 65, text(n, "ssid"));
    return r;
}

module const connected_aps_module("connected access points", [] {
    register_path("wlc|wlc-connected-aps|#|OBJ_GET_BY_FILTER", [](query const& q) {
        return page_reply(select(q, prepared_aps(q), of(wlcbt_words::sort_key_ap)), encode_ap, kApTotal);
    });
    register_path("wlc|wlc-connected-ap-radios|#|OBJ_GET_BY_FILTER",
                  [](query const& q) { return parts_reply(q, "radios", encode_radio); });
    register_path("wlc|wlc-connected-ap-interfaces|#|OBJ_GET_BY_FILTER",
                  [](query const& q) { return parts_reply(q, "interfaces", encode_interface); });
    register_path("wlc|wlc-connected-ap-neighbours|#|OBJ_GET_BY_FILTER", [](query const& q) {
        return page_reply(select(q, prepared_neighbours(q), of(wlcbt_words::sort_key_ap_neighbour)), encode_neighbour,
                          kNeighbourTotal);
    });
});

}  // namespace

}  // namespace devsim::oi
