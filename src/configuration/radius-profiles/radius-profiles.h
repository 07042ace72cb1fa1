// RADIUS-client profiles: the authentication and accounting servers an SSID
// uses, list "wlc|radius-profiles". SSID profiles refer to one by its id in
// their member "radius_profile".
#pragma once

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_radius_profile.h"

// The family as the engine serves it.
family_desc const& radius_profiles_family();
// The SSID profiles that name a profile, as the relationship methods serve them.
family_relationship const& radius_profiles_ssids();

// The JSON object of one profile record (19 members; both secrets in their
// stored form with the input mode "ascii-text encrypted").
json radius_profile2json(QIVconfig_wlc_radius_profile_s const& record);

// {profile id: [{"ssid", "description"} of every SSID profile whose
// "radius_profile" is the profile's id]} for every profile, in order.
json get_relationships_radius_profiles_ssid_profiles(json const& profiles, json const& ssids);
