// Records of the configuration manager for IP interfaces: one interface
// record per element of "ip-interfaces|ifaces", one prefix record per static
// address of an interface ("ip-interfaces|ifaces|<name>|static-addrs"), one
// VRRP record per instance of "ip-interfaces|vrrps". Only the bytes the
// management front-end reads are named; the rest of each record is the
// configuration library's. Text fields are NUL-terminated within their width;
// numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"
#include "qivconfig_iface.h"

#pragma pack(push, 1)
struct QIVconfig_ip_iface_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an interface
    uint8_t reserved5[8];
    QIVconfig_iface_desc_s desc;  // type at 13, number at 20
    uint8_t reserved22[826];
    uint8_t dhcp_client_enable;  // non-zero: the DHCP client is on
    uint8_t reserved849[10014];
    char bras_object_group_name[32];  // subscriber-control object group
    uint8_t reserved10895[318];
    uint8_t mdns_reflector;  // non-zero: mDNS reflector on
    uint8_t reserved11214[1362];
};

struct QIVconfig_ip_iface_prefix_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an address
    uint8_t reserved5[8];
    int32_t unit;  // cluster unit the address belongs to
    network_ip_address_s address;
    int32_t length;     // prefix length
    uint8_t secondary;  // non-zero: a secondary address
};

struct QIVconfig_vrrp_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an instance
    uint8_t reserved5[15];
    uint16_t bridge;  // number of the bridge the instance runs on
    uint8_t reserved22[4];
    int32_t vrrp_id;
    uint8_t enable;  // non-zero: the instance is enabled
    uint8_t reserved31[1347];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_ip_iface_s) == 12576, "interface record is 12576 bytes");
static_assert(offsetof(QIVconfig_ip_iface_s, flags) == 4, "interface flags at 4");
static_assert(offsetof(QIVconfig_ip_iface_s, desc) == 13, "interface descriptor at 13");
static_assert(offsetof(QIVconfig_ip_iface_s, desc) + offsetof(QIVconfig_iface_desc_s, number) == 20,
              "interface number at 20");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_client_enable) == 848, "DHCP client at 848");
static_assert(offsetof(QIVconfig_ip_iface_s, bras_object_group_name) == 10863, "subscriber control at 10863");
static_assert(offsetof(QIVconfig_ip_iface_s, mdns_reflector) == 11213, "mDNS reflector at 11213");
static_assert(sizeof(QIVconfig_ip_iface_prefix_s) == 58, "static address record is 58 bytes");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, flags) == 4, "static address flags at 4");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, unit) == 13, "cluster unit at 13");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, address) == 17, "address at 17");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, length) == 53, "prefix length at 53");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, secondary) == 57, "secondary flag at 57");
static_assert(sizeof(QIVconfig_vrrp_s) == 1378, "VRRP record is 1378 bytes");
static_assert(offsetof(QIVconfig_vrrp_s, flags) == 4, "VRRP flags at 4");
static_assert(offsetof(QIVconfig_vrrp_s, bridge) == 20, "VRRP bridge number at 20");
static_assert(offsetof(QIVconfig_vrrp_s, vrrp_id) == 26, "VRRP id at 26");
static_assert(offsetof(QIVconfig_vrrp_s, enable) == 30, "VRRP switch at 30");

// Most records in one reply.
constexpr size_t QIVCONFIG_IP_IFACES_MAX = 4000;
constexpr size_t QIVCONFIG_IP_IFACE_PREFIXES_MAX = 8;
constexpr size_t QIVCONFIG_VRRPS_MAX = 255;
