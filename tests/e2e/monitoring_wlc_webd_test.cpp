// The demo controller through the web-server harness after a login, the
// device started as scripts/run.sh starts it: its counters, AP table and
// one AP's radios.
#include <gtest/gtest.h>

#include <string>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

TEST(monitoring_wlc_webd, the_demo_controller_after_a_login) {
    testing_support::temp_root root;
    testing_support::devsim_process device(std::string(WLC_TEST_DATA_DIR) + "/../../devsim/scenarios/demo.json");
    ASSERT_TRUE(device.ready());
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    auto r = web.post(nlohmann::json{{"method", "monitoring.wlc"}, {"args", nlohmann::json::object()}});
    ASSERT_EQ(r.status, 200);
    nlohmann::json data = r.json()["data"];
    EXPECT_EQ(data["aps"]["ap_count"], 6) << r.body;
    EXPECT_EQ(data["clients"]["total"], 24) << r.body;
    EXPECT_EQ(data["SSIDs"]["total"], 2) << r.body;

    // The AP table sorted by host name, and one AP's radios.
    r = web.post(nlohmann::json{
        {"method", "monitoring.wlc.connected_aps"},
        {"args",
         {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}, {"key", "hostname"}, {"order", "ascending"}}}});
    nlohmann::json table = r.json()["data"];
    ASSERT_EQ(table["total_count"], 6) << r.body;
    EXPECT_EQ(table["lines"][0]["hostname"], "ap-he-1");
    EXPECT_EQ(table["lines"][5]["hostname"], "ap-wa-3");
    EXPECT_EQ(table["lines"][0]["client_count"], 3);
    r = web.post(nlohmann::json{{"method", "monitoring.wlc.connected_ap_by_mac.radios"},
                                {"args", {{"ap_mac", "e0:d9:e3:10:00:03"}}}});
    nlohmann::json radios = r.json()["data"];
    ASSERT_EQ(radios.size(), 3u) << r.body;
    EXPECT_EQ(radios[2]["band"], "6g");
}

}  // namespace
