// Radio-resource-management (skyloom) profiles, list "wlc|skyloom-profiles":
// scanning, channel assignment, power control, optimization, black list,
// load balancing, reports and roaming aids of the skyloom service. AP
// locations refer to one by its id in their member "skyloom_profile".
#pragma once

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_skyloom_profile.h"

// The family as the engine serves it.
family_desc const& skyloom_profiles_family();
// The locations that name a profile, as the relationship methods serve them.
family_relationship const& skyloom_profiles_locations();

// The JSON object of one profile record (35 members).
json skyloom_profile2json(QIVconfig_wlc_skyloom_profile_s const& record);

// {profile id: [{"location", "description"} of every location whose
// "skyloom_profile" is the profile's id]} for every profile, in order.
json get_relationships_skyloom_profiles_locations(json const& profiles, json const& locations);
