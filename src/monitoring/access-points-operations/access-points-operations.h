// Operations on access points: the service's update and reboot, sent once per
// access point with every answer judged, and the move of access points to
// another location, one transaction of location changes in the candidate
// configuration after the missing per-AP settings have been created.
#pragma once

#include <string>

#include "core/json.h"

// The command texts, one per access point.
std::string update_access_point_command(json const& element);
std::string reboot_access_point_command(std::string const& mac);
std::string access_point_location_command(std::string const& mac, std::string const& location);

bool rpc_update_access_points(json const& req, json& resp);
bool rpc_reboot_access_points(json const& req, json& resp);
bool rpc_change_access_points_location(json const& req, json& resp);
