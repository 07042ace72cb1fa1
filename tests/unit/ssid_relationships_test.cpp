// The map of the AP locations whose SSID entries name each SSID profile:
// one element per location however many of its entries name the profile,
// in the locations' order; an entry without a profile names none of them.
#include <gtest/gtest.h>

#include "configuration/ssid-profiles/ssid-profiles.h"

namespace {

TEST(ssid_relationships, each_location_once_in_order) {
    json const locations = {
        {{"id", "l1"},
         {"description", "one"},
         {"ssids", {{{"ssid_profile", "s1"}, {"scheduler", "nights"}}, {{"ssid_profile", "s1"}}}}},
        {{"id", "l2"}, {"description", ""}, {"ssids", {{{"scheduler", "nights"}}, {{"ssid_profile", "s2"}}}}},
        {{"id", "l3"}, {"description", "three"}, {"ssids", {{{"ssid_profile", "s2"}}, "not an entry"}}},
        {{"id", "l4"}, {"ssids", "not a list"}},
        "not a location",
        {{"id", "l6"}, {"description", "six"}, {"ssids", {{{"ssid_profile", "s1"}}}}},
    };
    json const profiles = {{{"id", "s2"}}, {{"id", "s1"}}, {{"id", "s3"}}};
    EXPECT_EQ(
        get_relationships_ssid_profiles_locations(profiles, locations),
        (json{{"s1", {{{"location", "l1"}, {"description", "one"}}, {{"location", "l6"}, {"description", "six"}}}},
              {"s2", {{{"location", "l2"}, {"description", ""}}, {{"location", "l3"}, {"description", "three"}}}},
              {"s3", json::array()}}));
    EXPECT_EQ(get_relationships_ssid_profiles_locations(json::array(), locations), json::object());
}

}  // namespace
