// SSID profiles: the wireless networks the access points broadcast, list
// "wlc|ssids", each with its inner list "bands". AP locations refer to a
// profile by its id in their SSID entries; the RADIUS-client, portal and
// policy families list the profiles that refer to their objects through
// get_all.
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_ssid.h"

// The family as the engine serves it.
family_desc const& ssid_profiles_family();

// The JSON object of one profile record with its bands (38 members; the
// WPA key in its stored form with the input mode "ascii-text encrypted").
json ssid_profile2json(QIVconfig_wlc_ssid_s const& record, json bands);

// Reads the band names of profile `id` in datastore `mode` into out. False:
// out is the error object (left null when no reply came).
bool get_bands_for_ssid_profile(json& out, std::string const& mode, std::string const& id);
