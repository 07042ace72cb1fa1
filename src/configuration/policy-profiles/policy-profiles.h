// AP traffic-policy profiles: how an access point treats an SSID's traffic
// in nine directions, list "wlc|policy-profiles-ap". SSID profiles refer to
// up to three, one per band, in their members "policy_profile_ap_2g",
// "policy_profile_ap_5g" and "policy_profile_ap_6g".
#pragma once

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_policy_profile.h"

// The family as the engine serves it.
family_desc const& policy_profiles_family();
// The SSID profiles that name a profile, as the relationship methods serve them.
family_relationship const& policy_profiles_ssids();

// The JSON object of one profile record (29 members: for each direction its
// mode, whether it is on, and its rate as text, "" when the mode is "off").
json policy_profile2json(QIVconfig_wlc_policy_profile_ap_s const& record);

// {profile id: [{"ssid", "description", "band"} of every SSID profile that
// names the profile for a band]} for every profile, in order; an SSID
// profile naming it for several bands is listed once, with the first of
// "2g", "5g", "6g".
json get_relationships_policy_profiles_ssid_profiles(json const& profiles, json const& ssids);
