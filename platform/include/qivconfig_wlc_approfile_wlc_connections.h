// Record of the configuration manager's controller addresses of an AP
// profile: one per address in the reply to a read of
// "wlc|approfiles|<profile>|wlc-connections|wlc-connections-addresses". Only
// the bytes the management front-end reads are named; the port is
// little-endian and unaligned. The description is NUL-terminated within its
// width, or fills it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"

#pragma pack(push, 1)
struct QIVconfig_wlc_approfile_wlc_connections_address_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an address
    uint8_t reserved5[8];
    network_ip_address_s address;  // the controller's address, the entry's id
    uint8_t priority;
    uint16_t port;
    uint8_t mode_tunnel;  // non-zero: tunnel mode
    char description[256];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_approfile_wlc_connections_address_s) == 309,
              "controller address record is 309 bytes");
static_assert(offsetof(QIVconfig_wlc_approfile_wlc_connections_address_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_wlc_approfile_wlc_connections_address_s, address) == 13, "address at 13");
static_assert(offsetof(QIVconfig_wlc_approfile_wlc_connections_address_s, priority) == 49, "priority at 49");
static_assert(offsetof(QIVconfig_wlc_approfile_wlc_connections_address_s, port) == 50, "port at 50");
static_assert(offsetof(QIVconfig_wlc_approfile_wlc_connections_address_s, mode_tunnel) == 52, "mode tunnel at 52");
static_assert(offsetof(QIVconfig_wlc_approfile_wlc_connections_address_s, description) == 53, "description at 53");

// Most addresses of one AP profile (and records in one reply).
constexpr size_t QIVCONFIG_WLC_APPROFILE_WLC_CONNECTIONS_MAX = 4;
