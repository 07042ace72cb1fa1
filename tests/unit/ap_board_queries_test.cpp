// The board-type questions of the AP settings page against the board-type
// library's stand-in: the board-type list read once, what each question asks
// the library (band and DFS codes, the applicable work mode, the two power
// grades), null against empty answers, unknown board types and the argument
// checks.
#include <gtest/gtest.h>

#include <string>

#include "configuration/ap-personal-settings/ap-personal-settings.h"
#include "support/temp_root.h"
#include "wlcbt.h"
#include "wlcbt_board.h"

namespace {

// Puts the arguments under "args", where the handlers look for them.
json request(json args) { return json{{"args", std::move(args)}}; }

// The latest recorded call of one library function, its arguments joined by "|". Comparing this
// text checks their order and codes together.
std::string last(char const* function) { return wlcbt_last_board_query(function); }

class ap_board_queries : public ::testing::Test {
protected:
    void TearDown() override { wlcbt_set_board_type_names(nullptr, 0); }
    testing_support::temp_root root_;
};

// An empty answer is not kept, while the first list with names is. The test expects that no such
// list was kept earlier in the process.
TEST_F(ap_board_queries, board_types_are_read_once_they_are_named) {
    // The count of 0 makes the list empty; the array is there because a null pointer would select
    // the built-in names.
    char const* const none[] = {"x"};
    wlcbt_set_board_type_names(none, 0);  // the library names no board type yet
    json resp;
    ASSERT_TRUE(rpc_ap_personal_settings_get_boards_type(json::object(), resp));
    EXPECT_EQ(resp["data"], json({"none"}));

    wlcbt_set_board_type_names(nullptr, 0);
    // The counter runs on across calls and tests, so only the difference from this value is
    // meaningful.
    int const before = wlcbt_board_query_calls("wlcbt_get_board_type_names");
    json const expected = {"none", "wap-single-2g", "wap-dual", "wap-tri"};
    // The first round asks the library and the other two are answered from the kept list, hence a
    // difference of 1.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(rpc_ap_personal_settings_get_boards_type(json::object(), resp));
        EXPECT_EQ(resp["data"], expected);
    }
    EXPECT_EQ(wlcbt_board_query_calls("wlcbt_get_board_type_names") - before, 1);
}

TEST_F(ap_board_queries, countries_and_work_modes) {
    json resp;
    ASSERT_TRUE(rpc_ap_personal_settings_get_country_codes(request({{"board_type", "wap-tri"}, {"band", "6g"}}), resp));
    EXPECT_EQ(resp["data"], json({"none", "US"}));
    // An unknown band text is band code 0 for the library.
    ASSERT_TRUE(rpc_ap_personal_settings_get_country_codes(request({{"board_type", "wap-tri"}, {"band", "7g"}}), resp));
    EXPECT_EQ(resp["data"], json({"none", "RU", "CN", "US"}));
    // Code 0 is also what "2g" becomes, as the queries of the next test show, so "7g" is answered
    // with that band's countries.
    EXPECT_EQ(last("wlcbt_get_valid_radio_countries"), "wap-tri|0");
    // An unknown board type is no error here: the call succeeds with "none" as the only choice.
    ASSERT_TRUE(rpc_ap_personal_settings_get_country_codes(request({{"board_type", "UNKNOWN"}, {"band", "5g"}}), resp));
    EXPECT_EQ(resp["data"], json({"none"}));

    // Each pair is a mode and whether it is allowed. A band's modes are listed even when the
    // country rules them all out, as for 6g in RU; a band that is not known has no modes to list.
    struct row {
        json args;
        json pairs;
    } const rows[] = {
        {{{"board_type", "wap-tri"}, {"band", "6g"}, {"country_code", "US"}},
         json::parse(R"([["ax",true],["axbe",true]])")},
        {{{"board_type", "wap-tri"}, {"band", "6g"}, {"country_code", "RU"}},
         json::parse(R"([["ax",false],["axbe",false]])")},
        {{{"board_type", "wap-single-2g"}, {"band", "2g"}, {"country_code", "CN"}},
         json::parse(
             R"([["n",true],["bg",true],["bgn",true],["nax",false],["bgnax",false],["ax",false],["bgnaxbe",false]])")},
        {{{"board_type", "wap-dual"}, {"band", "5g"}, {"country_code", "RU"}},
         json::parse(
             R"([["a",true],["an",true],["nac",true],["anac",true],["ax",true],["anacax",true],["anacaxbe",false]])")},
        {{{"board_type", "wap-tri"}, {"band", "7g"}, {"country_code", "US"}}, json::array()},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        ASSERT_TRUE(rpc_ap_personal_settings_get_aps_work_modes(request(r.args), resp));
        EXPECT_EQ(resp["data"], r.pairs);
    }
    // The last row, "7g", asks about no mode, so the latest query is still the one for the final
    // 5g mode of the row before it.
    EXPECT_EQ(last("wlcbt_validate_radio_workmode"), "wap-dual|1|RU|anacaxbe");
}

TEST_F(ap_board_queries, widths_and_channels_are_asked_for_the_applicable_mode) {
    json const base = {{"board_type", "wap-single-2g"}, {"band", "2g"}, {"country_code", "US"}, {"dfs", "forced"}};
    json args = base;
    args["work_mode"] = "ax";  // the board's radio runs n at most
    // The requested "ax" is lowered to "n", and the queries recorded below carry "n".
    EXPECT_EQ(get_applicable_work_mode("wap-single-2g", "2g", "US", "ax"), "n");
    json resp;
    ASSERT_TRUE(rpc_ap_personal_settings_get_bandwidth_by_band(request(args), resp));
    EXPECT_EQ(resp["data"], json({"none", "20", "40L", "40U"}));
    // The closing 2 is the code of "forced"; the request with "off" further down sends 0.
    EXPECT_EQ(last("wlcbt_get_valid_radio_bandwidths"), "wap-single-2g|0|US|n|2");

    args["bandwidth"] = "40L";
    ASSERT_TRUE(rpc_ap_personal_settings_get_channels_by_band(request(args), resp));
    EXPECT_EQ(resp["data"], json({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // The channel query has the same fields, with the bandwidth put in before the DFS code.
    EXPECT_EQ(last("wlcbt_get_valid_radio_channels"), "wap-single-2g|0|US|n|40L|2");
    args["work_mode"] = "bg";  // 20 MHz only: known, but no channel fits
    ASSERT_TRUE(rpc_ap_personal_settings_get_channels_by_band(request(args), resp));
    // The empty array says that the mode applies but no channel fits; a mode that does not apply
    // gives null, as checked at the end of this test.
    EXPECT_EQ(resp["data"], json::array());

    // 5 GHz without DFS: no 160 MHz, no radar channels.
    json five = {{"board_type", "wap-dual"}, {"band", "5g"},     {"country_code", "RU"}, {"dfs", "off"},
                 {"work_mode", "ax"},        {"bandwidth", "20"}};
    ASSERT_TRUE(rpc_ap_personal_settings_get_bandwidth_by_band(request(five), resp));
    EXPECT_EQ(resp["data"], json({"none", "20", "40L", "40U", "80"}));
    ASSERT_TRUE(rpc_ap_personal_settings_get_channels_by_band(request(five), resp));
    EXPECT_EQ(resp["data"], json({36, 40, 44, 48, 149, 153, 157, 161, 165}));
    // This board can run "ax" on 5g, so the mode reaches the library unchanged; the band code is
    // 1.
    EXPECT_EQ(last("wlcbt_get_valid_radio_channels"), "wap-dual|1|RU|ax|20|0");

    // No applicable mode (an unknown board type, a mode of another band, a
    // country the radio may not work in): ["none"] and null, the library not asked.
    for (auto const& [key, value] : std::vector<std::pair<char const*, char const*>>{
             {"board_type", "UNKNOWN"}, {"work_mode", "anac"}, {"country_code", "DE"}}) {
        SCOPED_TRACE(key);
        json a = base;
        a["work_mode"] = "bgn";
        a["bandwidth"] = "20";
        // Written last, so that in the "work_mode" round "anac" replaces the "bgn" set above. Each
        // round thus spoils a single argument.
        a[key] = value;
        // Both counts are taken before the calls, to show that the refusal is decided without a
        // widths or channels query.
        int const widths = wlcbt_board_query_calls("wlcbt_get_valid_radio_bandwidths");
        int const channels = wlcbt_board_query_calls("wlcbt_get_valid_radio_channels");
        ASSERT_TRUE(rpc_ap_personal_settings_get_bandwidth_by_band(request(a), resp));
        EXPECT_EQ(resp["data"], json({"none"}));
        ASSERT_TRUE(rpc_ap_personal_settings_get_channels_by_band(request(a), resp));
        // The key is checked first because operator[] on a json object that is not const inserts a
        // null for a missing key, which would pass as the expected answer.
        EXPECT_TRUE(resp.contains("data") && resp["data"].is_null()) << resp.dump();
        EXPECT_EQ(wlcbt_board_query_calls("wlcbt_get_valid_radio_bandwidths"), widths);
        EXPECT_EQ(wlcbt_board_query_calls("wlcbt_get_valid_radio_channels"), channels);
    }
}

TEST_F(ap_board_queries, transmit_power_range) {
    json resp;
    int const before = wlcbt_board_query_calls("wlcbt_get_radio_tx_power_by_gradation");
    ASSERT_TRUE(rpc_ap_personal_settings_get_aps_tx_power(
        request({{"board_type", "wap-single-2g"}, {"band", "2g"}, {"country_code", "RU"}}), resp));
    EXPECT_EQ(resp["data"], (json{{"from", -4}, {"to", 16}}));
    // Each end of the range costs one query, and the text checked next is that of the second.
    EXPECT_EQ(wlcbt_board_query_calls("wlcbt_get_radio_tx_power_by_gradation") - before, 2);
    EXPECT_EQ(last("wlcbt_get_radio_tx_power_by_gradation"), "wap-single-2g|wlan0|0|1|4");
    ASSERT_TRUE(rpc_ap_personal_settings_get_aps_tx_power(
        request({{"board_type", "wap-tri"}, {"band", "6g"}, {"country_code", "US"}}), resp));
    EXPECT_EQ(resp["data"], (json{{"from", -1}, {"to", 19}}));

    // A board type the library does not describe is not asked about further.
    int const asked = wlcbt_board_query_calls("wlcbt_get_radio_tx_power_by_gradation");
    // resp still holds the range of the previous reply, so it is emptied before the call that must
    // fail.
    resp = json::object();
    // "none" heads the list of board types as a choice, but it is not a type the library
    // describes.
    EXPECT_FALSE(rpc_ap_personal_settings_get_aps_tx_power(
        request({{"board_type", "none"}, {"band", "2g"}, {"country_code", "RU"}}), resp));
    EXPECT_EQ(resp["error"], (json{{"message", "unknown board type"}, {"status", 400}}));
    EXPECT_EQ(wlcbt_board_query_calls("wlcbt_get_radio_tx_power_by_gradation"), asked);
}

// The order of the checks shows when several fields are absent: with only work_mode given, band,
// board_type, country_code and dfs are all missing, and args.band is the one reported. A field
// that is present with the wrong type gets a message about the type instead.
TEST_F(ap_board_queries, argument_checks_name_the_first_missing_path) {
    using handler = bool (*)(json const&, json&);
    struct row {
        handler h;
        json args;
        std::string message;
    } const rows[] = {
        {rpc_ap_personal_settings_get_bandwidth_by_band,
         {{"work_mode", "n"}, {"country_code", "RU"}, {"band", "2g"}, {"board_type", "wap-dual"}},
         "undefined field `args.dfs`"},
        {rpc_ap_personal_settings_get_channels_by_band,
         {{"work_mode", "n"}, {"country_code", "RU"}, {"band", "2g"}, {"board_type", "wap-dual"}, {"dfs", "auto"}},
         "undefined field `args.bandwidth`"},
        {rpc_ap_personal_settings_get_bandwidth_by_band, {{"work_mode", "n"}}, "undefined field `args.band`"},
        {rpc_ap_personal_settings_get_aps_tx_power, {{"country_code", "RU"}}, "undefined field `args.band`"},
        {rpc_ap_personal_settings_get_country_codes, {{"band", "2g"}}, "undefined field `args.board_type`"},
        {rpc_ap_personal_settings_get_aps_work_modes,
         {{"band", "2g"}, {"board_type", "wap-dual"}, {"country_code", 1}},
         "Type string expected, actual type: number"},
    };
    // The arguments are checked before the board is looked up, so this count must not move during
    // the loop.
    int const asked = wlcbt_board_query_calls("wlcbt_get_board_desc");
    for (auto const& r : rows) {
        SCOPED_TRACE(r.message);
        json resp = json::object();
        EXPECT_FALSE(r.h(request(r.args), resp));
        EXPECT_EQ(resp["error"], (json{{"message", r.message}, {"status", 400}}));
    }
    EXPECT_EQ(wlcbt_board_query_calls("wlcbt_get_board_desc"), asked);
}

}  // namespace
