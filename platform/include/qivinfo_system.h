// Operational-information records of the device's health: the system
// information ("sysinfo|#|OBJ_GET", one record) and the CPU utilization
// ("cpu|utilization|#|OBJ_GET_BY_FILTER|all", one record per CPU).
// Little-endian, packed.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct QIVinfo_sysinfo_s {
    // The reserved fields of this record are numbered in sequence, not by offset: reserved1 starts
    // at 26 and reserved2 at 50.
    uint8_t reserved0[14];
    // Signed, so readings below zero work: the byte 0xFB is -5, and would turn into 251 if read as
    // unsigned.
    int8_t temp_cpu;
    int8_t temp_cpu2;
    int8_t temp_board;
    int8_t temp_sfp;
    int8_t temp_switch;
    int8_t temp_phy;
    int8_t temp_coprocessor[2];
    float ram_total;  // MiB
    uint8_t reserved1[4];
    // An integer in KiB, while ram_total is a float in MiB. Divide by 1024 before combining them:
    // 1048576 here is 1024 MiB, half of a ram_total of 2048.
    int32_t ram_available;  // KiB
    float flash_total;      // megabytes
    float flash_free;
    float data_total;
    float data_free;
    uint8_t reserved2[5];
};

// The five sample arrays follow each other without gaps after the 42-byte header: 102, 162, 222,
// 294, ending at 366. Changing one length moves all arrays behind it, and also the next CPU's
// record in the reply.
struct QIVinfo_cpu_utilization_s {
    uint8_t header[42];
    uint8_t seconds[60];
    uint8_t minutes_average[60];
    uint8_t minutes_max[60];
    uint8_t hours_average[72];
    uint8_t hours_max[72];
};
#pragma pack(pop)

static_assert(sizeof(QIVinfo_sysinfo_s) == 55, "system information record is 55 bytes");
static_assert(offsetof(QIVinfo_sysinfo_s, temp_cpu) == 14, "cpu temperature at 14");
static_assert(offsetof(QIVinfo_sysinfo_s, temp_phy) == 19, "phy temperature at 19");
static_assert(offsetof(QIVinfo_sysinfo_s, temp_coprocessor) == 20, "coprocessor temperatures at 20");
static_assert(offsetof(QIVinfo_sysinfo_s, ram_total) == 22, "RAM total at 22");
static_assert(offsetof(QIVinfo_sysinfo_s, ram_available) == 30, "available RAM at 30");
static_assert(offsetof(QIVinfo_sysinfo_s, flash_total) == 34, "flash total at 34");
static_assert(offsetof(QIVinfo_sysinfo_s, flash_free) == 38, "flash free at 38");
static_assert(offsetof(QIVinfo_sysinfo_s, data_total) == 42, "data total at 42");
static_assert(offsetof(QIVinfo_sysinfo_s, data_free) == 46, "data free at 46");
// Record n of a reply starts at n * 366, so the third CPU's is at 732.
static_assert(sizeof(QIVinfo_cpu_utilization_s) == 366, "CPU utilization record is 366 bytes");
static_assert(offsetof(QIVinfo_cpu_utilization_s, seconds) == 42, "seconds at 42");
static_assert(offsetof(QIVinfo_cpu_utilization_s, minutes_average) == 102, "minutes average at 102");
static_assert(offsetof(QIVinfo_cpu_utilization_s, minutes_max) == 162, "minutes maximum at 162");
static_assert(offsetof(QIVinfo_cpu_utilization_s, hours_average) == 222, "hours average at 222");
static_assert(offsetof(QIVinfo_cpu_utilization_s, hours_max) == 294, "hours maximum at 294");
