// What the device is and how it is doing: firmware images, uptime, the device
// description (identity, version, host name, temperatures, memory), the board
// type, the available RAM and the CPU load history.
#pragma once

#include "core/json.h"

// Seconds since boot.
long get_uptime();
// {"board_type": ...}, or null when the factory settings cannot be loaded.
json get_short_device_info();
// {"availible_ram": MiB with its fraction}, or {} when the read fails.
json get_availible_ram();
// The device description; always an object.
json get_device_info();
// {"total", "used" %, "free" %} of a storage; a total of zero (or less)
// reports 0 used and 0 free.
json get_usage_info(float total, float free);

bool rpc_system_info(json const& req, json& resp);
bool rpc_system_board_type(json const& req, json& resp);
bool rpc_availible_ram(json const& req, json& resp);
bool rpc_system_uptime(json const& req, json& resp);
bool rpc_system_cpu_loading_get(json const& req, json& resp);
