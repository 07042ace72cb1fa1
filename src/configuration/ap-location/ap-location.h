// AP locations, list "wlc|locations", on the family engine: each location
// with its SSID entries (inner list "ssids") and its WIDS settings. The
// reader is shared by the location family, by the clean-up after a
// profile's deletion, which strips the references to it from the locations
// (location-cleanup.cpp), and (get_all_locations in the relationships
// form) by every family whose profiles a location refers to.
#pragma once

#include <string>
#include <vector>

#include "core/family-engine.h"
#include "core/json.h"
#include "core/object-family.h"
#include "qivconfig_wlc_location.h"

// The follow-up of a profile's deletion that removes every reference to it
// from the AP locations of the user's datastore; `member` is the location
// member that names a profile of the list ("ap_profile", "ssids", ...). A
// single reference returns to its default, an SSID list is rewritten
// without the profile's entries in one transaction (the other entries keep
// their schedules). Each removal is audited; failures are logged and
// reported to no one.
deletion_follow_up remove_from_locations(std::string member);

// The family as the engine serves it. A request whose args hold
// `only_relationships` (whatever its value) gets the relationships form.
family_desc const& locations_family();

// Reads every AP location of the datastore `mode` ("CA" or "RU"): one query
// for the list, then one per location for its SSID entries. With
// `only_relationships` false each location is in its full form, else in the
// form that carries only its references. True: `out` is the array of the
// locations in the device's order. False: the read failed and `out` is its
// error object (status 500): a wrong length gives "invalid header len", no
// reply the engine's no-reply message. A location whose SSID entries cannot
// be read fails the whole read (it is logged with the location's name).
bool get_all_locations(json& out, std::string const& mode, bool only_relationships);

// The JSON form of one location record with its SSID entries: the full form
// (11 members), or the relationships form (9: no tunnel mode, no time zone,
// of the WIDS settings only the profile).
json location2json(QIVconfig_wlc_location_s const& record, bool only_relationships, json const& ssids);

// The commands that replace the SSID entries of `location` with `entries`
// (no datastore: for a transaction): the list emptied, then each entry
// created again in order; an entry with a schedule is created with it and
// then once more without (the device keeps the schedule). An entry without
// a text `ssid_profile` is left out; a `scheduler` that is "" or not a text
// names no schedule.
void location_ssids_commands(std::string const& location, json const& entries, std::vector<std::string>& commands);

// The checks of the WIDS settings args.wids of a location or an access
// point, in the order they are reported: the switch, the object groups, the
// shared key (only a key that is a text, not empty, given with its input
// mode; an empty key returns to the default unchecked), the profile. Every
// member given as an array or an object is refused ("must be a text").
void check_wids_settings(json& errors, json const& args);

// The relationships.edit methods re-point a location through the family's
// set_one (family_set_one on locations_family: the location's settings, SSID
// entries, replaced as a whole, whose schedules must exist, and WIDS
// settings in one transaction, answered as get_one; req's scalars become
// text), with {"args": {"id", "user", <the member that names the profile>}};
// its get_one reads the location for the audit.
// relationships.all answers {"data": [every location in the relationships
// form]} and sets args.only_relationships in the request it is given.
bool rpc_wlc_configuration_ap_locations_relationship_all(json const& req, json& resp);
// One location (args.id) in the relationships form.
bool rpc_wlc_configuration_ap_locations_relationship_by_id(json const& req, json& resp);

// Lookups over a list of locations. A member that is missing or not a
// string is skipped.
// For each profile, in order: the id of the first location whose member
// `location_member` equals the profile's member `profile_key`; a profile no
// location names gives nothing.
json get_relationships_profile_locations_all(json const& locations, json const& profiles,
                                             std::string const& profile_key, std::string const& location_member);
// {profile: [profile, once per location whose member `member` equals it]}.
json get_relationships_profile_locations(json const& locations, std::string const& member, std::string const& profile);
