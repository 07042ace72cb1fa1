// Radio profiles of the 2.4, 5 and 6 GHz bands, one list per band under
// "wlc", served as one family: a profile is named by its id alone and every
// profile object carries its "band". The bands are always taken in the
// order 2g, 5g, 6g.
#pragma once

#include <string>
#include <vector>

#include "core/json.h"
#include "qivconfig_wlc_radio_profile.h"

struct family_group;

// "2g" -> "radio-2g-profiles", "5g", "6g" likewise; any other text "".
std::string radio_profile_list_name(std::string const& band);
// The words of text: maximal runs of characters that are not white space.
std::vector<std::string> split_words(std::string const& text);
json radio_2g_profile2json(QIVconfig_wlc_radio_2g_profile_s const& record);
json radio_5g_profile2json(QIVconfig_wlc_radio_5g_profile_s const& record);
json radio_6g_profile2json(QIVconfig_wlc_radio_6g_profile_s const& record);

// {id: [{"location", "description"} for every location naming the profile
// in its member radio_<band>_profile]} for every profile.
json get_relationships_radio_profiles_locations(json const& profiles, json const& locations);

// The three bands' lists as the engine serves them.
family_group const& radio_profiles();

