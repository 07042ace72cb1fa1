// The SoftGRE controller object "softgre-controller" of the configuration
// manager: its record in the reply to a read of the object, and the VLAN bit
// field it keeps its service VLANs in.
//
// VLAN bit field, 514 bytes: VLAN v is bit v % 8 of byte v / 8, the least
// significant bit first. Only VLANs 1 to 4094 are ids: bit 0, bit 4095 and
// the bits of bytes 512 and 513 are never set by the device and never
// printed.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t QIVCONFIG_BF_VLAN_SIZE = 514;
constexpr unsigned QIVCONFIG_VLAN_ID_MIN = 1;
constexpr unsigned QIVCONFIG_VLAN_ID_MAX = 4094;

#pragma pack(push, 1)
struct QIVconfig_bf_vlan_t {
    uint8_t bits[QIVCONFIG_BF_VLAN_SIZE];
};

// Only the bytes the management front-end reads are named.
struct QIVconfig_softgre_controller_s {
    uint8_t reserved0[184];
    QIVconfig_bf_vlan_t service_vlan;
    uint8_t reserved698[1];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_bf_vlan_t) == 514, "VLAN bit field is 514 bytes");
static_assert(sizeof(QIVconfig_softgre_controller_s) == 699, "SoftGRE controller record is 699 bytes");
static_assert(offsetof(QIVconfig_softgre_controller_s, service_vlan) == 184, "service VLANs at 184");

// The VLANs set in bit field `bf` in ascending order, separated by ",", each
// run of two or more consecutive VLANs as "<first>-<last>" ("10,20-30"; ""
// when none is set). `flags` is 0 (no other form is known). 1 on success; 0
// for a null argument, non-zero flags or a buffer too small for the whole
// text (the buffer then holds the empty text when it has room for it).
int QIVconfig_bf_vlan_stringize(void const* bf, char* buf, size_t len, int flags);
