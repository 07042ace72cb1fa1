// Text forms of the configuration library for values that are not addresses:
// IP protocols and the configuration's date-time record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "network_ip.h"

// The protocol's name ("icmp", "tcp", "udp", ...) or its number in decimal for
// protocols without a name; 0 on success, -1 for a value above 255 or a buffer
// too small (the buffer then holds the empty text). 10 bytes always suffice.
int QIVconfig_stringize_ip_protocol(network_ip_protocol_e protocol, char* buf, size_t len);

#pragma pack(push, 1)
// A calendar date and time of the configuration, 8 bytes, local time.
struct QIVconfig_date_time_s {
    uint16_t year;   // e.g. 2024
    uint8_t month;   // 1-12
    uint8_t day;     // 1-31
    uint8_t hour;    // 0-23
    uint8_t minute;  // 0-59
    uint8_t second;  // 0-59
    uint8_t reserved;
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_date_time_s) == 8, "date-time record is 8 bytes");

// "YYYY-MM-DD HH:MM:SS"; 0 on success, -1 for a field out of range or a buffer
// too small (the buffer then holds the empty text). 20 bytes suffice.
int QIVconfig_date_time_stringize(QIVconfig_date_time_s const* rec, char* buf, size_t len);

#pragma pack(push, 1)
// A time of day of the configuration, 2 bytes: hours, then minutes.
struct QIVconfig_time_s {
    uint8_t hour;    // 0-23
    uint8_t minute;  // 0-59
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_time_s) == 2, "time of day is 2 bytes");

// "HH:MM"; 0 on success, -1 for a field out of range or a buffer too small
// (the buffer then holds the empty text). 6 bytes suffice.
int QIVconfig_time_stringize(QIVconfig_time_s const* rec, char* buf, size_t len);

// The record as a broken-down time (tm_isdst -1); 0 on success, -1 for a field
// out of range.
int QIVconfig_date_time_to_date(QIVconfig_date_time_s const* rec, struct tm* out);
