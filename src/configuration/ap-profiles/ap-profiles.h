// AP profiles: the settings an access point takes from the profile of its
// location (the location's member "ap_profile"), list "wlc|approfiles".
#pragma once

#include <string>
#include <vector>

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_approfile.h"

// The family as the engine serves it.
family_desc const& ap_profiles_family();
// The locations that name a profile, as the relationship methods serve them.
family_relationship const& ap_profiles_locations();

// The JSON object of one profile record: id and the sections
// common_settings, syslog, traces, services, captive_portal and
// wlc_connections. The three secrets are shown in their stored form with the
// input mode "ascii-text encrypted".
json approfile2json(QIVconfig_wlc_approfile_s const& record);

// {profile id: [{"location", "description"} of every location whose
// "ap_profile" is the profile's id]} for every profile, in order.
json get_relationships_ap_profiles_locations(json const& profiles, json const& locations);

// One daemon whose traces a profile holds: the prefix of its keys in the
// section "traces" and whether it has a log level. In record order.
struct ap_trace_daemon {
    std::string prefix;
    bool has_level;
};
std::vector<ap_trace_daemon> const& ap_trace_daemons();
