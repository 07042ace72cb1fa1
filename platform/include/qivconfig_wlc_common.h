// Records of the wireless controller's own settings objects: the service
// activator, the radio-resource-management service, the controller-wide
// intrusion detection and the update manager. Each is the whole reply of
// "<mode>|wlc|<object>|#|OBJ_GET". Little-endian, packed; text fields
// NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qivconfig_text.h"

#pragma pack(push, 1)
// "wlc|service-activator", 607 bytes.
struct QIVconfig_wlc_service_activator_s {
    // These 13 bytes are as wide as the head of the list records, which is 4 bytes, a flags byte
    // and 8 more, but no flag is named here. The settings start at 13 in all four objects.
    uint8_t reserved0[13];
    uint8_t aps_join_auto;
    uint8_t aps_auto_upgrade_disable;
    // This port is 32 bits wide, while the one in the skyloom object has 16.
    uint32_t port;  // unaligned
    uint8_t reserved19[588];
};

// "wlc|skyloom", 19 bytes.
struct QIVconfig_wlc_skyloom_s {
    uint8_t reserved0[13];
    uint8_t enable;
    uint16_t port;
    // The hour byte comes first, so compare hours and then minutes. Read as one little-endian
    // number, 08:30 would be 0x1E08 and 09:00 only 0x0009, which sorts them wrongly.
    QIVconfig_time_s report_delete_time;
    uint8_t cross_location_roaming;
};

// "wlc|wids", 838 bytes.
struct QIVconfig_wlc_wids_s {
    uint8_t reserved0[13];
    // Opposite in sense to wids_disable in the AP and location records, so the value must be
    // inverted when the two are compared.
    uint8_t enable;
    char wids_profile[236];
    uint8_t reserved250[4];
    // Here the key follows the profile, at 14 + 236 + 4 = 254; in the AP and location records it
    // comes before the profile. Copy these settings field by field, not as one block.
    char shared_key[517];  // stored (encrypted) form
    uint8_t reserved771[3];
    char whitelist_objgroup[32];
    char blacklist_objgroup[32];
};

// "wlc|update-mgr", 19 bytes.
struct QIVconfig_wlc_update_mgr_s {
    uint8_t reserved0[13];
    uint8_t scheduled;
    QIVconfig_time_s start_time;
    QIVconfig_time_s end_time;
    uint8_t allow_update_with_clients;
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_service_activator_s) == 607, "service activator is 607 bytes");
static_assert(offsetof(QIVconfig_wlc_service_activator_s, aps_join_auto) == 13, "join at 13");
static_assert(offsetof(QIVconfig_wlc_service_activator_s, aps_auto_upgrade_disable) == 14, "upgrade off at 14");
static_assert(offsetof(QIVconfig_wlc_service_activator_s, port) == 15, "port at 15");

static_assert(sizeof(QIVconfig_wlc_skyloom_s) == 19, "skyloom service is 19 bytes");
static_assert(offsetof(QIVconfig_wlc_skyloom_s, enable) == 13, "enable at 13");
static_assert(offsetof(QIVconfig_wlc_skyloom_s, port) == 14, "port at 14");
static_assert(offsetof(QIVconfig_wlc_skyloom_s, report_delete_time) == 16, "report delete time at 16");
static_assert(offsetof(QIVconfig_wlc_skyloom_s, cross_location_roaming) == 18, "roaming at 18");

static_assert(sizeof(QIVconfig_wlc_wids_s) == 838, "wids settings are 838 bytes");
static_assert(offsetof(QIVconfig_wlc_wids_s, enable) == 13, "enable at 13");
static_assert(offsetof(QIVconfig_wlc_wids_s, wids_profile) == 14, "profile at 14");
static_assert(offsetof(QIVconfig_wlc_wids_s, shared_key) == 254, "key at 254");
static_assert(offsetof(QIVconfig_wlc_wids_s, whitelist_objgroup) == 774, "white list at 774");
static_assert(offsetof(QIVconfig_wlc_wids_s, blacklist_objgroup) == 806, "black list at 806");

// As long as the skyloom object, so the length of a reply cannot tell the two apart; the object
// asked for decides the type.
static_assert(sizeof(QIVconfig_wlc_update_mgr_s) == 19, "update manager is 19 bytes");
static_assert(offsetof(QIVconfig_wlc_update_mgr_s, scheduled) == 13, "scheduled at 13");
static_assert(offsetof(QIVconfig_wlc_update_mgr_s, start_time) == 14, "start at 14");
static_assert(offsetof(QIVconfig_wlc_update_mgr_s, end_time) == 16, "end at 16");
static_assert(offsetof(QIVconfig_wlc_update_mgr_s, allow_update_with_clients) == 18, "with clients at 18");
