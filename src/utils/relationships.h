// Relationships between configuration objects: which objects refer to each
// profile, and moving all referrers of one profile to another. The families
// supply what refers to what as callables; nothing here knows a family.
#pragma once

#include <functional>
#include <string>

#include "core/json.h"

// The other object refers to the profile.
using relationship_match = std::function<bool(json const& profile, json const& other)>;
// What the map lists for a referring object.
using relationship_project = std::function<json(json const& other)>;
// The member name of a profile in the map.
using relationship_key = std::function<char const*(json const& profile)>;
// Writes into a request's arguments what the related-objects handler needs to find one profile.
using relationship_set_id = std::function<void(json& args, std::string const& id)>;
// A handler run as a plain call within the current request.
using relationship_handler = std::function<bool(json const& req, json& resp)>;
// Fills the arguments of a set_one request that makes `related` refer to `to`.
using relationship_build_set = std::function<void(json& args, json const& related, char const* from, char const* to)>;

// {key(p): [project(o) for every o that match(p, o)]} for every profile p, in order
// (a later profile with the same key replaces an earlier one).
json get_relationships(json const& profiles, json const& others, relationship_match const& match,
                       relationship_project const& project, relationship_key const& key);

// The change list must be an array of {"from": string, "to": string}; every
// fault is appended as a framework error. True when errors is empty afterwards.
bool validate_relationships_changes_obj(json const& relationships, json& errors);

// Runs every change: the referrers of "from" (from get_related's map) are each
// changed to "to" by their own set_one. Failures are collected into errors
// (replaced by a new array first); the other changes and objects go on.
// True when nothing failed.
bool change_relationship_for_profile(json const& user, json const& changes, relationship_set_id const& set_id,
                                     relationship_handler const& get_related, relationship_build_set const& build_set,
                                     relationship_handler const& set_one, json& errors);
