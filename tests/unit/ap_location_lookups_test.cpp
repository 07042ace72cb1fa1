// The lookups over a list of AP locations that name the locations using a
// profile: the profiles in order, members that are missing or not strings
// skipped.
#include <gtest/gtest.h>

#include "configuration/ap-location/ap-location.h"

namespace {

json const kLocations = {
    {{"id", "l1"}, {"skyloom_profile", "a"}},
    {{"id", "l2"}, {"skyloom_profile", "b"}},
    {{"id", "l3"}, {"skyloom_profile", "a"}},
    {{"id", "l4"}},                          // no reference
    {{"id", 5}, {"skyloom_profile", "c"}},   // an id that is not a string
    {{"id", "l6"}, {"skyloom_profile", 7}},  // a reference that is not a string
    "not an object",
    {{"id", "l8"}, {"skyloom_profile", "c"}},
};

TEST(ap_location_lookups, first_location_naming_each_profile) {
    struct row {
        char const* name;
        json profiles;
        json expected;
    } const rows[] = {
        {"in the profiles' order, first location only", {{{"id", "b"}}, {{"id", "a"}}}, {"l2", "l1"}},
        {"a profile no location names", {{{"id", "z"}}, {{"id", "b"}}}, {"l2"}},
        {"past a location whose id is not a string", {{{"id", "c"}}}, {"l8"}},
        {"profiles without a string key", {{{"name", "a"}}, {{"id", 1}}, "a"}, json::array()},
        {"no profiles", json::array(), json::array()},
    };
    for (auto const& r : rows)
        EXPECT_EQ(get_relationships_profile_locations_all(kLocations, r.profiles, "id", "skyloom_profile"), r.expected)
            << r.name;
    EXPECT_EQ(
        get_relationships_profile_locations_all(json::object(), json::array({{{"id", "a"}}}), "id", "skyloom_profile"),
        json::array());
}

TEST(ap_location_lookups, profile_named_once_per_location_using_it) {
    struct row {
        char const* profile;
        json expected;
    } const rows[] = {
        {"a", {{"a", {"a", "a"}}}},
        {"c", {{"c", {"c", "c"}}}},
        {"z", {{"z", json::array()}}},
        {"7", {{"7", json::array()}}},
    };
    for (auto const& r : rows)
        EXPECT_EQ(get_relationships_profile_locations(kLocations, "skyloom_profile", r.profile), r.expected)
            << r.profile;
}

}  // namespace
