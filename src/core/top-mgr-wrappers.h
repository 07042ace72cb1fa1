// Client calls of the device's system manager: reboot now, set or cancel the
// time of a scheduled reboot, read that time. The calls that start or
// schedule a reboot first store the reload reason (who asked, from where) in
// the device's critical-log area. Each function makes one call with the
// process-wide messaging handle and, when the system manager accepted it,
// returns the callback's result (called once, before the function returns);
// a failed call returns false without calling the callback.
#pragma once

#include <functional>
#include <string>

using mgr_callback = std::function<bool(void*)>;

// The file the reload reason is written to.
constexpr char const* kReloadReasonFile = "/mnt/critlog/.reload_reason.txt";

// "WEB: System reboot initiated by user <user> from <host>".
std::string reload_reason_text(std::string const& user, std::string const& host);

// Stores the reason and reboots now; the callback gets a null pointer.
bool hubrpc2_query_system_reload(std::string const& user, std::string const& host, mgr_callback const& cb);
// Stores the reason and schedules a reboot at `time` (seconds since the
// epoch); the callback gets a null pointer.
bool hubrpc2_query_system_reload_set_time(long time, std::string const& user, std::string const& host,
                                          mgr_callback const& cb);
// Sets the reload time without a reason (-1 cancels the schedule).
bool hubrpc2_query_system_reload_set_time(long time, mgr_callback const& cb);
// Reads the reload time; the callback gets a pointer to the 64-bit time (-1: none).
bool hubrpc2_query_system_reload_get_time(mgr_callback const& cb);
