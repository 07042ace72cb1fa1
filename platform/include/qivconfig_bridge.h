// Records of the configuration manager for bridges and the device-wide
// "system" object: one bridge record per element in the reply to a read of
// "bridges", one system record in the reply to a read of "system". Only the
// bytes the management front-end reads are named; the rest of each record is
// the configuration library's. Text fields are NUL-terminated within their
// width; numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"

constexpr uint32_t QIVCONFIG_BRIDGE_NO_VLAN = 4095;

#pragma pack(push, 1)
struct QIVconfig_bridge_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a bridge
    uint8_t reserved5[8];
    uint32_t number;  // bridge number less one
    uint8_t enable;   // non-zero: the bridge is enabled
    uint8_t reserved18[5];
    char description[256];
    uint32_t vlan;  // QIVCONFIG_BRIDGE_NO_VLAN: none
    network_mac_address_s mac;
    uint8_t reserved289[1];
    char security_zone[13];
    uint8_t reserved303[32];
    uint8_t firewall_disable;  // non-zero: the firewall is off on the bridge
    uint8_t reserved336[712];
    uint32_t mtu;
    uint8_t reserved1052[5];
    uint8_t unknown_unicast_forward;  // non-zero: unknown unicast frames are forwarded
    uint8_t reserved1058[14];
    uint8_t vrrp_forward_disable;     // non-zero: VRRP forwarding disabled
    uint8_t vrrp_force_forward_vlan;  // non-zero: VRRP forced forwarding on the VLAN
    uint8_t reserved1074[1];
    uint8_t spanning_tree_enable;  // non-zero: spanning tree enabled
    uint8_t reserved1076[1107];
};

struct QIVconfig_system_s {
    uint8_t reserved0[13];
    uint8_t jumbo_frames;  // non-zero: jumbo frames are enabled on the device
    uint8_t reserved14[16892];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_bridge_s) == 2183, "bridge record is 2183 bytes");
static_assert(offsetof(QIVconfig_bridge_s, flags) == 4, "bridge flags at 4");
static_assert(offsetof(QIVconfig_bridge_s, number) == 13, "bridge number at 13");
static_assert(offsetof(QIVconfig_bridge_s, enable) == 17, "bridge switch at 17");
static_assert(offsetof(QIVconfig_bridge_s, description) == 23, "description at 23");
static_assert(offsetof(QIVconfig_bridge_s, vlan) == 279, "VLAN at 279");
static_assert(offsetof(QIVconfig_bridge_s, mac) == 283, "MAC address at 283");
static_assert(offsetof(QIVconfig_bridge_s, security_zone) == 290, "security zone at 290");
static_assert(offsetof(QIVconfig_bridge_s, firewall_disable) == 335, "firewall switch at 335");
static_assert(offsetof(QIVconfig_bridge_s, mtu) == 1048, "MTU at 1048");
static_assert(offsetof(QIVconfig_bridge_s, unknown_unicast_forward) == 1057, "unknown unicast at 1057");
static_assert(offsetof(QIVconfig_bridge_s, vrrp_forward_disable) == 1072, "VRRP forwarding at 1072");
static_assert(offsetof(QIVconfig_bridge_s, vrrp_force_forward_vlan) == 1073, "VRRP forced forwarding at 1073");
static_assert(offsetof(QIVconfig_bridge_s, spanning_tree_enable) == 1075, "spanning tree at 1075");
static_assert(sizeof(QIVconfig_system_s) == 16906, "system record is 16906 bytes");
static_assert(offsetof(QIVconfig_system_s, jumbo_frames) == 13, "jumbo frames at 13");

// Most records in one reply.
constexpr size_t QIVCONFIG_BRIDGES_MAX = 250;
