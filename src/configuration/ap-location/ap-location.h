// AP locations: the reader of every location with its SSID entries, shared
// by the location family and by the object-family deletion, which strips the
// references to a deleted profile from the locations.
#pragma once

#include <string>

#include "core/json.h"
#include "qivconfig_wlc_location.h"

// Reads every AP location of the datastore `mode` ("CA" or "RU"): one query
// for the list, then one per location for its SSID entries. With
// `only_relationships` false each location is in its full form, else in the
// form that carries only its references. True: `out` is the array of the
// locations in the device's order. False: the read failed; `out` holds the
// error object when a reply came (a wrong length gives "invalid header len")
// and is left as it was when none came. A failed SSID read of one location
// is logged and the location is listed with no SSID entries.
bool get_all_locations(json& out, std::string const& mode, bool only_relationships);

// The JSON form of one location record with its SSID entries.
json location2json(QIVconfig_wlc_location_s const& record, bool only_relationships, json const& ssids);
