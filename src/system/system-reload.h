// Reboot now, after a delay or at a local date and time; cancel and read the
// schedule. The system manager performs the reboot and keeps the schedule.
#pragma once

#include "core/json.h"

// Raises the environment monitor's shutdown-timer alarm with the new reload
// time (-1 for a cancel); a failure is only logged.
void send_reload_alarm(long const& time);

bool rpc_system_reload(json const& req, json& resp);
bool rpc_system_reload_set_in_time(json const& req, json& resp);
bool rpc_system_reload_set_at_time(json const& req, json& resp);
bool rpc_system_reload_cancel(json const& req, json& resp);
bool rpc_system_reload_get_time(json const& req, json& resp);
bool rpc_system_reload_check_availability(json const& req, json& resp);
