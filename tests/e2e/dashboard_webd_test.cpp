// A dashboard widget through the web-server harness after a login, the
// device started as scripts/run.sh starts it.
#include <gtest/gtest.h>

#include <string>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

TEST(dashboard_webd, memory_widget_of_the_demo_controller) {
    testing_support::temp_root root;
    testing_support::devsim_process device(std::string(WLC_TEST_DATA_DIR) + "/../../devsim/scenarios/demo.json");
    ASSERT_TRUE(device.ready());
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    auto r = web.post(nlohmann::json{{"method", "dashboard.widgets.get"}, {"args", {{"target", "memory"}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    nlohmann::json const data = r.json()["data"];
    EXPECT_EQ(data["total_ram"], 1024.0) << r.body;
    EXPECT_EQ(data["available_ram"], 512.0) << r.body;
    EXPECT_EQ(data["thresholds"]["critical"], nlohmann::json({{"minimum", 90}, {"maximum", 95}})) << r.body;
}

}  // namespace
