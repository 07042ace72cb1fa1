// Records of the configuration manager's object groups read as binary
// records: one application group per element in the reply to a read of
// "object-group|applications", one MAC group per element in the reply to a
// read of "object-group|macs". Only the bytes the management front-end reads
// are named. Names are NUL-terminated within their width. The address
// ranges of a networks group, "object-group|networks|<group>|ipranges", are
// also read as records (filter "all;all"), one per range.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"

#pragma pack(push, 1)
struct QIVconfig_object_group_application_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a group
    uint8_t reserved5[8];
    char name[32];
    uint8_t reserved45[1293];
};

// One address range of a networks group; a single address is a range of one.
struct QIVconfig_object_group_network_iprange_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a range
    uint8_t reserved5[8];
    int32_t unit;  // the cluster unit the range belongs to; 0: every unit
    network_ip_address_s start_ip;
    network_ip_address_s end_ip;
};

struct QIVconfig_object_group_mac_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a group
    uint8_t reserved5[8];
    char name[32];
    char description[256];
    uint8_t reserved301[1805];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_object_group_application_s) == 1338, "application group record is 1338 bytes");
static_assert(offsetof(QIVconfig_object_group_application_s, flags) == 4, "application group flags at 4");
static_assert(offsetof(QIVconfig_object_group_application_s, name) == 13, "application group name at 13");

constexpr size_t QIVCONFIG_OBJECT_GROUP_APPLICATIONS_MAX = 128;

static_assert(sizeof(QIVconfig_object_group_network_iprange_s) == 89, "network range record is 89 bytes");
static_assert(offsetof(QIVconfig_object_group_network_iprange_s, flags) == 4, "network range flags at 4");
static_assert(offsetof(QIVconfig_object_group_network_iprange_s, unit) == 13, "network range unit at 13");
static_assert(offsetof(QIVconfig_object_group_network_iprange_s, start_ip) == 17, "range start at 17");
static_assert(offsetof(QIVconfig_object_group_network_iprange_s, end_ip) == 53, "range end at 53");

constexpr size_t QIVCONFIG_OBJECT_GROUP_NETWORK_IPRANGES_MAX = 1024;

static_assert(sizeof(QIVconfig_object_group_mac_s) == 2106, "MAC group record is 2106 bytes");
static_assert(offsetof(QIVconfig_object_group_mac_s, flags) == 4, "MAC group flags at 4");
static_assert(offsetof(QIVconfig_object_group_mac_s, name) == 13, "MAC group name at 13");
static_assert(offsetof(QIVconfig_object_group_mac_s, description) == 45, "MAC group description at 45");

// Most MAC groups a reply to the MAC-group read of an SSID profile page holds.
constexpr size_t QIVCONFIG_OBJECT_GROUP_MACS_MAX = 400;
