// The demo controller's clients through the web-server harness after a
// login, the device started as scripts/run.sh starts it.
#include <gtest/gtest.h>

#include <string>

#include "support/webd_device.h"

namespace {

class clients_webd : public testing_support::webd_device {
protected:
    clients_webd() : webd_device(testing_support::demo_scenario()) {}
};

TEST_F(clients_webd, the_demo_clients_sorted_by_rssi) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    auto r = web->post(nlohmann::json{
        {"method", "monitoring.wlc.clients"},
        {"args",
         {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}, {"key", "rssi"}, {"order", "descending"}}}});
    ASSERT_EQ(r.status, 200);
    nlohmann::json data = r.json()["data"];
    // The demo's invalid client is neither listed nor counted, as in the controller's counters.
    ASSERT_EQ(data["lines"].size(), 24u) << r.body;
    EXPECT_EQ(data["total_count"], 24);
    EXPECT_EQ(data["client_count_2g"], 9);
    EXPECT_EQ(data["client_count_5g"], 10);
    EXPECT_EQ(data["client_count_6g"], 5);
    EXPECT_EQ(data["lines"][0]["rssi"], -40);
    EXPECT_EQ(data["lines"][0]["mac"], "a4:83:e7:00:00:00");
    EXPECT_EQ(data["lines"][23]["rssi"], -79);
    for (size_t i = 1; i < data["lines"].size(); ++i)
        EXPECT_GE(data["lines"][i - 1]["rssi"].get<int>(), data["lines"][i]["rssi"].get<int>());
}

}  // namespace
