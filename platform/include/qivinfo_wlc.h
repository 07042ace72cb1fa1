// Operational-information records of the controller: its global counters
// ("wlc|global-counters|#|OBJ_GET", one record), its configuration warnings
// ("wlc|wlc-conf-warns", at most 128 per reply) and the AP locations of the
// radio-resource-management service ("wlc|skyloom|locations", at most 400).
// Little-endian, packed; text fields NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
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
    uint32_t reserved45;
    uint32_t cfg_failed;
    uint32_t updating_creds;
    uint32_t rebooting;
    uint32_t reconnecting;
    uint32_t reserved65;
    uint32_t clients_total;
    uint32_t clients_2g;
    uint32_t clients_5g;
    uint32_t clients_6g;
    uint32_t ssids_total;
    uint32_t ssids_2g;
    uint32_t ssids_5g;
    uint32_t ssids_6g;
};

struct QIVinfo_wlc_conf_warn_t {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    char number[32];
    char message[384];
};

struct QIVinfo_wlc_skyloom_location_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    char name[236];
    int32_t ap_skyloom;
    int32_t ap_count;
};
#pragma pack(pop)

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
