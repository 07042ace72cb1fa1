// Records of the configuration manager's object groups read as binary
// records: one application group per element in the reply to a read of
// "object-group|applications". Only the bytes the management front-end reads
// are named. Names are NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVconfig_object_group_application_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a group
    uint8_t reserved5[8];
    char name[32];
    uint8_t reserved45[1293];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_object_group_application_s) == 1338, "application group record is 1338 bytes");
static_assert(offsetof(QIVconfig_object_group_application_s, flags) == 4, "application group flags at 4");
static_assert(offsetof(QIVconfig_object_group_application_s, name) == 13, "application group name at 13");

constexpr size_t QIVCONFIG_OBJECT_GROUP_APPLICATIONS_MAX = 128;
