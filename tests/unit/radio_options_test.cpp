// The radio options of a band: the codes handed to the board-type library,
// the width candidates per band, null against empty results and the
// argument checks.
#include <gtest/gtest.h>

#include <string>

#include "configuration/ap-personal-settings/ap-personal-settings.h"
#include "configuration/radio-profiles/radio-options.h"
#include "wlcbt.h"

namespace {

// The handlers read their arguments from the "args" member, so each test wraps them here.
json request(json args) { return json{{"args", std::move(args)}}; }

TEST(radio_options, CodesOfBandAndDfsTexts) {
    struct row {
        std::string text;
        int band, dfs;
    };
    // Each text goes through both functions. Anything unknown gives 0, and case matters: "5g" is
    // band 1 but "5G" is 0, and "auto" is dfs 1 but "Auto" is 0.
    for (auto const& r : {row{"2g", 0, 0}, row{"5g", 1, 0}, row{"6g", 2, 0}, row{"7g", 0, 0}, row{"5G", 0, 0},
                          row{"auto", 0, 1}, row{"forced", 0, 2}, row{"", 0, 0}, row{"Auto", 0, 0}}) {
        EXPECT_EQ(radio_band_code(r.text), r.band) << r.text;
        EXPECT_EQ(radio_dfs_code(r.text), r.dfs) << r.text;
    }
}

TEST(radio_options, UnknownBandAsksForTheFirstBand) {
    json a, b;
    ASSERT_TRUE(rpc_radio_profile_get_country_codes(request({{"band", "2g"}}), a));
    ASSERT_TRUE(rpc_radio_profile_get_country_codes(request({{"band", "7g"}}), b));
    // Starting from -1 shows that the 0 really came from the library. It records the codes of the
    // last call, so this has to be read after the "7g" request and before the next one.
    int band = -1;
    wlcbt_last_radio_option_codes(&band, nullptr);
    EXPECT_EQ(band, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a["data"], json({"RU", "US", "DE"}));

    json modes;
    ASSERT_TRUE(rpc_radio_profile_get_workmodes_by_band(request({{"band", "6g"}, {"country_code", "US"}}), modes));
    EXPECT_EQ(modes["data"], json({"ax"}));
    // A country the library does not know: no list, an empty answer.
    ASSERT_TRUE(rpc_radio_profile_get_workmodes_by_band(request({{"band", "6g"}, {"country_code", "RU"}}), modes));
    EXPECT_EQ(modes["data"], json::array());
}

TEST(radio_options, WidthsPerBand) {
    auto widths = [](std::string const& band, std::string const& country, int& calls) {
        json resp;
        // The counter keeps running from one call to the next, so the calls made by this request
        // are the difference between the two readings.
        int before = wlcbt_radio_option_calls();
        EXPECT_TRUE(rpc_radio_profile_get_bandwidth_by_band(
            request({{"band", band}, {"country_code", country}, {"dfs", "auto"}, {"work_mode", "ax"}}), resp));
        calls = wlcbt_radio_option_calls() - before;
        return resp["data"];
    };
    int calls = 0;
    // An unknown band has no candidate widths, so the answer is empty and the library is not asked
    // at all. The country codes differ: there "7g" is handled as the first band.
    EXPECT_EQ(widths("7g", "US", calls), json::array());
    EXPECT_EQ(calls, 0);
    json six = widths("6g", "US", calls);
    ASSERT_EQ(six.size(), 7u);
    EXPECT_EQ(six[5], json({"320L", true}));
    EXPECT_EQ(six[6], json({"320U", true}));
    // A width the country does not allow stays in the list with false, as "160" does here. The 2g
    // list is shorter because its candidates end at 40.
    EXPECT_EQ(widths("5g", "RU", calls),
              json::parse(R"([["20",true],["40L",true],["40U",true],["80",true],["160",false]])"));
    EXPECT_EQ(widths("2g", "RU", calls), json::parse(R"([["20",true],["40L",true],["40U",true]])"));
    // The last request sent dfs "auto", whose code is 1.
    int dfs = -1;
    wlcbt_last_radio_option_codes(nullptr, &dfs);
    EXPECT_EQ(dfs, 1);
}

TEST(radio_options, ChannelsNullAgainstEmpty) {
    struct row {
        json args;
        json data;
        int dfs;
    };
    // The caller can tell an unknown country (null) from a known one without a fitting channel (an
    // empty array). The last column is the dfs code the library must have received; "off" is not a
    // known text, so it gives 0 like the empty one.
    row const rows[] = {
        // No such country: no array at all.
        {{{"band", "5g"}, {"bandwidth", "20"}, {"country_code", "XX"}, {"dfs", ""}, {"work_mode", "ac"}}, nullptr, 0},
        // Known, but no channel fits the width: an empty array.
        {{{"band", "5g"}, {"bandwidth", "160"}, {"country_code", "RU"}, {"dfs", "forced"}, {"work_mode", "ac"}},
         json::array(),
         2},
        {{{"band", "5g"}, {"bandwidth", "20"}, {"country_code", "US"}, {"dfs", "off"}, {"work_mode", "ac"}},
         {36, 40, 44, 48, 149, 153, 157, 161, 165},
         0},
    };
    for (auto const& r : rows) {
        json resp;
        ASSERT_TRUE(rpc_radio_profile_get_channels_by_band(request(r.args), resp)) << r.args;
        // This must come before the read below: operator[] on a json object that is not const adds
        // a missing member as null, and the null row would then pass without any "data".
        ASSERT_TRUE(resp.contains("data"));
        EXPECT_EQ(resp["data"], r.data) << r.args;
        int dfs = -1;
        wlcbt_last_radio_option_codes(nullptr, &dfs);
        EXPECT_EQ(dfs, r.dfs) << r.args;
    }
}

TEST(radio_options, ArgumentsCheckedInSortedOrder) {
    struct row {
        json args;
        std::string message;  // a part of the error's text
    };
    // With no arguments at all the error is about "band", and once the band is there it is about
    // "country_code". A band of the wrong type is reported although the country is present.
    for (auto const& r : {row{json::object(), "args.band"}, row{{{"band", "2g"}}, "args.country_code"},
                          row{{{"band", 5}, {"country_code", "RU"}}, "Type string expected"}}) {
        json resp;
        EXPECT_FALSE(rpc_radio_profile_get_workmodes_by_band(request(r.args), resp));
        EXPECT_EQ(resp["error"]["status"], 400);
        EXPECT_NE(resp["error"].dump().find(r.message), std::string::npos) << resp;
        // A refused request must leave no "data" member, not even an empty one, since null and
        // empty answers have meanings of their own.
        EXPECT_FALSE(resp.contains("data"));
    }
}

}  // namespace
