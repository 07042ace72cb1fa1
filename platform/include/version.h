// The version of the device's running software.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct version_s {
    uint32_t hw;
    uint32_t major;
    uint32_t build;
    uint32_t minor_is_text;  // 0: minor.number holds the minor version, else minor.text
    uint8_t reserved0[80];
    union {
        uint32_t number;
        char text[64];  // NUL-terminated within the field
    } minor;
    char revision[32];  // filled by version_get_revision_str
    char date[32];      // filled by version_get_date
    char time[32];      // filled by version_get_time
};
#pragma pack(pop)

static_assert(sizeof(version_s) == 256, "version record is 256 bytes");
static_assert(offsetof(version_s, minor_is_text) == 12, "minor form at 12");
static_assert(offsetof(version_s, minor) == 96, "minor at 96");
static_assert(offsetof(version_s, revision) == 160, "revision at 160");
static_assert(offsetof(version_s, date) == 192, "date at 192");
static_assert(offsetof(version_s, time) == 224, "time at 224");

// Fill the numbers and the minor version; 0 on success.
int version_get(version_s* version);
// Write the revision, the build date and the build time as NUL-terminated
// texts of at most len bytes; 0 on success (the buffer holds "" on failure).
int version_get_revision_str(char* buffer, size_t len);
int version_get_date(char* buffer, size_t len);
int version_get_time(char* buffer, size_t len);
