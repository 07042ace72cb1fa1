// Records of the configuration manager's VLANs, one per element in the reply
// to a read of "vlans". Only the bytes the management front-end reads are
// named. These records carry no valid flag: every record of a reply is a
// VLAN. The name is NUL-terminated within its width, or fills it.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVconfig_vlan_s {
    uint8_t reserved0[13];
    int32_t number;    // the VLAN number
    uint8_t force_up;  // non-zero: forced up
    char name[256];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_vlan_s) == 274, "vlan record is 274 bytes");
static_assert(offsetof(QIVconfig_vlan_s, number) == 13, "vlan number at 13");
static_assert(offsetof(QIVconfig_vlan_s, force_up) == 17, "vlan force-up at 17");
static_assert(offsetof(QIVconfig_vlan_s, name) == 18, "vlan name at 18");

constexpr size_t QIVCONFIG_VLANS_MAX = 4094;
