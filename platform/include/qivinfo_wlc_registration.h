// The service activator's access points ("wlc|service-activator|aps", at
// most 1000 per reply) and the VAPs of the connected access points
// ("wlc|wlc-connected-ap-vaps", no fixed maximum). Only the fields the
// controller reads are named; the rest of each record is the information
// library's.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVinfo_wlc_sa_ap_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    uint8_t mac[6];  // network_mac_address_s
    uint8_t reserved19;
    uint8_t ip_addr[36];  // network_ip_address_s
    uint32_t board_type;
    char hw_revision[32];
    char sw_version[64];
    char serial_number[32];
    uint32_t status;
    uint8_t reserved192;
    uint32_t total_count;  // matches before paging, in the first record
};

struct QIVinfo_wlc_connected_ap_vap_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    uint8_t mac[6];  // of the access point
    uint8_t reserved19;
    uint8_t bssid[6];
    uint8_t reserved26;
    uint32_t client_cnt;
    uint32_t radio_id;
    uint32_t vap_id;
    uint32_t vlan_id;
    uint8_t reserved43;
    uint32_t band;
    char hostname[257];
    char location[256];
    char interface[256];
    char radio[256];
    char ssid[65];
    char auth_type[64];
};
#pragma pack(pop)

static_assert(sizeof(QIVinfo_wlc_sa_ap_s) == 197, "activator AP record is 197 bytes");
static_assert(offsetof(QIVinfo_wlc_sa_ap_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_sa_ap_s, mac) == 13, "MAC at 13");
static_assert(offsetof(QIVinfo_wlc_sa_ap_s, ip_addr) == 20, "IP address at 20");
static_assert(offsetof(QIVinfo_wlc_sa_ap_s, board_type) == 56, "board type at 56");
static_assert(offsetof(QIVinfo_wlc_sa_ap_s, hw_revision) == 60, "hardware revision at 60");
static_assert(offsetof(QIVinfo_wlc_sa_ap_s, sw_version) == 92, "software version at 92");
static_assert(offsetof(QIVinfo_wlc_sa_ap_s, serial_number) == 156, "serial number at 156");
static_assert(offsetof(QIVinfo_wlc_sa_ap_s, status) == 188, "state at 188");
static_assert(offsetof(QIVinfo_wlc_sa_ap_s, total_count) == 193, "total at 193");

static_assert(sizeof(QIVinfo_wlc_connected_ap_vap_s) == 1202, "VAP record is 1202 bytes");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, mac) == 13, "AP MAC at 13");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, bssid) == 20, "BSSID at 20");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, client_cnt) == 27, "clients at 27");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, radio_id) == 31, "radio id at 31");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, vap_id) == 35, "VAP id at 35");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, vlan_id) == 39, "VLAN id at 39");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, band) == 44, "band at 44");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, hostname) == 48, "host name at 48");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, location) == 305, "location at 305");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, interface) == 561, "interface at 561");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, radio) == 817, "radio at 817");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, ssid) == 1073, "SSID at 1073");
static_assert(offsetof(QIVinfo_wlc_connected_ap_vap_s, auth_type) == 1138, "authentication type at 1138");

// The band of a VAP as text ("2g", "5g", "6g"); null for a value the library
// does not know.
const char* QIVinfo_wlc_connected_ap_vap_band_stringize(uint32_t band);
