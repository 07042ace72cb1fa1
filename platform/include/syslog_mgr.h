// Client library of the device's syslog manager: the debug flags of the
// device's programs and the logging configuration.
//
// Every call takes the messaging handle first and returns 0 when the syslog
// manager accepted the call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "nipc.h"

#pragma pack(push, 1)
// One debug flag: whether messages of a level from a facility go to syslog.
struct syslog_flag_t {
    uint32_t facility;
    uint32_t level;
    uint8_t enabled;  // 0 or 1
    uint8_t reserved[3];
};

#pragma pack(pop)

// The logging configuration: the flags that are set, in facility and level order.
struct syslog_config_t {
    uint64_t count;
    syslog_flag_t* flags;
};

static_assert(sizeof(syslog_flag_t) == 12, "flag record is 12 bytes");

// Sets one debug flag.
int syslog_mgr_set_flag(nipc_data* handle, syslog_flag_t const* flag, int options);

// Hands out the logging configuration in *config (released with
// syslog_mgr_free_config); *config stays as it was when the call fails.
int syslog_mgr_get_config_cmd(nipc_data* handle, uint32_t command, int kind, syslog_config_t** config);
void syslog_mgr_free_config(syslog_config_t* config);
