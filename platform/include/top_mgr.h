// Client library of the device's system manager: reboot now, set or cancel
// the time of a scheduled reboot, read that time.
//
// Every call takes the messaging handle first and a trailing flags argument
// that is handed to the system manager unchanged; it returns 0 when the
// system manager accepted the call. A reload time is a count of seconds
// since the epoch; -1 stands for no scheduled reboot.
#pragma once

#include <cstdint>

#include "nipc.h"

int top_mgr_reload_system(nipc_data* handle, int flags);
int top_mgr_set_reload_time(nipc_data* handle, int64_t const* time, int flags);
int top_mgr_get_reload_time(nipc_data* handle, int64_t* time, int flags);
