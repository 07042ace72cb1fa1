// Records of the configuration manager's security zones, one per element in
// the reply to a read of "security|zones". Only the bytes the management
// front-end reads are named. The name is NUL-terminated within its width.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVconfig_security_zone_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a zone
    uint8_t reserved5[8];
    char name[13];
    uint8_t reserved26[288];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_security_zone_s) == 314, "security zone record is 314 bytes");
static_assert(offsetof(QIVconfig_security_zone_s, flags) == 4, "zone flags at 4");
static_assert(offsetof(QIVconfig_security_zone_s, name) == 13, "zone name at 13");

constexpr size_t QIVCONFIG_SECURITY_ZONES_MAX = 128;
