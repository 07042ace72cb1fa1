// The wireless clients of the model ("clients"), laid out here byte by byte
// (apart from the platform headers the plug-in reads them with):
//   "wlc|wlc-connected-ap-clients|#|OBJ_GET_BY_FILTER|<bridge>": 3208-byte
//     records: valid flag 4, MAC 141, AP MAC 148, IP 155 (36-byte form), host
//     name char[257] 191, AP host name char[64] 448, location char[236] 512,
//     SSID char[65] 748, u32 VLAN 813, band 817, interface char[256] 821,
//     i32 RSSI 1141, SNR 1209, modulation and rate texts char[32] 1245, 1277
//     (transmit), 1341, 1373 (receive), u32 bandwidths 1405, 1409, uptime
//     1413, wireless mode 1425, u8 authorized 1429, user name char[257]
//     1430, domain char[256] 1687, u8 link qualities 1943, 1944, u64 rates
//     and counters 1945..1985, summary char[257] 1997, u32 EAP method 2254,
//     MAC, portal, WLAN auth states and WLAN auth method 2258..2270, auth
//     uptimes 2278..2286; in the first record the u32 valid matches before
//     paging 2419 and by band 2423 (2g), 2427 (5g), 2431 (6g).
//     Filters by any member ("mac", "ap-mac", "location", "ssid", "band", ...;
//     MACs with letter case ignored); sorting by every client sort key (the
//     member of that name). A filter naming one client's MAC answers its
//     record alone.
//   "@UPRE|wlc|wlc-connected-ap-clients|#|OBJ_DO|clear <mac>": removes the
//     client from the model; status 1 with a text for a MAC it does not know.
#include <cctype>
#include <stdexcept>
#include <string>

#include "oi/oi.h"

namespace devsim::oi {

namespace {

constexpr size_t kClientSize = 3208;
constexpr size_t kClientTotal = 2419;

using wlcbt_words::of;

std::string text(json const& e, char const* key) { return e.value(key, std::string()); }
int64_t number(json const& e, char const* key) {
    auto it = e.find(key);
    return it != e.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// The clients with what they take from their AP when the scenario gives
// none: its host name and location.
json prepared_clients(query const& q) {
    json clients = json::array();
    for (auto client : elements(q, "clients")) {
        for (auto const& ap : elements(q, "aps")) {
            if (text(ap, "mac") != text(client, "ap-mac")) continue;
            if (!client.contains("ap-hostname")) client["ap-hostname"] = text(ap, "hostname");
            if (!client.contains("location")) client["location"] = text(ap, "location");
        }
        clients.push_back(std::move(client));
    }
    return clients;
}

std::string encode_client(json const& c) {
    std::string r = new_record(kClientSize, c);
    put_mac(r, 141, text(c, "mac"));
    put_mac(r, 148, text(c, "ap-mac"));
    put_ip(r, 155, text(c, "ip"));
    put_text(r, 191, 257, text(c, "hostname"));
    put_text(r, 448, 64, text(c, "ap-hostname"));
    put_text(r, 512, 236, text(c, "location"));
    put_text(r, 748, 65, text(c, "ssid"));
    put_u32(r, 813, static_cast<uint32_t>(number(c, "vlan-id")));
    put_u32(r, 817, word_of(c, "band", of(wlcbt_words::band)));
    put_text(r, 821, 256, text(c, "interface"));
    put_le(r, 1141, 4, number(c, "rssi"));
    put_le(r, 1209, 4, number(c, "snr"));
    put_text(r, 1245, 32, text(c, "tx-modulation"));
    put_text(r, 1277, 32, text(c, "tx-rate-numeric"));
    put_text(r, 1341, 32, text(c, "rx-modulation"));
    put_text(r, 1373, 32, text(c, "rx-rate-numeric"));
    put_u32(r, 1405, word_of(c, "tx-bw", of(wlcbt_words::monitoring_bandwidth)));
    put_u32(r, 1409, word_of(c, "rx-bw", of(wlcbt_words::monitoring_bandwidth)));
    put_u32(r, 1413, static_cast<uint32_t>(number(c, "uptime")));
    put_u32(r, 1425, word_of(c, "wireless-mode", of(wlcbt_words::wireless_mode)));
    r.at(1429) = c.value("authorized", true) ? 1 : 0;
    put_text(r, 1430, 257, text(c, "username"));
    put_text(r, 1687, 256, text(c, "domain"));
    put_le(r, 1943, 1, number(c, "link-quality"));
    put_le(r, 1944, 1, number(c, "link-quality-common"));
    char const* counters[] = {"actual-tx-rate", "actual-rx-rate", "tx-bytes", "rx-bytes", "tx-packets", "rx-packets"};
    for (size_t i = 0; i < 6; ++i) put_le(r, 1945 + 8 * i, 8, number(c, counters[i]));
    put_text(r, 1997, 257, text(c, "summary-info"));
    put_u32(r, 2254, word_of(c, "eap-method", of(wlcbt_words::eap_method)));
    put_u32(r, 2258, word_of(c, "radius-mac-auth-status", of(wlcbt_words::auth_status)));
    put_u32(r, 2262, word_of(c, "portal-auth-status", of(wlcbt_words::auth_status)));
    put_u32(r, 2266, word_of(c, "wlan-auth-method", of(wlcbt_words::wlan_auth_method)));
    put_u32(r, 2270, word_of(c, "wlan-auth-status", of(wlcbt_words::auth_status)));
    put_u32(r, 2278, static_cast<uint32_t>(number(c, "radius-mac-auth-uptime")));
    put_u32(r, 2282, static_cast<uint32_t>(number(c, "wlan-auth-uptime")));
    put_u32(r, 2286, static_cast<uint32_t>(number(c, "portal-auth-uptime")));
    return r;
}

reply clients_reply(query const& q) {
    json clients = prepared_clients(q);
    reply r = page_reply(select(q, clients, of(wlcbt_words::sort_key_client)), encode_client, kClientTotal);
    if (r.payload.size() < kClientSize) return r;
    // The matches before paging, in all and by band, count the valid clients
    // as the controller's counters do: the same selection without its page and order.
    query all = q;
    if (all.bridge.is_object()) {
        all.bridge.erase("pagination");
        all.bridge.erase("sorting");
    }
    uint32_t total = 0;
    uint32_t bands[3] = {0, 0, 0};
    for (auto const& c : select(all, clients, wlcbt_vocabulary{nullptr, 0}).elements) {
        if (!is_valid(c)) continue;
        ++total;
        if (c.contains("band")) ++bands[word_of(c, "band", of(wlcbt_words::band))];
    }
    put_u32(r.payload, kClientTotal, total);
    for (size_t i = 0; i < 3; ++i) put_u32(r.payload, 2423 + 4 * i, bands[i]);
    return r;
}

reply clear_client(query const& q) {
    std::string value = q.values.empty() ? std::string() : q.values.front();
    if (value.compare(0, 6, "clear ") != 0) throw std::invalid_argument("unknown action \"" + value + "\"");
    std::string mac = lower(value.substr(6));
    bool found = false;
    change_model([&](json& model) {
        if (!model.contains("clients")) return;
        json& clients = model["clients"];
        for (auto it = clients.begin(); it != clients.end(); ++it)
            if (lower(text(*it, "mac")) == mac) {
                clients.erase(it);
                found = true;
                return;
            }
    });
    if (!found) throw std::invalid_argument("client " + value.substr(6) + " is not connected");
    return ok();
}

module const clients_module("wireless clients", [] {
    register_path("wlc|wlc-connected-ap-clients|#|OBJ_GET_BY_FILTER", clients_reply);
    register_path("wlc|wlc-connected-ap-clients|#|OBJ_DO", clear_client);
});

}  // namespace

}  // namespace devsim::oi
