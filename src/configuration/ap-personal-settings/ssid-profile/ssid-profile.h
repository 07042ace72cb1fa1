// The SSID overrides of one access point: for an SSID profile named by its
// id, the access point's own switch, schedule, signal thresholds, roaming
// switches and bands. The inner list "ssid-profiles-override" of an element
// of "wlc|aps" (named by the AP's MAC, args.mac), each override with its
// inner list "bands"; a family under a parent on the family engine.
#pragma once

#include <string>

#include "core/family-engine.h"
#include "core/json.h"
#include "qivconfig_wlc_ap_ssid_override.h"

// The family as the engine serves it.
family_desc const& ssid_override_family();

// The JSON object of one override record, its bands empty (ten members).
json ssid_override2json(QIVconfig_wlc_ap_ssid_profile_override_s const& record);

// Reads the overrides of access point `mac` in datastore `mode`, each with
// its bands (one query for the list, one per override). False: out is the
// error object of the read that failed (a failed bands read fails the whole
// read); a reply of the wrong length gives "invalid header len", no reply
// the engine's no-reply message (status 500 both).
bool get_all_ssids_override(json& out, std::string const& mode, std::string const& mac);
// One band record of an override, as the bands read answers it: its name.
json override_band2json(QIVconfig_wlc_ap_ssid_profile_override_band_s const& record);
// Reads the band names of override `id` of access point `mac` into out, in
// reply order. False: out is the error object (left null when no reply came).
bool get_bands_for_ssid_profile(json& out, std::string const& mode, std::string const& mac, std::string const& id);
