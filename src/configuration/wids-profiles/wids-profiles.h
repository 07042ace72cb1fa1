// WIDS (wireless intrusion detection and prevention) profiles, list
// "wlc|wids-profiles": the prevention mode, the scanning of the access
// points, and the detection of brute-force attacks and of floods. AP
// locations, the per-AP settings and the controller's common settings name
// one by its id in "wids_profile" of their member "wids".
#pragma once

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_wids_profile.h"

// The family as the engine serves it.
family_desc const& wids_profiles_family();
// The locations that name a profile, as the relationship methods serve them.
family_relationship const& wids_profiles_locations();
// The per-AP settings that name a profile, as the relationship methods serve them.
family_relationship const& wids_profiles_aps();

// The member table of the WIDS settings that a location, an access point or
// the controller holds in its "wids" object, in command order: the black
// and white object groups, the profile named, the switch `on_off` and the
// shared key `key`. `member` places a plain member where the settings live.
using wids_member_maker = std::function<family_member(std::string name, member_check check)>;
std::vector<family_member> wids_settings_members(wids_member_maker const& member, family_member on_off,
                                                 family_member key);

// The JSON object of one profile record: "id", "description" and the
// sub-objects "wips" (2 members), "scan" (5), "bruteforce_detection" (5)
// and "dos_detection" (16).
json wids_profile2json(QIVconfig_wlc_wids_profile_s const& record);

// {profile id: [{"location", "description"} of every location whose
// "wids"."wids_profile" is the profile's id]} for every profile, in order.
json get_relationships_wids_profiles_locations(json const& profiles, json const& locations);
// The same over per-AP settings: [{"ap_personal_settings": the AP's MAC,
// "description"}].
json get_relationships_wids_profiles_ap_personal_settings(json const& profiles, json const& aps);
