// The demo controller through the web-server harness after a login, the
// device started as scripts/run.sh starts it: its counters, AP table and
// one AP's radios, its counters per location.
#include <gtest/gtest.h>

#include <string>

#include "support/webd_device.h"

namespace {

class monitoring_wlc_webd : public testing_support::webd_device {
protected:
    monitoring_wlc_webd() : webd_device(testing_support::demo_scenario()) {}
};

TEST_F(monitoring_wlc_webd, the_demo_controller_after_a_login) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    auto r = web->post(nlohmann::json{{"method", "monitoring.wlc"}, {"args", nlohmann::json::object()}});
    ASSERT_EQ(r.status, 200);
    nlohmann::json data = r.json()["data"];
    EXPECT_EQ(data["aps"]["ap_count"], 6) << r.body;
    EXPECT_EQ(data["clients"]["total"], 24) << r.body;
    EXPECT_EQ(data["SSIDs"]["total"], 2) << r.body;

    // The AP table sorted by host name, and one AP's radios.
    r = web->post(nlohmann::json{
        {"method", "monitoring.wlc.connected_aps"},
        {"args",
         {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}, {"key", "hostname"}, {"order", "ascending"}}}});
    nlohmann::json table = r.json()["data"];
    ASSERT_EQ(table["total_count"], 6) << r.body;
    EXPECT_EQ(table["lines"][0]["hostname"], "ap-he-1");
    EXPECT_EQ(table["lines"][5]["hostname"], "ap-wa-3");
    EXPECT_EQ(table["lines"][0]["client_count"], 3);
    r = web->post(nlohmann::json{{"method", "monitoring.wlc.connected_ap_by_mac.radios"},
                                 {"args", {{"ap_mac", "e0:d9:e3:10:00:03"}}}});
    nlohmann::json radios = r.json()["data"];
    ASSERT_EQ(radios.size(), 3u) << r.body;
    EXPECT_EQ(radios[2]["band"], "6g");

    // The counters per location, and the VAPs of one location.
    r = web->post(nlohmann::json{{"method", "monitoring.wlc.all_locations"}, {"args", nlohmann::json::object()}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["data"], nlohmann::json::parse(R"([
        {"name": "headquarters", "skyloom_aps_count": 3, "aps_count": 3, "clients_count": 22,
         "client_count_2g": 7, "client_count_5g": 10, "client_count_6g": 5},
        {"name": "warehouse", "skyloom_aps_count": 2, "aps_count": 3, "clients_count": 2,
         "client_count_2g": 2, "client_count_5g": 0, "client_count_6g": 0}])"))
        << r.body;
    r = web->post(nlohmann::json{{"method", "monitoring.wlc.connected_ap_vaps.get_by_location"},
                                 {"args", {{"location", "warehouse"}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["data"].size(), 11u) << r.body;
}

}  // namespace
