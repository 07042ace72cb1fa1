// A reboot of one of the demo controller's access points through the
// web-server harness after a login, the device started as scripts/run.sh
// starts it: the AP table shows the AP's uptime started again.
#include <gtest/gtest.h>

#include <string>

#include "support/webd_device.h"

namespace {

class ap_operations_webd : public testing_support::webd_device {
protected:
    ap_operations_webd() : webd_device(testing_support::demo_scenario()) {}
};

using json = nlohmann::json;

TEST_F(ap_operations_webd, a_demo_ap_is_rebooted) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    std::string const mac = "e0:d9:e3:10:00:01";
    auto line = [&]() {
        auto r = web->post(json{{"method", "monitoring.wlc.connected_aps"},
                                {"args", {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}}}});
        json const body = r.json();
        for (auto const& l : body["data"]["lines"])
            if (l["mac"] == mac) return l;
        return json();
    };
    EXPECT_EQ(line()["uptime"], 3720);
    auto r = web->post(json{{"method", "monitoring.wlc.reboot_access_point.reboot"}, {"args", {{"macs", {mac}}}}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json(), json({{"data", {{"macs", {mac}}}}})) << r.body;
    json after = line();
    EXPECT_EQ(after["uptime"], 0) << after.dump();
    EXPECT_EQ(after["last_reboot_reason"], "rebooted by the controller");
}

}  // namespace
