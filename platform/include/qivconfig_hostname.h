// Configuration record of a unit's host name, in the reply to
// "<datastore>|hostnames|#|OBJ_GET_BY_FILTER|units 0 <unit>". Packed.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVconfig_hostname_s {
    uint8_t reserved0[17];
    char name[64];  // ends at its first NUL or at the end of the field
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_hostname_s) == 81, "host-name record is 81 bytes");
static_assert(offsetof(QIVconfig_hostname_s, name) == 17, "name at 17");
