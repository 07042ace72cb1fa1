// A reboot of one of the demo controller's access points through the
// web-server harness after a login, the device started as scripts/run.sh
// starts it: the AP table shows the AP's uptime started again.
#include <gtest/gtest.h>

#include <string>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

using json = nlohmann::json;

TEST(ap_operations_webd, a_demo_ap_is_rebooted) {
    testing_support::temp_root root;
    testing_support::devsim_process device(std::string(WLC_TEST_DATA_DIR) + "/../../devsim/scenarios/demo.json");
    ASSERT_TRUE(device.ready());
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    std::string const mac = "e0:d9:e3:10:00:01";
    auto line = [&]() {
        auto r = web.post(json{{"method", "monitoring.wlc.connected_aps"},
                               {"args", {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}}}});
        json const body = r.json();
        for (auto const& l : body["data"]["lines"])
            if (l["mac"] == mac) return l;
        return json();
    };
    EXPECT_EQ(line()["uptime"], 3720);
    auto r = web.post(json{{"method", "monitoring.wlc.reboot_access_point.reboot"}, {"args", {{"macs", {mac}}}}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json(), json({{"data", {{"macs", {mac}}}}})) << r.body;
    json after = line();
    EXPECT_EQ(after["uptime"], 0) << after.dump();
    EXPECT_EQ(after["last_reboot_reason"], "rebooted by the controller");
}

}  // namespace
