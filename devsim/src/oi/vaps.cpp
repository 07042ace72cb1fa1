// The VAPs of the connected APs of the model (each AP's "vaps"), laid out
// here byte by byte:
//   "@UPRE|wlc|wlc-connected-ap-vaps|#|OBJ_GET_BY_FILTER|mac all" and
//   "...|mac all location <name>": 1202-byte records: valid flag 4, AP MAC 13,
//     BSSID (the VAP's "mac") 20, u32 clients 27 (the VAP's "client-count",
//     else the valid clients of its AP on its SSID and band), radio id 31, VAP
//     id 35 (its place in the AP's list), VLAN id 39, band 44, the AP's host
//     name char[257] 48 and location char[256] 305, interface char[256] 561,
//     radio char[256] 817, SSID char[65] 1073, authentication type char[64]
//     1138. No maximum; the location is matched exactly. Any other filter is
//     refused.
#include <stdexcept>
#include <string>
#include <vector>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

constexpr size_t kVapSize = 1202;
char const kByLocation[] = "mac all location ";

using wlcbt_words::of;

uint32_t clients_of(query const& q, json const& ap, json const& vap) {
    if (vap.contains("client-count")) return vap["client-count"].get<uint32_t>();
    uint32_t n = 0;
    for (auto const& c : elements(q, "clients"))
        if (is_valid(c) && c.value("ap-mac", std::string()) == ap.value("mac", std::string()) &&
            c.value("ssid", std::string()) == vap.value("ssid", std::string()) &&
            c.value("band", std::string()) == vap.value("band", std::string()))
            ++n;
    return n;
}

std::string encode_vap(query const& q, json const& ap, json const& vap, uint32_t id) {
    std::string r = new_record(kVapSize, vap);
    if (!is_valid(ap)) r.at(4) = 0;
    put_mac(r, 13, ap.value("mac", std::string()));
    put_mac(r, 20, vap.value("mac", std::string()));
    put_u32(r, 27, clients_of(q, ap, vap));
    put_u32(r, 31, static_cast<uint32_t>(word_of(vap, "radio", of(wlcbt_words::radio))));
    put_u32(r, 35, id);
    put_u32(r, 39, vap.value("vlan-id", uint32_t{0}));
    put_u32(r, 44, static_cast<uint32_t>(word_of(vap, "band", of(wlcbt_words::band))));
    put_text(r, 48, 257, ap.value("hostname", std::string()));
    put_text(r, 305, 256, ap.value("location", std::string()));
    put_text(r, 561, 256, vap.value("interface", std::string()));
    put_text(r, 817, 256, vap.value("radio", std::string()));
    put_text(r, 1073, 65, vap.value("ssid", std::string()));
    put_text(r, 1138, 64, vap.value("auth-type", std::string()));
    return r;
}

reply vaps_reply(query const& q) {
    std::string filter = q.values.empty() ? std::string() : q.values.front();
    bool by_location = filter.compare(0, sizeof kByLocation - 1, kByLocation) == 0;
    if (!by_location && filter != "mac all") throw std::invalid_argument("unknown filter \"" + filter + "\"");
    std::string location = by_location ? filter.substr(sizeof kByLocation - 1) : std::string();
    std::vector<std::string> records;
    for (auto const& ap : elements(q, "aps")) {
        if (by_location && ap.value("location", std::string()) != location) continue;
        if (!ap.contains("vaps")) continue;
        uint32_t id = 0;
        for (auto const& vap : ap["vaps"]) records.push_back(encode_vap(q, ap, vap, id++));
    }
    return records_reply(records);
}

module const vaps_module("VAPs of connected access points",
                         [] { register_path("wlc|wlc-connected-ap-vaps|#|OBJ_GET_BY_FILTER", vaps_reply); });

}  // namespace

}  // namespace devsim::oi
