// The relationship of a profile family with the AP locations that name its
// profiles: a location refers to a profile by the profile's id in one of
// its members ("skyloom_profile", "ap_profile"). The locations are listed
// through the location family's relationships.all and re-pointed through
// its set_one.
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"

// What a relationship map lists of one location: {"location": its id,
// "description": its description}.
json location_relationship_entry(json const& location);
// The key of a profile in a relationship map: its id ("" when not a text).
char const* relationship_profile_id(json const& profile);

// {profile id: [entry of every location whose `member` is the profile's
// id]} for every profile, in order (a profile no location names: []).
json get_relationships_profiles_locations(json const& profiles, json const& locations, std::string const& member);

// The family relationship for locations that name a profile in `member`.
family_relationship locations_naming(std::string const& member);
