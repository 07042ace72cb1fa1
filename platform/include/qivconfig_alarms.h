// The alarm thresholds of the running configuration ("RU|alarms|#|OBJ_GET",
// one record). All thresholds are single bytes. Little-endian, packed.
//
// A six-byte sensor block holds, in order: critical maximum, critical
// minimum, overheat maximum, overheat minimum, supercooling maximum,
// supercooling minimum. A four-byte block has no critical pair. The
// supercooling bytes hold degrees below zero as positive numbers.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVconfig_alarm_sensor6_s {
    uint8_t critical_max;
    uint8_t critical_min;
    uint8_t overheat_max;
    uint8_t overheat_min;
    uint8_t supercooling_max;
    uint8_t supercooling_min;
};

struct QIVconfig_alarm_sensor4_s {
    uint8_t overheat_max;
    uint8_t overheat_min;
    uint8_t supercooling_max;
    uint8_t supercooling_min;
};

struct QIVconfig_alarms_s {
    uint8_t reserved0[59];
    uint8_t disk_low_max;
    uint8_t disk_low_min;
    uint8_t disk_critical_max;
    uint8_t disk_critical_min;
    uint8_t memory_low_max;
    uint8_t memory_low_min;
    uint8_t memory_critical_max;
    uint8_t memory_critical_min;
    uint8_t reserved67[2];
    QIVconfig_alarm_sensor6_s cpu;
    QIVconfig_alarm_sensor6_s cpu2;
    QIVconfig_alarm_sensor6_s board;
    QIVconfig_alarm_sensor4_s sfp;
    uint8_t reserved91[4];
    QIVconfig_alarm_sensor4_s phy;
    uint8_t reserved99[30];
    QIVconfig_alarm_sensor6_s coprocessor0;
    uint8_t reserved135[17];
    QIVconfig_alarm_sensor6_s coprocessor1;
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_alarm_sensor6_s) == 6, "six-byte sensor block");
static_assert(sizeof(QIVconfig_alarm_sensor4_s) == 4, "four-byte sensor block");
static_assert(sizeof(QIVconfig_alarms_s) == 158, "alarm thresholds record is 158 bytes");
static_assert(offsetof(QIVconfig_alarms_s, disk_low_max) == 59, "disk low watermark at 59");
static_assert(offsetof(QIVconfig_alarms_s, disk_critical_max) == 61, "disk critical level at 61");
static_assert(offsetof(QIVconfig_alarms_s, memory_low_max) == 63, "memory low watermark at 63");
static_assert(offsetof(QIVconfig_alarms_s, memory_critical_max) == 65, "memory critical level at 65");
static_assert(offsetof(QIVconfig_alarms_s, cpu) == 69, "cpu block at 69");
static_assert(offsetof(QIVconfig_alarms_s, cpu2) == 75, "cpu2 block at 75");
static_assert(offsetof(QIVconfig_alarms_s, board) == 81, "board block at 81");
static_assert(offsetof(QIVconfig_alarms_s, sfp) == 87, "sfp block at 87");
static_assert(offsetof(QIVconfig_alarms_s, phy) == 95, "phy block at 95");
static_assert(offsetof(QIVconfig_alarms_s, coprocessor0) == 129, "coprocessor 0 block at 129");
static_assert(offsetof(QIVconfig_alarms_s, coprocessor1) == 152, "coprocessor 1 block at 152");
