// Operational-information records of the wireless clients
// ("wlc|wlc-connected-ap-clients", at most 1000 per reply) and of the
// neighbouring VAPs that the connected APs hear
// ("wlc|wlc-connected-ap-neighbours", at most 300 per reply).
// Little-endian, packed; text fields NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qivconfig_text.h"

#pragma pack(push, 1)
// One client together with the access point, radio settings, traffic and authentication state it
// is seen with. At 3208 bytes a record, a full reply of 1000 takes 3,208,000 bytes, so a buffer
// for it belongs on the heap rather than on a thread's stack.
struct QIVinfo_wlc_connected_ap_client_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    // This gap is far longer than in the other records and moves the client's own MAC to 5 + 136 =
    // 141.
    uint8_t reserved5[136];
    uint8_t mac[6];  // network_mac_address_s
    uint8_t reserved147;
    // Two addresses with the same shape stand seven bytes apart: the client's at 141, its access
    // point's at 148. Mixing them up still compiles, as both are uint8_t[6].
    uint8_t ap_mac[6];
    uint8_t reserved154;
    uint8_t ip_addr[36];  // network_ip_address_s
    // Room for 256 characters, against 63 for the access point's host name that follows; the two
    // fields cannot share one buffer size.
    char hostname[257];
    char ap_hostname[64];
    char location[236];
    char ssid[65];
    uint32_t vlan_id;
    uint32_t band;
    char interface[256];
    uint8_t reserved1077[64];
    // Signed 32-bit, as signal strengths are normally negative. The 64 reserved bytes on either
    // side keep rssi at 1141 and snr at 1209.
    int32_t rssi;
    uint8_t reserved1145[64];
    int32_t snr;
    uint8_t reserved1213[32];
    // Modulation and rate are text of up to 31 characters each. The receive pair repeats the
    // transmit pair 96 bytes later: 1245 and 1277 against 1341 and 1373.
    char tx_modulation[32];
    char tx_rate_numeric[32];
    uint8_t reserved1309[32];
    char rx_modulation[32];
    char rx_rate_numeric[32];
    uint32_t tx_bw;
    uint32_t rx_bw;
    uint32_t uptime;
    uint8_t reserved1417[8];
    uint32_t wireless_mode;
    // A single byte, after which the user name begins at the even offset 1430; widening it to a
    // 4-byte flag would shift the rest of the record.
    uint8_t authorized;
    char username[257];
    char domain[256];
    uint8_t link_quality;
    uint8_t link_quality_common;
    // Unlike tx_rate_numeric and rx_rate_numeric, these rates are 64-bit integers. They start at
    // the odd offset 1945, so each of the six 64-bit values from here to rx_packets is unaligned
    // and should be copied out before its address is used.
    uint64_t actual_tx_rate;
    uint64_t actual_rx_rate;
    uint64_t tx_bytes;
    uint64_t rx_bytes;
    uint64_t tx_packets;
    uint64_t rx_packets;
    uint8_t reserved1993[4];
    char summary_info[257];
    uint32_t eap_method;
    // Three separate ways of authenticating are recorded side by side: MAC through RADIUS, portal
    // and WLAN. Each has its own status, so one of them does not stand for the others.
    uint32_t radius_mac_auth_status;
    uint32_t portal_auth_status;
    uint32_t wlan_auth_method;
    uint32_t wlan_auth_status;
    uint8_t reserved2274[4];
    // The order differs from the status fields: there it is MAC, portal, WLAN, here MAC, WLAN,
    // portal. Pairing statuses and uptimes by index would exchange the last two.
    uint32_t radius_mac_auth_uptime;
    uint32_t wlan_auth_uptime;
    uint32_t portal_auth_uptime;
    uint8_t reserved2290[129];
    // In the first record of a list reply: the matches before paging, and by band.
    uint32_t total_count;
    // The band counts belong to the list as the total does, so in the first record they say
    // nothing about that client, whose own band is in the band field above.
    uint32_t client_count_2g;
    uint32_t client_count_5g;
    uint32_t client_count_6g;
    // The tail counts towards the record size: 2435 + 773 = 3208. Without it the second record of
    // a reply would be read from inside the first.
    uint8_t reserved2435[773];
};

// One VAP heard over the air. The record names the VAP but not the access point that heard it, so
// it cannot be matched to a connected AP by itself.
struct QIVinfo_wlc_connected_ap_neighbour_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    uint8_t vap_mac[6];
    uint8_t reserved19;
    uint32_t channel;
    uint32_t bandwidth;
    int32_t rssi;
    // The only member whose size comes from another header. The checks on 32 and 40 require it to
    // take exactly 8 bytes, so a change to that type stops the build here.
    QIVconfig_date_time_s last_seen_time;
    uint8_t controlled_by_wlc;
    uint8_t encrypted;
    // Up to 64 characters and the NUL, the same width as in the client record, so an SSID can be
    // compared or copied between the two without truncation.
    char ssid[65];
    // Signed here, unsigned in the client record; cast before sharing paging code between the two
    // lists.
    int32_t total_count;  // in the first record: matches before paging
};
#pragma pack(pop)

// The offsets grow by the width of each field, which makes a new name in a reserved block easy to
// verify: split the block, name the remainder after its own offset and add a check for the new
// field.
static_assert(sizeof(QIVinfo_wlc_connected_ap_client_s) == 3208, "client record is 3208 bytes");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, mac) == 141, "MAC at 141");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, ap_mac) == 148, "AP MAC at 148");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, ip_addr) == 155, "IP address at 155");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, hostname) == 191, "host name at 191");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, ap_hostname) == 448, "AP host name at 448");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, location) == 512, "location at 512");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, ssid) == 748, "SSID at 748");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, vlan_id) == 813, "VLAN at 813");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, band) == 817, "band at 817");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, interface) == 821, "interface at 821");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, rssi) == 1141, "RSSI at 1141");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, snr) == 1209, "SNR at 1209");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, tx_modulation) == 1245, "transmit modulation at 1245");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, tx_rate_numeric) == 1277, "transmit rate at 1277");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, rx_modulation) == 1341, "receive modulation at 1341");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, rx_rate_numeric) == 1373, "receive rate at 1373");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, tx_bw) == 1405, "transmit bandwidth at 1405");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, rx_bw) == 1409, "receive bandwidth at 1409");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, uptime) == 1413, "uptime at 1413");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, wireless_mode) == 1425, "wireless mode at 1425");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, authorized) == 1429, "authorized at 1429");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, username) == 1430, "user name at 1430");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, domain) == 1687, "domain at 1687");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, link_quality) == 1943, "link quality at 1943");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, link_quality_common) == 1944, "common link quality at 1944");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, actual_tx_rate) == 1945, "actual transmit rate at 1945");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, actual_rx_rate) == 1953, "actual receive rate at 1953");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, tx_bytes) == 1961, "bytes sent at 1961");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, rx_bytes) == 1969, "bytes received at 1969");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, tx_packets) == 1977, "packets sent at 1977");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, rx_packets) == 1985, "packets received at 1985");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, summary_info) == 1997, "summary at 1997");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, eap_method) == 2254, "EAP method at 2254");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, radius_mac_auth_status) == 2258, "MAC auth state at 2258");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, portal_auth_status) == 2262, "portal auth state at 2262");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, wlan_auth_method) == 2266, "WLAN auth method at 2266");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, wlan_auth_status) == 2270, "WLAN auth state at 2270");
// These three checks fix the uptime order of MAC, WLAN, portal, which a swap of equally wide
// fields would otherwise change without altering the size.
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, radius_mac_auth_uptime) == 2278, "MAC auth uptime at 2278");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, wlan_auth_uptime) == 2282, "WLAN auth uptime at 2282");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, portal_auth_uptime) == 2286, "portal auth uptime at 2286");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, total_count) == 2419, "total at 2419");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, client_count_2g) == 2423, "2 GHz clients at 2423");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, client_count_5g) == 2427, "5 GHz clients at 2427");
static_assert(offsetof(QIVinfo_wlc_connected_ap_client_s, client_count_6g) == 2431, "6 GHz clients at 2431");
static_assert(sizeof(QIVinfo_wlc_connected_ap_neighbour_s) == 111, "neighbour record is 111 bytes");
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, vap_mac) == 13, "VAP MAC at 13");
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, channel) == 20, "channel at 20");
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, bandwidth) == 24, "bandwidth at 24");
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, rssi) == 28, "RSSI at 28");
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, last_seen_time) == 32, "last seen at 32");
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, controlled_by_wlc) == 40, "controlled at 40");
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, encrypted) == 41, "encrypted at 41");
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, ssid) == 42, "SSID at 42");
// The total ends the record: 42 + 65 = 107, and four more bytes give 111. A full reply of 300
// neighbours takes 33,300 bytes.
static_assert(offsetof(QIVinfo_wlc_connected_ap_neighbour_s, total_count) == 107, "total at 107");
