// Profiles and the SSID profiles that name them.
#include "configuration/ssid-profiles/ssid-relationships.h"

#include "configuration/ap-location/location-relationships.h"
#include "configuration/ssid-profiles/ssid-profiles.h"

namespace {

// The matcher captures `member` by value because it is stored and runs after this call has
// returned. Both keys are tested before they are read, since operator[] on a const object must not
// be given a missing key. With member "radius_profile", {"id": "r1"} matches {"radius_profile":
// "r1"}.
relationship_match names_profile(std::string const& member) {
    return [member](json const& profile, json const& ssid) {
        return profile.is_object() && ssid.is_object() && profile.contains("id") && ssid.contains(member) &&
               profile["id"] == ssid[member];
    };
}

}  // namespace

json ssid_relationship_entry(json const& ssid) {
    return json{{"ssid", ssid.value("id", json())}, {"description", ssid.value("description", json())}};
}

json get_relationships_profiles_ssids(json const& profiles, json const& ssids, std::string const& member) {
    return get_relationships(profiles, ssids, names_profile(member), ssid_relationship_entry, relationship_profile_id);
}

family_relationship ssids_naming(std::string const& member) {
    family_relationship r;
    r.referrers = read_ssid_profiles;
    r.match = names_profile(member);
    r.project = ssid_relationship_entry;
    // `related` is an entry in the shape ssid_relationship_entry builds, so the SSID's id is read
    // from "ssid", not "id". The old profile id is passed in but not used.
    r.set_reference = [member](json& args, json const& related, char const*, char const* to) {
        args["id"] = related.value("ssid", json());
        args[member] = to;
    };
    r.referrer_set_one = engine_method<&ssid_profiles_family, &family_set_one>;
    r.referrer_get_one = engine_method<&ssid_profiles_family, &family_get_one>;
    return r;
}
