// The relationship of a profile family with the SSID profiles that name its
// profiles: an SSID profile refers to a profile by the profile's id in one
// of its members ("radius_profile", "portal_profile"). The SSID profiles
// are listed through the SSID family's get_all and re-pointed through its
// set_one.
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"

// What a relationship map lists of one SSID profile: {"ssid": its id,
// "description": its description}.
json ssid_relationship_entry(json const& ssid);

// {profile id: [entry of every SSID profile whose `member` is the profile's
// id]} for every profile, in order (a profile no SSID profile names: []).
json get_relationships_profiles_ssids(json const& profiles, json const& ssids, std::string const& member);

// The family relationship for SSID profiles that name a profile in
// `member`; relationships.edit sends each referrer {"id", member: to}
// through the SSID set_one, so "to" "" detaches it.
family_relationship ssids_naming(std::string const& member);
