// The RRM service's reads against the simulated device: the roaming reader's
// nested per-band queries are answered from the outer read of the same
// connection, sessions are ended one MAC at a time, and the AP view comes
// from the scenario's RRM data.
#include <gtest/gtest.h>

#include <string>

#include "support/plugin_device.h"

namespace {

using json = nlohmann::json;

// Both APs have VAPs in Office, but the Office statistics list radios of kAp1 only, so a filter by
// AP and a filter by location give different answers.
std::string const kAp1 = "00:11:22:33:44:55";
std::string const kAp2 = "00:11:22:33:44:66";

// Only 5g VAPs get 80211r, so records of different bands differ in a flag as well as in their MAC.
json vap(std::string const& location, std::string const& band, std::string const& ap, std::string const& mac,
         std::string const& ssid) {
    return json{{"location", location},   {"band", band},    {"ap-mac", ap},   {"vap-mac", mac}, {"80211k", true},
                {"80211r", band == "5g"}, {"80211v", false}, {"fbt-links", 2}, {"ssid", ssid}};
}

// Every radio reports channels 1, 6 and 11 whatever its band, which is why the expected record of
// a 5 GHz radio on channel 36 still lists "1,6,11". The two lock values differ, so swapping them
// in the mapping would show.
json radio(std::string const& ap, std::string const& mac, int channel) {
    return json{{"ap-mac", ap},       {"radio-mac", mac},      {"up", true},  {"locked-tpc", 0},
                {"locked-dca", 1},    {"channel", channel},    {"power", 17}, {"bandwidth", 20},
                {"assoc-clients", 4}, {"channels", {1, 6, 11}}};
}

json session(std::string const& ap, int id, std::string const& location) {
    return json{{"ap-mac", ap},
                {"ip", "10.0.0." + std::to_string(id)},
                {"board-type", "wap-dual"},
                {"session-id", id},
                {"location", location}};
}

class skyloom_e2e : public testing_support::plugin_device {
protected:
    // The page name turns up in the log line that the session test looks for.
    skyloom_e2e() { breadcrumbs = "rrm"; }
    void SetUp() override {
        plugin_device::SetUp();
        // Lab has a 2g entry marked not valid and no 6g entry, so only its 5g band yields data.
        // Office has all three bands, and its 6g band has no VAP in the list below.
        json statistics = {
            {{"location", "Office"}, {"band", "2g"}, {"radios", {radio(kAp1, "00:11:22:33:45:01", 6)}}},
            {{"location", "Office"}, {"band", "5g"}, {"radios", {radio(kAp1, "00:11:22:33:45:02", 44)}}},
            {{"location", "Office"}, {"band", "6g"}, {"radios", {radio(kAp1, "00:11:22:33:45:03", 37)}}},
            {{"location", "Lab"}, {"band", "2g"}, {"valid", false}, {"radios", {radio(kAp2, "00:11:22:33:46:01", 1)}}},
            {{"location", "Lab"}, {"band", "5g"}, {"radios", {radio(kAp2, "00:11:22:33:46:02", 36)}}},
        };
        // The Lab VAP belongs to kAp1 although Lab's radios belong to kAp2, so finding it under
        // Lab depends on the VAP's own location.
        json roaming = {vap("Office", "2g", kAp1, "00:11:22:33:55:01", "corp"),
                        vap("Office", "2g", kAp2, "00:11:22:33:55:02", "corp"),
                        vap("Office", "5g", kAp1, "00:11:22:33:55:03", "guest"),
                        vap("Lab", "5g", kAp1, "00:11:22:33:55:04", "lab")};
        json sessions = {session(kAp1, 1, "Office"), session(kAp2, 2, "Lab")};
        // Only kAp1 has a view, which leaves kAp2 as the refused case. The SSID sets 80211r alone;
        // the other two flags are left out on purpose of the defaults checked in the last test.
        json views = {{{"ap-mac", kAp1},
                       {"radios",
                        {{{"band", "5g"},
                          {"radio-mac", "00:11:22:33:45:02"},
                          {"channel", 44},
                          {"channels", {36, 44}},
                          {"ssids", {{{"ssid", "corp"}, {"vap-mac", "00:11:22:33:55:03"}, {"80211r", true}}}}}}}}};
        json rrm = {{"statistics", statistics}, {"roaming_vaps", roaming}, {"sessions", sessions}, {"ap_views", views}};
        control({{"cmd", "oi_scenario"}, {"replace", {{"rrm", rrm}}}});
        // Cleared after the scenario is loaded, so that a test which compares the whole query list
        // sees its own calls only.
        control({{"cmd", "oi_queries_clear"}});
    }
    // Queries come back oldest first: the outer read precedes its nested ones, and back() is the
    // latest.
    json queries() { return control({{"cmd", "oi_queries"}})["queries"]; }
    // Picks one member from each record in list order, so a comparison also checks order and
    // count. A null list gives an empty array, but every record must have the key, since
    // operator[] on a const json does not add a missing one.
    static json field(json const& list, char const* key) {
        json out = json::array();
        for (auto const& e : list) out.push_back(e[key]);
        return out;
    }
};

// Office holds three VAPs: two on 2g, one for each AP, and one on 5g of kAp1. Asking for kAp1
// drops the 2g VAP of kAp2 and leaves two.
TEST_F(skyloom_e2e, roaming_asks_each_band_for_the_outer_reads_vaps) {
    json resp = call("monitoring.wlc.skyloom.roaming_statistics", {{"ap_location", "Office"}, {"mac", kAp1}});
    ASSERT_TRUE(last_result) << resp.dump();
    // Office's 6 GHz band has no VAPs: the 2.4 and 5 GHz ones stay.
    EXPECT_EQ(field(resp["data"], "vap_mac"), json({"00:11:22:33:55:01", "00:11:22:33:55:03"}));
    EXPECT_EQ(field(resp["data"], "band"), json({"2.4", "5"}));
    EXPECT_EQ(resp["data"][1], json({{"band", "5"},
                                     {"ap_mac", kAp1},
                                     {"vap_mac", "00:11:22:33:55:03"},
                                     {"w80211k_enabled", true},
                                     {"w80211r_enabled", true},
                                     {"w80211v_enabled", false},
                                     {"fbt_links", 2},
                                     {"ssid", "guest"}}));
    std::string const nested = "wlc|skyloom|roaming|@UPRE|statistics|bands|";
    // The MAC goes into the outer read only; the nested queries ask for "all" within a band. 6g is
    // queried too, because its statistics entry is valid, even though it returns nothing.
    EXPECT_EQ(queries(),
              json({"@UPRE|wlc|skyloom|roaming|@NOENDGC|statistics|#|OBJ_GET|location Office mac " + kAp1 + " band all",
                    nested + "2g|aps|#|OBJ_GET_BY_FILTER|all", nested + "5g|aps|#|OBJ_GET_BY_FILTER|all",
                    nested + "6g|aps|#|OBJ_GET_BY_FILTER|all"}));

    // Every AP of the location, one band.
    resp = call("monitoring.wlc.skyloom.roaming_statistics", {{"ap_location", "Office"}, {"band", "2g"}});
    // Without a MAC the 2g VAP of kAp2 is returned as well, while the band argument drops the 5g
    // one.
    EXPECT_EQ(field(resp["data"], "vap_mac"), json({"00:11:22:33:55:01", "00:11:22:33:55:02"}));
    // The location's invalid band is not asked for.
    control({{"cmd", "oi_queries_clear"}});
    resp = call("monitoring.wlc.skyloom.roaming_statistics", {{"ap_location", "Lab"}});
    EXPECT_EQ(field(resp["data"], "vap_mac"), json({"00:11:22:33:55:04"}));
    // One outer read plus one nested query for 5g.
    EXPECT_EQ(queries().size(), 2u);
    // A location the service does not know: nothing.
    resp = call("monitoring.wlc.skyloom.roaming_statistics", {{"ap_location", "Nowhere"}});
    // The whole reply is compared, so an unknown location must give an empty list with no error
    // beside it.
    EXPECT_EQ(resp, json({{"data", json::array()}}));
}

TEST_F(skyloom_e2e, a_failed_nested_query_fails_the_read) {
    struct fault_case {
        json fault;
        json error;
    };
    fault_case const cases[] = {
        {{{"length", 271}}, {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}}},
        {{{"drop", true}}, {{"message", "executing failed"}, {"status", 500}}},
    };
    for (auto const& c : cases) {
        json fault = c.fault;
        fault["cmd"] = "oi_fault";
        // Only the 5g query is hit, so the outer read and the 2g query have already succeeded. The
        // path is written without the @UPRE marker that the query log shows.
        fault["query"] = "wlc|skyloom|roaming|statistics|bands|5g";
        // A dropped read is sent once more on a new connection: both are dropped.
        fault["count"] = c.fault.contains("drop") ? 2 : 1;
        control(fault);
        json resp = call("monitoring.wlc.skyloom.roaming_statistics", {{"ap_location", "Office"}});
        EXPECT_FALSE(last_result);
        // The reply must hold the error alone: VAPs already read for 2g are not returned as a
        // partial result.
        EXPECT_EQ(resp, json({{"error", c.error}})) << c.fault;
    }
}

TEST_F(skyloom_e2e, rrm_statistics_of_a_location) {
    json resp = call("monitoring.wlc.skyloom.rrm_statistics", {{"ap_location", "Lab"}});
    ASSERT_TRUE(last_result) << resp.dump();
    // The 2.4 GHz entry is not valid; the third entry is absent.
    EXPECT_EQ(resp["data"], json({{{"ap_mac", kAp2},
                                   {"radio_mac", "00:11:22:33:46:02"},
                                   {"status", "Up"},
                                   {"locked_dca", 1},
                                   {"locked_tpc", 0},
                                   {"channel", 36},
                                   {"power", 17},
                                   {"bandwidth", 20},
                                   {"assoc_clients", 4},
                                   {"available_channels", "1,6,11"},
                                   {"band", "5"}}}));
    // Bands are given as a space-separated list, and their order does not matter: 6g is named
    // first, yet channel 6 of the 2g radio precedes channel 37 of the 6g one.
    resp = call("monitoring.wlc.skyloom.rrm_statistics", {{"ap_location", "Office"}, {"band", "6g 2g"}});
    EXPECT_EQ(field(resp["data"], "channel"), json({6, 37}));
    // The query names the location but no band, so the band choice is applied to what the device
    // returns.
    EXPECT_EQ(queries().back(), "@UPRE|wlc|skyloom|rrm|statistics|#|OBJ_GET|Office");
}

TEST_F(skyloom_e2e, sessions_are_listed_and_ended) {
    json resp = call("monitoring.wlc.skyloom.sessions", {{"ap_location", "Lab"}});
    EXPECT_EQ(resp["data"], json({{{"ap_mac", kAp2},
                                   {"ip_addr", "10.0.0.2"},
                                   {"board_type", "wap-dual"},
                                   {"session_id", 2},
                                   {"ap_location", "Lab"}}}));

    resp = call("monitoring.wlc.skyloom.sessions.terminate", {{"session_macs", {kAp1, "00:11:22:33:44:77"}}});
    EXPECT_FALSE(last_result);
    // A partly successful call reports both sides: the MACs that were ended under data, and each
    // refused MAC with its own message under error. The call as a whole still counts as failed.
    EXPECT_EQ(
        resp,
        json(
            {{"data", {{"macs", {kAp1}}}},
             {"error",
              {{"status", 400},
               {"message", "no RRM session with 00:11:22:33:44:77"},
               {"refused", {{{"mac", "00:11:22:33:44:77"}, {"message", "no RRM session with 00:11:22:33:44:77"}}}}}}}));
    // The refused MAC leaves no such log line, so one of the two MACs is logged.
    EXPECT_EQ(logged("terminated session"), 1u);
    EXPECT_EQ(logged("on page 'rrm' terminated session " + kAp1), 1u);
    // Session kAp1 is gone despite the error reply; nothing is rolled back. With no location
    // given, sessions of all locations are listed.
    EXPECT_EQ(field(call("monitoring.wlc.skyloom.sessions")["data"], "ap_mac"), json({kAp2}));

    resp = call("monitoring.wlc.skyloom.sessions.terminate", {{"session_macs", {kAp2}}});
    // When every MAC is ended the reply has another shape: a message and status instead of the
    // list of MACs.
    EXPECT_EQ(resp, json({{"data", {{"message", "ok"}, {"status", 200}}}}));
    // The count runs on from the first call, one line for each ended session.
    EXPECT_EQ(logged("terminated session"), 2u);
    EXPECT_EQ(call("monitoring.wlc.skyloom.sessions"), json({{"data", json::array()}}));
}

TEST_F(skyloom_e2e, the_services_view_of_one_ap) {
    json resp = call("monitoring.wlc.skyloom.ap.info", {{"mac", kAp1}});
    ASSERT_TRUE(last_result) << resp.dump().substr(0, 300);
    ASSERT_EQ(resp["data"].size(), 1u);
    EXPECT_EQ(resp["data"][0]["band"], "5");
    // These channels come from the AP view; the radio statistics would have given "1,6,11".
    EXPECT_EQ(resp["data"][0]["available_channels"], "36,44");
    // Flags absent from the view's SSID, here 80211k and 80211v, are reported as false rather than
    // left out.
    EXPECT_EQ(resp["data"][0]["ssids"], json({{{"ssid", "corp"},
                                               {"vap_mac", "00:11:22:33:55:03"},
                                               {"w80211k_enabled", false},
                                               {"w80211r_enabled", true},
                                               {"w80211v_enabled", false}}}));
    // The service refuses an AP it does not manage; its text is no record.
    resp = call("monitoring.wlc.skyloom.ap.info", {{"mac", kAp2}});
    EXPECT_FALSE(last_result);
    // The caller gets the same message as for the wrong header length in the fault test, not the
    // service's own text.
    EXPECT_EQ(resp["error"]["message"], "invalid response from qiv ref mgr: invalid header len");
}

}  // namespace
