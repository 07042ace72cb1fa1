// Operational-information record of one VRRP instance of the router, an
// element of the reply to "vrrps|#|OBJ_GET_BY_FILTER|all" (at most 255).
// Little-endian, packed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"

#define QIVINFO_VRRPS_MAX 255

#pragma pack(push, 1)
// 715 bytes.
struct QIVinfo_vrrp_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[302];
    network_ip_address_s virtual_ip;
    uint8_t reserved343[372];
};
#pragma pack(pop)

static_assert(sizeof(QIVinfo_vrrp_s) == 715, "VRRP record is 715 bytes");
static_assert(offsetof(QIVinfo_vrrp_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_vrrp_s, virtual_ip) == 307, "virtual address at 307");
