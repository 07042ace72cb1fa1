// Profiles and the AP locations that name them.
#include "configuration/ap-location/location-relationships.h"

#include "configuration/ap-location/ap-location.h"

namespace {

// Ties a list of profiles to the AP locations that refer to them, in two forms: a map built at
// once from lists the caller already holds, and a descriptor through which the engine reads and
// re-points the locations itself. Both use the same match and the same projection, so they agree
// on what counts as a reference. The match compares JSON values, so an id held as a text never
// equals one held as a number.
relationship_match names_profile(std::string const& member) {
    return [member](json const& profile, json const& location) {
        return profile.is_object() && location.is_object() && profile.contains("id") && location.contains(member) &&
               profile["id"] == location[member];
    };
}

}  // namespace

// The pointer leads into the profile's own string, so it holds only while that profile exists
// unchanged.
char const* relationship_profile_id(json const& profile) {
    return profile.is_object() && profile.contains("id") && profile["id"].is_string()
               ? profile["id"].get_ref<std::string const&>().c_str()
               : "";
}

json location_relationship_entry(json const& location) {
    return json{{"location", location.value("id", json())}, {"description", location.value("description", json())}};
}

json get_relationships_profiles_locations(json const& profiles, json const& locations, std::string const& member) {
    return get_relationships(profiles, locations, names_profile(member), location_relationship_entry,
                             relationship_profile_id);
}

family_relationship locations_naming(std::string const& member) {
    family_relationship r;
    r.referrers = [](json& out, std::string const& mode) { return get_all_locations(out, mode, true); };
    r.match = names_profile(member);
    r.project = location_relationship_entry;
    // `related` is read under "location", the key location_relationship_entry writes, while the
    // location family expects the same id as args.id.
    r.set_reference = [member](json& args, json const& related, char const*, char const* to) {
        args["id"] = related.value("location", json());
        args[member] = to;
    };
    r.referrer_set_one = engine_method<&locations_family, &family_set_one>;
    r.referrer_get_one = engine_method<&locations_family, &family_get_one>;
    return r;
}
