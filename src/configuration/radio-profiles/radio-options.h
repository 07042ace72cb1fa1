// The radio options a board allows, for the radio-profile editor: countries,
// work modes, channels and channel widths of a band, from the board-type
// library.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"

// The board-type library's band number: "5g" 1, "6g" 2, any other text 0.
int radio_band_code(std::string const& band);
// The library's DFS number: "auto" 1, "forced" 2, any other text 0.
int radio_dfs_code(std::string const& dfs);
// The channel widths offered on a band, in the order they are tested; none
// for an unknown band.
std::vector<std::string> const& radio_width_candidates(std::string const& band);

bool rpc_radio_profile_get_country_codes(json const& req, json& resp);
bool rpc_radio_profile_get_workmodes_by_band(json const& req, json& resp);
bool rpc_radio_profile_get_channels_by_band(json const& req, json& resp);
bool rpc_radio_profile_get_bandwidth_by_band(json const& req, json& resp);
