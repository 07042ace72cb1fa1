// A demo location's RRM statistics, roaming VAPs and optimization report
// through the web-server harness after a login, the device started as scripts/run.sh starts it.
#include <gtest/gtest.h>

#include <string>

#include "support/webd_device.h"

namespace {

class skyloom_webd : public testing_support::webd_device {
protected:
    skyloom_webd() : webd_device(testing_support::demo_scenario()) {}
};

TEST_F(skyloom_webd, the_demo_radios_roaming_vaps_and_report) {
    ASSERT_NO_FATAL_FAILURE(log_in());

    auto r = web->post(nlohmann::json{{"method", "monitoring.wlc.skyloom.rrm_statistics"},
                                      {"args", {{"ap_location", "headquarters"}}}});
    ASSERT_EQ(r.status, 200);
    nlohmann::json data = r.json()["data"];
    // Three APs: three 2.4 GHz radios, two 5 GHz, one 6 GHz, in band order.
    ASSERT_EQ(data.size(), 6u) << r.body;
    EXPECT_EQ(data[0]["band"], "2.4");
    EXPECT_EQ(data[0]["ap_mac"], "e0:d9:e3:10:00:01");
    EXPECT_EQ(data[0]["available_channels"], "1,6,11");
    EXPECT_EQ(data[3]["band"], "5");
    EXPECT_EQ(data[5]["band"], "6");
    EXPECT_EQ(data[5]["radio_mac"], "e0:d9:e3:32:03:03");

    r = web->post(nlohmann::json{{"method", "monitoring.wlc.skyloom.roaming_statistics"},
                                 {"args", {{"ap_location", "headquarters"}, {"mac", "e0:d9:e3:10:00:03"}}}});
    ASSERT_EQ(r.status, 200);
    data = r.json()["data"];
    ASSERT_EQ(data.size(), 4u) << r.body;  // its 6 GHz VAP does not roam
    EXPECT_EQ(data[0]["ssid"], "corp");
    EXPECT_EQ(data[3]["band"], "5");

    r = web->post(nlohmann::json{{"method", "monitoring.wlc.skyloom.rrm_optimization_report"},
                                 {"args", {{"ap_location", "warehouse"}, {"band", "5"}}}});
    ASSERT_EQ(r.status, 200);
    data = r.json()["data"];
    ASSERT_EQ(data.size(), 2u) << r.body;  // two 5 GHz radios in the warehouse
    EXPECT_EQ(data[0].size(), 11u);
    EXPECT_EQ(data[0]["band"], "5");
    EXPECT_EQ(data[0]["ap_location"], "warehouse");
    EXPECT_EQ(data[0]["channel_after"], 44);
}

}  // namespace
