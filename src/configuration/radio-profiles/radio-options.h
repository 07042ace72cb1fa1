// The radio options a board allows, for the radio-profile editor: countries,
// work modes, channels and channel widths of a band, from the board-type
// library.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"

// The band and DFS codes of the library are radio_band_code and
// radio_dfs_code (ap-personal-settings.h).
// The channel widths offered on a band, in the order they are tested; none
// for an unknown band.
std::vector<std::string> const& radio_width_candidates(std::string const& band);

bool rpc_radio_profile_get_country_codes(json const& req, json& resp);
bool rpc_radio_profile_get_workmodes_by_band(json const& req, json& resp);
bool rpc_radio_profile_get_channels_by_band(json const& req, json& resp);
bool rpc_radio_profile_get_bandwidth_by_band(json const& req, json& resp);
