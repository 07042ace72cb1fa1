// The RRM optimization report against the simulated device: the location's
// zone from the running configuration, the probe's day count honoured by the
// service, the span kept after the shift; and the optimization's restart.
#include <gtest/gtest.h>

#include <string>

#include "support/plugin_device.h"
#include "support/time_zone.h"

namespace {

using json = nlohmann::json;

// Band, time and channel tell one line from another in the checks; the remaining fields are the
// same in each. The keys are the service's hyphenated ones, which the plug-in's reply turns into
// its own names, such as "ap-mac" into "ap_mac" and "ip" into "ip_addr".
json report_line(std::string const& band, long long time, int channel_after) {
    return json{{"location", "Office"},
                {"band", band},
                {"ap-mac", "00:11:22:33:44:55"},
                {"ip", "10.0.0.7"},
                {"board-type", "wap-dual"},
                {"hostname", "ap-7"},
                {"time", time},
                {"power-before", 20},
                {"power-after", 17},
                {"channel-before", 1},
                {"channel-after", channel_after}};
}

class optimization_report_e2e : public testing_support::plugin_device {
protected:
    // Set in the constructor, so it is in place before SetUp() runs.
    optimization_report_e2e() { breadcrumbs = "rrm"; }
    void SetUp() override {
        plugin_device::SetUp();
        // The location's offset (-2) and the clock's zone differ on purpose: 10:00 UTC has to come
        // out as 08:00, which a shift by the clock's five hours could not give.
        control({{"cmd", "cfg_seed"},
                 {"datastore", "both"},
                 {"lines",
                  {"wlc|locations|#|OBJ_CREATE|Office", "wlc|locations|Office|#|ATTR_SET|timezone|-2",
                   "clock|#|ATTR_SET|tz_name|GMT+5"}}});
        // Newest first. The two 2g lines are 16 days apart, so a query for fewer days loses the
        // older one.
        json lines = {report_line("2g", 1709805600, 6),    // 2024-03-07 10:00 UTC
                      report_line("5g", 1709640000, 44),   // 2024-03-05 12:00
                      report_line("2g", 1708423200, 11)};  // 2024-02-20 10:00
        control({{"cmd", "oi_scenario"},
                 {"replace", {{"rrm", {{"locations", {{{"name", "Office"}}}}, {"report", lines}}}}}});
        // Comes last, so that the exact query lists and counts in the tests start from the test's
        // own call.
        control({{"cmd", "oi_queries_clear"}});
    }
    json queries() { return control({{"cmd", "oi_queries"}})["queries"]; }
    // Keeps the order of the entries, so one comparison covers their number, order and shifted
    // time.
    static json times(json const& data) {
        json out = json::array();
        for (auto const& l : data) out.push_back(l["report_time"]);
        return out;
    }
    testing_support::time_zone utc_{"UTC"};
};

TEST_F(optimization_report_e2e, one_band_in_the_locations_time) {
    // The band has three spellings: "2" in the request, "2g" in the service's queries and "2.4" in
    // the reply.
    json resp = call("monitoring.wlc.skyloom.rrm_optimization_report", {{"ap_location", "Office"}, {"band", "2"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(resp["data"], json({{{"band", "2.4"},
                                   {"ap_mac", "00:11:22:33:44:55"},
                                   {"ip_addr", "10.0.0.7"},
                                   {"board_type", "wap-dual"},
                                   {"ap_location", "Office"},
                                   {"report_time", "07.03.2024 08:00"},
                                   {"power_before", 20},
                                   {"power_after", 17},
                                   {"channel_before", 1},
                                   {"channel_after", 6},
                                   {"hostname", "ap-7"}},
                                  {{"band", "2.4"},
                                   {"ap_mac", "00:11:22:33:44:55"},
                                   {"ip_addr", "10.0.0.7"},
                                   {"board_type", "wap-dual"},
                                   {"ap_location", "Office"},
                                   {"report_time", "20.02.2024 08:00"},
                                   {"power_before", 20},
                                   {"power_after", 17},
                                   {"channel_before", 1},
                                   {"channel_after", 11},
                                   {"hostname", "ap-7"}}}));
    // With one band asked for and no dates, two queries go out, and the report query carries no
    // day count.
    EXPECT_EQ(queries(),
              json({"@UPRE|wlc|skyloom|rrm|optimization|@NOENDGC|report|#|OBJ_GET|location Office band 2g",
                    "@UPRE|wlc|skyloom|rrm|optimization|@UPRE|report|bands|2g|aps|#|OBJ_GET_BY_FILTER|all"}));
}

TEST_F(optimization_report_e2e, a_span_of_days) {
    json resp = call("monitoring.wlc.skyloom.rrm_optimization_report",
                     {{"ap_location", "Office"}, {"from", "2024-03-01"}, {"to", "2024-03-06"}});
    // The line of 5 March, 12:00 UTC, becomes 10:00 and stays inside the span. Eight days before
    // the newest line is 28 February, so the service leaves out the one of 20 February.
    ASSERT_TRUE(last_result) << resp.dump();
    // The 7 March line is past the span after the shift; the service sent
    // nothing older than 8 days before its newest line.
    EXPECT_EQ(times(resp["data"]), json({"05.03.2024 10:00"}));
    // No band was given, so the report query at index 3 names none, and six queries go out instead
    // of two.
    EXPECT_EQ(queries()[3], "@UPRE|wlc|skyloom|rrm|optimization|@NOENDGC|report|#|OBJ_GET|location Office days 8");
    EXPECT_EQ(queries().size(), 6u);
}

TEST_F(optimization_report_e2e, a_done_reload_is_audited) {
    json resp = call("monitoring.wlc.skyloom.rrm_optimization_reload", {{"ap_location", "Office"}});
    EXPECT_EQ(resp, json({{"data", {{"message", "reload successful"}, {"status", 200}}}}));
    EXPECT_EQ(logged("started rrm optimization"), 1u);
    // An unknown location must leave no trace: the audit count below stays at 1 and the service
    // has recorded the Office reload alone.
    resp = call("monitoring.wlc.skyloom.rrm_optimization_reload", {{"ap_location", "Nowhere"}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp, json({{"error", {{"message", "unknown RRM location Nowhere"}, {"status", 500}}}}));
    EXPECT_EQ(logged("started rrm optimization"), 1u);
    // Without "replace" the command changes nothing here and serves to read the scenario's state
    // back.
    EXPECT_EQ(control({{"cmd", "oi_scenario"}})["oi"]["rrm"]["reloads"], json({{{"location", "Office"}}}));
}

}  // namespace
