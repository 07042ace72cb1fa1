// Records of the configuration manager's SSID schedules: one per schedule in
// the reply to a read of "schedulers", one per day entry in the reply to a
// read of a schedule's "days", one per timer in the reply to a read of a
// day's "timers". Only the bytes the management front-end reads are named;
// the rest of each record is the configuration library's. Text fields are
// NUL-terminated within their width; numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// A time of day as the configuration library lays out a C `struct tm` of an
// LP64 platform (56 bytes). Only seconds, minutes and hours are meaningful;
// the zone pointer is the library's own and never followed.
struct QIVconfig_tm_s {
    int32_t tm_sec;
    int32_t tm_min;
    int32_t tm_hour;
    int32_t tm_mday;
    int32_t tm_mon;
    int32_t tm_year;
    int32_t tm_wday;
    int32_t tm_yday;
    int32_t tm_isdst;
    uint8_t reserved36[4];
    int64_t tm_gmtoff;
    uint64_t tm_zone;  // a pointer in the library's process: opaque bytes here
};

struct QIVconfig_wlc_scheduler_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a schedule
    uint8_t reserved5[8];
    char name[245];  // the schedule's id
};

struct QIVconfig_wlc_scheduler_day_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a day entry
    uint8_t reserved5[8];
    char day_name[32];
    uint8_t all_day;  // non-zero: on the air the whole day
    uint8_t reserved46[205];
};

struct QIVconfig_wlc_scheduler_timer_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a timer
    uint8_t reserved5[8];
    QIVconfig_tm_s start;
    QIVconfig_tm_s stop;
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_tm_s) == 56, "time record is 56 bytes");
static_assert(offsetof(QIVconfig_tm_s, tm_sec) == 0, "seconds at 0");
static_assert(offsetof(QIVconfig_tm_s, tm_min) == 4, "minutes at 4");
static_assert(offsetof(QIVconfig_tm_s, tm_hour) == 8, "hours at 8");
static_assert(offsetof(QIVconfig_tm_s, tm_gmtoff) == 40, "zone offset at 40");
static_assert(offsetof(QIVconfig_tm_s, tm_zone) == 48, "zone pointer at 48");
static_assert(sizeof(QIVconfig_wlc_scheduler_s) == 258, "schedule record is 258 bytes");
static_assert(offsetof(QIVconfig_wlc_scheduler_s, flags) == 4, "schedule flags at 4");
static_assert(offsetof(QIVconfig_wlc_scheduler_s, name) == 13, "schedule name at 13");
static_assert(sizeof(QIVconfig_wlc_scheduler_day_s) == 251, "day record is 251 bytes");
static_assert(offsetof(QIVconfig_wlc_scheduler_day_s, flags) == 4, "day flags at 4");
static_assert(offsetof(QIVconfig_wlc_scheduler_day_s, day_name) == 13, "day name at 13");
static_assert(offsetof(QIVconfig_wlc_scheduler_day_s, all_day) == 45, "all-day at 45");
static_assert(sizeof(QIVconfig_wlc_scheduler_timer_s) == 125, "timer record is 125 bytes");
static_assert(offsetof(QIVconfig_wlc_scheduler_timer_s, flags) == 4, "timer flags at 4");
static_assert(offsetof(QIVconfig_wlc_scheduler_timer_s, start) == 13, "start at 13");
static_assert(offsetof(QIVconfig_wlc_scheduler_timer_s, stop) == 69, "stop at 69");

// Most records in one reply: schedules, days of one schedule, timers of one day.
constexpr size_t QIVCONFIG_WLC_SCHEDULERS_MAX = 100;
constexpr size_t QIVCONFIG_WLC_SCHEDULER_DAYS_MAX = 11;
constexpr size_t QIVCONFIG_WLC_SCHEDULER_TIMERS_MAX = 24;
