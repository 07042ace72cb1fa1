// The neighbouring VAPs that the connected APs hear, paged by the service;
// the filter's last-seen range, given in the controller's local time, is
// moved into the service's time.
#pragma once

#include <string>

#include "core/json.h"
#include "qivinfo_wlc_clients.h"

// The eight keys of a neighbour line.
json neighbours2json(QIVinfo_wlc_connected_ap_neighbour_s const& record);

// The UTC offset in seconds of a zone text of nweb::utils::get_time ("GMT+3",
// "GMT-5:30"); "" or "GMT" alone is 0. Hours or minutes that are not numbers
// throw std::invalid_argument.
int timezone_offset_seconds(std::string const& zone);

// The bridge request object of a neighbour list: the paged-list keys, then
// the filter's "last-seen-time" moved back by offset, its "neighbour-type"
// ("all" unless given) and "ap-mac" when args holds one.
json neighbours_bridge_request(json const& args, int offset);

bool rpc_monitoring_ap_neighbours(json const& req, json& resp);
