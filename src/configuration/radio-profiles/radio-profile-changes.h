// Changes of a radio profile: the checks of every member, by band, and the
// member table and list commands the engine's set_one sends.
#pragma once

#include <string>
#include <vector>

#include "core/family-engine.h"
#include "core/json.h"

// Appends one validation error for every rule args break to errors, in the
// order of the checks; "5g" and "6g" select their bands' rules, any other
// band text those of 2g. True when errors is empty afterwards.
bool validate_radio_profile_fields(json const& args, json& errors, std::string const& band);

// The members of a set_one of the band's profiles, in command order.
std::vector<family_member> radio_profile_members(std::string const& band);
// After the members: each list present in args (channels, supported and
// basic rates) emptied, then set to its elements, each followed by ",".
void radio_profile_list_commands(std::vector<std::string>& commands, json const& args, attr_params const& path);

bool rpc_radio_profile_set_one(json const& req, json& resp);
