// Operational-information records of the controller: its global counters
// ("wlc|global-counters|#|OBJ_GET", one record), its configuration warnings
// ("wlc|wlc-conf-warns", at most 128 per reply) and the AP locations of the
// radio-resource-management service ("wlc|skyloom|locations", at most 400).
// Little-endian, packed; text fields NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// A block of 32-bit counts behind a 13-byte header, which is as long as the prefix (4 reserved
// bytes, flags, 8 reserved bytes) of the warning and location records; no validity bit is named
// here. Packing matters from the first counter on: ap_count sits at 13, and natural alignment
// would move it to 16 and shift all that follows. The size is 13 + 22 * 4 = 101 bytes.
struct QIVinfo_wlc_global_counters_s {
    uint8_t header[13];
    uint32_t ap_count;
    uint32_t registering;
    uint32_t upgrading_fw;
    uint32_t ready;
    uint32_t applying_cfg;
    uint32_t sandboxed;
    uint32_t active;
    uint32_t failed;
    // Reserved fields carry their byte offset in their name: eight counters after the header give
    // 13 + 8 * 4 = 45. The slot has to stay, or cfg_failed would slip from 49 to 45.
    uint32_t reserved45;
    uint32_t cfg_failed;
    uint32_t updating_creds;
    uint32_t rebooting;
    uint32_t reconnecting;
    uint32_t reserved65;
    // Two groups of the same shape close the record, each a total followed by 2, 5 and 6 GHz:
    // clients in bytes 69 to 84, SSIDs in bytes 85 to 100.
    uint32_t clients_total;
    uint32_t clients_2g;
    uint32_t clients_5g;
    uint32_t clients_6g;
    uint32_t ssids_total;
    uint32_t ssids_2g;
    uint32_t ssids_5g;
    uint32_t ssids_6g;
};

// Records lie back to back without padding, so record i of a reply starts at i * 429, and a full
// reply of 128 takes 54,912 bytes.
struct QIVinfo_wlc_conf_warn_t {
    uint8_t reserved0[4];
    // Mask bit 0 instead of comparing the whole byte with 1, since the other bits are not
    // described and may be set as well.
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    // The number is text, with room for 31 characters and the NUL, so it needs parsing before any
    // numeric comparison.
    char number[32];
    char message[384];
};

// The 236-byte name pushes the two counts to 13 + 236 = 249 and 253, both odd offsets. Read them
// by value or with memcpy; a plain int32_t pointer to them would be misaligned.
struct QIVinfo_wlc_skyloom_location_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    char name[236];
    // Both counts are signed here, unlike the unsigned ones of the global counters, so comparing
    // the two kinds directly mixes signedness.
    int32_t ap_skyloom;
    int32_t ap_count;
};
#pragma pack(pop)

// The size check guards the step from one record to the next, the offset checks the position of
// single fields. Two neighbours of equal width that swap places between checked offsets pass both,
// so the order of such fields rests on the declaration alone.
static_assert(sizeof(QIVinfo_wlc_global_counters_s) == 101, "global counters record is 101 bytes");
static_assert(offsetof(QIVinfo_wlc_global_counters_s, ap_count) == 13, "AP count at 13");
static_assert(offsetof(QIVinfo_wlc_global_counters_s, failed) == 41, "failed APs at 41");
static_assert(offsetof(QIVinfo_wlc_global_counters_s, cfg_failed) == 49, "APs whose configuration failed at 49");
static_assert(offsetof(QIVinfo_wlc_global_counters_s, reconnecting) == 61, "reconnecting APs at 61");
static_assert(offsetof(QIVinfo_wlc_global_counters_s, clients_total) == 69, "clients at 69");
static_assert(offsetof(QIVinfo_wlc_global_counters_s, ssids_total) == 85, "SSIDs at 85");
static_assert(offsetof(QIVinfo_wlc_global_counters_s, ssids_6g) == 97, "6 GHz SSIDs at 97");
static_assert(sizeof(QIVinfo_wlc_conf_warn_t) == 429, "configuration warning record is 429 bytes");
static_assert(offsetof(QIVinfo_wlc_conf_warn_t, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_conf_warn_t, number) == 13, "warning number at 13");
static_assert(offsetof(QIVinfo_wlc_conf_warn_t, message) == 45, "warning text at 45");
static_assert(sizeof(QIVinfo_wlc_skyloom_location_s) == 257, "RRM location record is 257 bytes");
static_assert(offsetof(QIVinfo_wlc_skyloom_location_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_skyloom_location_s, name) == 13, "location name at 13");
static_assert(offsetof(QIVinfo_wlc_skyloom_location_s, ap_skyloom) == 249, "RRM-managed APs at 249");
static_assert(offsetof(QIVinfo_wlc_skyloom_location_s, ap_count) == 253, "APs of the location at 253");

// Connected access points ("wlc|wlc-connected-aps", at most 500 per reply),
// their radios ("wlc|wlc-connected-ap-radios", at most 1500) and their
// network interfaces ("wlc|wlc-connected-ap-interfaces", at most 128).
#pragma pack(push, 1)
struct QIVinfo_wlc_connected_ap_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    // Twelve reserved bytes instead of the eight in the other list records, which puts the first
    // named field after the flags at 17, not 13. Code that assumes a common 13-byte prefix would
    // read the MAC four bytes early.
    uint8_t reserved5[12];
    uint8_t mac[6];  // network_mac_address_s
    uint8_t reserved23;
    // Kept as raw bytes because this header does not include the address type. The width must stay
    // equal to that type's size, or board_type leaves offset 60.
    uint8_t ip_addr[36];  // network_ip_address_s
    uint32_t board_type;
    uint32_t state;
    uint32_t binding_type;
    uint32_t netconf_connection_state;
    // Widths count the NUL: at most 32 characters of version, 15 of serial number and 7 of
    // hardware revision. The same items have other widths in the service activator's record, so
    // copies between the two need their own bounds.
    char sw_version[33];
    char serial_number[16];
    char hw_revision[8];
    uint32_t power_supply;
    char state_description[256];
    uint32_t first_activity;  // seconds
    uint32_t connected_at;
    uint32_t last_activity;
    // The total and the three band counts fill 405 to 420 in the same order as the client group of
    // the global counters.
    uint32_t client_count;
    uint32_t client_count_2g;
    uint32_t client_count_5g;
    uint32_t client_count_6g;
    char bound_to[256];
    char config_description[256];
    uint8_t reserved933[256];
    // Holds up to 255 characters, while the location name above and the client record's location
    // hold 235; a copy in that direction has to be bounded by the smaller field.
    char ap_location[256];
    char hostname[64];
    uint32_t uptime;
    uint32_t active_uptime;
    char last_reboot_reason[64];
    uint8_t reserved1581;
    // It describes the whole list, not this access point. With 700 matches and a page of 100, the
    // first record says 700 while the reply has 100 records. A reply without records has no place
    // for a total.
    uint32_t total_count;  // matches before paging, in the first record
};

// The record has no host name or location; its MAC at 28 is the only address in it. A full reply
// of 1500 records takes 1500 * 92 = 138,000 bytes.
struct QIVinfo_wlc_connected_ap_radio_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    uint32_t radio;
    uint32_t band;
    // Seven bytes bring the offset from 21 to 28 for the MAC; the single byte after the MAC then
    // puts status at 35 and channel at 36.
    uint8_t reserved21[7];
    uint8_t mac[6];
    uint8_t reserved34;
    uint8_t status;
    uint32_t channel;
    uint32_t bandwidth;
    // Transmit power arrives as text of up to 15 characters, unlike the numeric channel and
    // frequency around it.
    char tx_power[16];
    uint8_t reserved60[16];
    uint32_t frequency;
    // Signed, so it can hold negative levels; reading it as uint16_t would turn -95 into 65441.
    int16_t noise_level;
    // Nine single-byte figures run from here to packet_error_rate, offsets 82 to 90. Each holds
    // -128 to 127. Convert them to int before streaming them, because C++ streams print int8_t as
    // a character.
    int8_t utilization;
    int8_t average_utilization;
    int8_t max_utilization;
    int8_t rx_utilization;
    int8_t tx_utilization;
    int8_t non_wifi_interference;
    int8_t ap_interference_ratio;
    int8_t co_channel_interference;
    int8_t packet_error_rate;
    uint8_t reserved91;
};

struct QIVinfo_wlc_connected_ap_interface_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    char name[256];
    uint8_t mac[6];
    // Eight bytes follow this MAC, where the AP and radio records have one, so operstate lands at
    // 269 + 6 + 8 = 283.
    uint8_t reserved275[8];
    uint32_t operstate;
    uint64_t speed;
    uint32_t duplex;
    uint64_t actual_tx_rate;
    uint64_t actual_rx_rate;
    // Eight 64-bit counters in transmit/receive pairs: bytes, packets, errors, drops, at 315 + 8 *
    // n. The last, n = 7, is rx_drops at 371, and the record ends at 379. A 32-bit copy of a byte
    // counter would wrap after 4 GiB.
    uint64_t tx_bytes;
    uint64_t rx_bytes;
    uint64_t tx_packets;
    uint64_t rx_packets;
    uint64_t tx_errors;
    uint64_t rx_errors;
    uint64_t tx_drops;
    uint64_t rx_drops;
};
#pragma pack(pop)

// A change to any field width has to be balanced by a neighbouring reserved block, otherwise these
// checks stop the build from the first moved offset on.
static_assert(sizeof(QIVinfo_wlc_connected_ap_s) == 1586, "connected-AP record is 1586 bytes");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, mac) == 17, "MAC at 17");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, ip_addr) == 24, "IP address at 24");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, board_type) == 60, "board type at 60");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, netconf_connection_state) == 72, "connection state at 72");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, sw_version) == 76, "software version at 76");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, serial_number) == 109, "serial number at 109");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, hw_revision) == 125, "hardware revision at 125");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, power_supply) == 133, "power supply at 133");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, state_description) == 137, "state description at 137");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, first_activity) == 393, "first activity at 393");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, client_count) == 405, "client count at 405");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, client_count_6g) == 417, "6 GHz clients at 417");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, bound_to) == 421, "bound name at 421");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, config_description) == 677, "configuration description at 677");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, ap_location) == 1189, "location at 1189");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, hostname) == 1445, "host name at 1445");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, uptime) == 1509, "uptime at 1509");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, active_uptime) == 1513, "active uptime at 1513");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, last_reboot_reason) == 1517, "reboot reason at 1517");
static_assert(offsetof(QIVinfo_wlc_connected_ap_s, total_count) == 1582, "total at 1582");
static_assert(sizeof(QIVinfo_wlc_connected_ap_radio_s) == 92, "radio record is 92 bytes");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, radio) == 13, "radio at 13");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, band) == 17, "band at 17");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, mac) == 28, "MAC at 28");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, status) == 35, "state at 35");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, channel) == 36, "channel at 36");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, bandwidth) == 40, "bandwidth at 40");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, tx_power) == 44, "transmit power at 44");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, frequency) == 76, "frequency at 76");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, noise_level) == 80, "noise at 80");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, utilization) == 82, "utilisation at 82");
static_assert(offsetof(QIVinfo_wlc_connected_ap_radio_s, packet_error_rate) == 90, "packet error rate at 90");
static_assert(sizeof(QIVinfo_wlc_connected_ap_interface_s) == 379, "AP interface record is 379 bytes");
static_assert(offsetof(QIVinfo_wlc_connected_ap_interface_s, name) == 13, "name at 13");
static_assert(offsetof(QIVinfo_wlc_connected_ap_interface_s, mac) == 269, "MAC at 269");
static_assert(offsetof(QIVinfo_wlc_connected_ap_interface_s, operstate) == 283, "state at 283");
static_assert(offsetof(QIVinfo_wlc_connected_ap_interface_s, speed) == 287, "speed at 287");
static_assert(offsetof(QIVinfo_wlc_connected_ap_interface_s, duplex) == 295, "duplex at 295");
static_assert(offsetof(QIVinfo_wlc_connected_ap_interface_s, actual_tx_rate) == 299, "transmit rate at 299");
static_assert(offsetof(QIVinfo_wlc_connected_ap_interface_s, tx_bytes) == 315, "bytes sent at 315");
static_assert(offsetof(QIVinfo_wlc_connected_ap_interface_s, rx_drops) == 371, "receive drops at 371");
