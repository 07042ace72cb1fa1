// The device's alarm library: raises an alarm of the environment monitor and
// the other alarm sources.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// One alarm as handed to alarm_send; zeroed by the caller before it is filled.
struct alarm_s {
    uint8_t reserved0[8];
    uint32_t source;  // 92: environment monitor
    uint8_t reserved1[4];
    uint32_t kind;  // 3
    uint8_t reserved2[12];
    uint32_t value;  // the value the alarm carries (for the shutdown timer, the reload time)
    uint8_t reserved3[348];
    char const* name;    // the alarm's name, alive until alarm_send returns
    uint32_t name_size;  // strlen(name) + 1
    uint8_t reserved4[4];
};
#pragma pack(pop)

static_assert(sizeof(alarm_s) == 400, "alarm record is 400 bytes");
static_assert(offsetof(alarm_s, source) == 8, "source at 8");
static_assert(offsetof(alarm_s, kind) == 16, "kind at 16");
static_assert(offsetof(alarm_s, value) == 32, "value at 32");
static_assert(offsetof(alarm_s, name) == 384, "name at 384");
static_assert(offsetof(alarm_s, name_size) == 392, "name size at 392");

// Sends one alarm; 0 on success.
int alarm_send(alarm_s const* alarm);
