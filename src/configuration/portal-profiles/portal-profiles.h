// Captive-portal profiles: the portal an SSID puts in front of its clients,
// list "wlc|portal-profiles". SSID profiles refer to one by its id in their
// member "portal_profile".
#pragma once

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_portal_profile.h"

// The family as the engine serves it.
family_desc const& portal_profiles_family();
// The SSID profiles that name a profile, as the relationship methods serve them.
family_relationship const& portal_profiles_ssids();

// The JSON object of one profile record (11 members).
json portal_profile2json(QIVconfig_wlc_portal_profile_s const& record);

// {profile id: [{"ssid", "description"} of every SSID profile whose
// "portal_profile" is the profile's id]} for every profile, in order.
json get_relationships_portal_profiles_ssid_profiles(json const& profiles, json const& ssids);
