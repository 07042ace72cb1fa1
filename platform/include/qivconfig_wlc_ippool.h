// Record of the configuration manager's IP address pools: one per pool in
// the reply to a read of "wlc|ippools". Only the bytes the management
// front-end reads are named; the rest is the configuration library's. Text
// fields are NUL-terminated within their width; the network is a prefix
// route in the address library's own form (network_ip.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"

#pragma pack(push, 1)
struct QIVconfig_wlc_ippool_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a pool
    uint8_t reserved5[8];
    char name[236];  // the pool's id
    char description[256];
    char location[236];  // the id of the AP location the pool belongs to
    network_ip_prefix_s network;
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_wlc_ippool_s) == 781, "IP pool record is 781 bytes");
static_assert(offsetof(QIVconfig_wlc_ippool_s, flags) == 4, "IP pool flags at 4");
static_assert(offsetof(QIVconfig_wlc_ippool_s, name) == 13, "IP pool name at 13");
static_assert(offsetof(QIVconfig_wlc_ippool_s, description) == 249, "IP pool description at 249");
static_assert(offsetof(QIVconfig_wlc_ippool_s, location) == 505, "IP pool location at 505");
static_assert(offsetof(QIVconfig_wlc_ippool_s, network) == 741, "IP pool network at 741");

// Most records in one reply.
constexpr size_t QIVCONFIG_WLC_IPPOOLS_MAX = 100;
