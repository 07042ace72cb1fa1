// SSID profiles: the wireless networks the access points broadcast, list
// "wlc|ssids", each with its inner list "bands". AP locations refer to a
// profile by its id in their SSID entries; the RADIUS-client, portal and
// policy families list the profiles that refer to their objects through
// read_ssid_profiles.
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_object_group.h"
#include "qivconfig_wlc_ssid.h"

// The family as the engine serves it.
family_desc const& ssid_profiles_family();
// The locations that name a profile, as the relationship methods serve them.
family_relationship const& ssid_profiles_locations();

// The profiles of datastore `mode`, each with its bands, as get_all reads
// them. False: out is the error object of the read.
bool read_ssid_profiles(json& out, std::string const& mode);

// The JSON object of one profile record with its bands (38 members; the
// WPA key in its stored form with the input mode "ascii-text encrypted").
json ssid_profile2json(QIVconfig_wlc_ssid_s const& record, json bands);

// One band record of a profile, as the bands read answers it: its name.
json ssid_band2json(QIVconfig_wlc_ssid_band_s const& record);

// Reads the band names of profile `id` in datastore `mode` into out. False:
// out is the error object (left null when no reply came).
bool get_bands_for_ssid_profile(json& out, std::string const& mode, std::string const& id);

// The value type of the WPA key for its input mode: "TYPE_KEY_WPA" for
// "ascii-text none", "TYPE_KEY_WPA_SECRET" for any other text.
std::string key_wpa_type_for_mode(std::string const& mode);

// {profile id: [{"location", "description"} of every location with an SSID
// entry naming the profile, once per location]} for every profile, in order.
json get_relationships_ssid_profiles_locations(json const& profiles, json const& locations);

// One MAC object group record as get_all_object_group_mac answers it.
json object_group_mac2json(QIVconfig_object_group_mac_s const& record);

// Reads the MAC object groups of datastore `mode` into out, each as
// {"name", "description"}. False: out is the error object (left as it was
// when no reply came).
bool get_all_object_group_mac(json& out, std::string const& mode);

