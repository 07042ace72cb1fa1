// Record of the configuration manager's LDAP profiles: one per profile in the
// reply to a read of "access|ldap-profiles". Only the bytes the management
// front-end reads are named; the rest is the configuration library's.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t QIVCONFIG_ACCESS_LDAP_PROFILES_MAX = 4;

#pragma pack(push, 1)
struct QIVconfig_access_ldap_profile_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a profile
    uint8_t reserved5[8];
    char name[32];  // NUL-terminated within its width
    uint8_t reserved45[717];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_access_ldap_profile_s) == 762, "LDAP profile record is 762 bytes");
static_assert(offsetof(QIVconfig_access_ldap_profile_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_access_ldap_profile_s, name) == 13, "name at 13");
