// Records of the operational-information service's interface and tunnel
// lists ("interfaces|#|OBJ_GET_BY_FILTER|all", "tunnels|#|OBJ_GET_BY_FILTER|all").
// Only the bytes the management front-end reads are named; the rest of each
// record is the information library's.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVinfo_interface_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record is valid
    uint8_t reserved5[288];
    uint8_t desc[9];   // the interface descriptor (QIVconfig_iface_desc_s)
    uint8_t present;   // non-zero when the interface exists
    uint8_t desc_set;  // 1 when desc is set
    uint8_t reserved304[124];
};

struct QIVinfo_tunnel_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record is valid
    uint8_t reserved5[8];
    uint8_t desc[9];
    uint8_t present;
    uint8_t desc_set;
    uint8_t reserved24[408];
};
#pragma pack(pop)

static_assert(sizeof(QIVinfo_interface_s) == 428, "interface record is 428 bytes");
static_assert(offsetof(QIVinfo_interface_s, desc) == 293, "interface descriptor at 293");
static_assert(offsetof(QIVinfo_interface_s, present) == 302, "interface presence at 302");
static_assert(offsetof(QIVinfo_interface_s, desc_set) == 303, "interface descriptor flag at 303");
static_assert(sizeof(QIVinfo_tunnel_s) == 432, "tunnel record is 432 bytes");
static_assert(offsetof(QIVinfo_tunnel_s, desc) == 13, "tunnel descriptor at 13");
static_assert(offsetof(QIVinfo_tunnel_s, present) == 22, "tunnel presence at 22");
static_assert(offsetof(QIVinfo_tunnel_s, desc_set) == 23, "tunnel descriptor flag at 23");

constexpr size_t QIVINFO_INTERFACES_MAX = 2375;
constexpr size_t QIVINFO_TUNNELS_MAX = 6064;
