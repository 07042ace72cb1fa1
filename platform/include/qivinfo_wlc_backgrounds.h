// Background downloads of the operational-information service
// ("wlc|backgrounds|downloads"): one record per tech-support bundle or
// traffic dump that the service collects from an access point.
// Little-endian, packed; text fields NUL-terminated within their width.
#pragma once

#include <cstddef>
#include <cstdint>

// Task status.
enum WLCBT_BACKGROUND_DOWNLOAD_STATUS : uint32_t {
    WLCBT_BACKGROUND_DOWNLOAD_STATUS_FAILED = 0,
    WLCBT_BACKGROUND_DOWNLOAD_STATUS_PARTIAL = 1,
    WLCBT_BACKGROUND_DOWNLOAD_STATUS_FINISHED = 2,
    WLCBT_BACKGROUND_DOWNLOAD_STATUS_RUNNING = 3,
    WLCBT_BACKGROUND_DOWNLOAD_STATUS_SCHEDULED = 4,
};

// Kind of file.
enum WLCBT_BACKGROUND_DOWNLOAD_TYPE : uint32_t {
    WLCBT_BACKGROUND_DOWNLOAD_TYPE_DUMP = 0,
    WLCBT_BACKGROUND_DOWNLOAD_TYPE_TECHSUPPORT = 1,
};

// Kind of object a task covers.
enum WLCBT_BACKGROUND_DOWNLOAD_OBJECT_TYPE : uint32_t {
    WLCBT_BACKGROUND_DOWNLOAD_OBJECT_TYPE_AP_MAC = 0,
    WLCBT_BACKGROUND_DOWNLOAD_OBJECT_TYPE_AP_LOCATION = 1,
};

#pragma pack(push, 1)
struct QIVinfo_wlc_backgrounds_download_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: valid
    uint8_t reserved5[8];
    char name[20];
    char time[20];
    uint32_t status;       // WLCBT_BACKGROUND_DOWNLOAD_STATUS
    uint32_t type;         // WLCBT_BACKGROUND_DOWNLOAD_TYPE
    uint32_t object_type;  // WLCBT_BACKGROUND_DOWNLOAD_OBJECT_TYPE
    char object[236];      // an AP MAC or a location id
    uint32_t done;
    uint32_t must_be_done;
    char storage[4096];  // path of the resulting file
};
#pragma pack(pop)

static_assert(sizeof(QIVinfo_wlc_backgrounds_download_s) == 4405, "background download record is 4405 bytes");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, name) == 13, "name at 13");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, time) == 33, "time at 33");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, status) == 53, "status at 53");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, type) == 57, "download type at 57");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, object_type) == 61, "object type at 61");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, object) == 65, "object at 65");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, done) == 301, "done flag at 301");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, must_be_done) == 305, "must-be-done flag at 305");
static_assert(offsetof(QIVinfo_wlc_backgrounds_download_s, storage) == 309, "storage at 309");
