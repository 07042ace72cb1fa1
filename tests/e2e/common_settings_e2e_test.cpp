// The controller's common settings, the update manager and the virtual
// addresses end to end: the plug-in against the simulated device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

std::string const kGet = "configuration.wlc.common_settings.get_one";
std::string const kSet = "configuration.wlc.common_settings.set_one";

class common_settings_e2e : public testing_support::plugin_device {
protected:
    common_settings_e2e() { breadcrumbs = "Common settings"; }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }
    json data(std::string const& method, json args = json::object()) {
        json resp = call(method, std::move(args));
        EXPECT_TRUE(last_result) << method << ": " << resp.dump();
        return resp["data"];
    }
};

TEST_F(common_settings_e2e, settings_round_trip) {
    clear_received();
    json shown = data(kGet);
    EXPECT_EQ(received(), (texts{"CA|wlc|#|ATTR_GET|outside-address", "CA|wlc|service-activator|#|OBJ_GET",
                                 "CA|wlc|skyloom|#|OBJ_GET", "CA|wlc|wids|#|OBJ_GET"}));
    EXPECT_FALSE(shown.contains("outside_address")) << "an unset address is not printable";

    json changed = data(kSet, {{"outside_address", "192.0.2.5"},
                               {"service_activator_port", 8443},
                               {"skyloom_report_delete_time", "01:45"},
                               {"skyloom_cross_location_roaming", true},
                               {"wids",
                                {{"wids_enable", true},
                                 {"shared_key", "secret12"},
                                 {"shared_key_input_mode", "ascii-text none"},
                                 {"blacklist_objgroup", "black"}}}});
    EXPECT_EQ(changed["outside_address"], "192.0.2.5");
    EXPECT_EQ(changed["service_activator_port"], 8443);
    EXPECT_EQ(changed["skyloom_report_delete_time"], "01:45");
    EXPECT_EQ(changed["skyloom_cross_location_roaming"], true);
    EXPECT_EQ(changed["wids"]["wids_enable"], true);
    EXPECT_EQ(changed["wids"]["blacklist_objgroup"], "black");
    EXPECT_EQ(changed["wids"]["shared_key_input_mode"], "ascii-text encrypted");
    EXPECT_NE(changed["wids"]["shared_key"], "secret12");
    EXPECT_FALSE(changed["wids"]["shared_key"].get<std::string>().empty());

    // What get_one answers, sent back, is accepted and changes nothing.
    std::string const before = dump();
    EXPECT_EQ(data(kSet, changed), changed);
    EXPECT_EQ(dump(), before);

    EXPECT_EQ(call(kSet, {{"skyloom_port", ""}})["error"]["errors"][0]["name"], "skyloom_port");
}

TEST_F(common_settings_e2e, update_manager_window) {
    json shown = data("configuration.wlc.update_manager.get_one");
    EXPECT_EQ(shown, (json{{"scheduled", false},
                           {"start_time", "02:00"},
                           {"end_time", "04:00"},
                           {"allow_update_with_clients", false}}));
    json changed = data("configuration.wlc.update_manager.set_one", {{"scheduled", true}, {"end_time", "05:30"}});
    EXPECT_EQ(changed["scheduled"], true);
    EXPECT_EQ(changed["end_time"], "05:30");
    EXPECT_EQ(call("configuration.wlc.update_manager.set_one", {{"end_time", ""}})["error"]["errors"][0]["name"],
              "end_time");
}

TEST_F(common_settings_e2e, virtual_addresses) {
    EXPECT_EQ(data("configuration.wlc.common_settings.vips"), json::array());
    control({{"cmd", "oi_scenario"},
             {"replace",
              {{"vrrps",
                {{{"virtual_ip", "10.1.0.1"}},
                 {{"virtual_ip", ""}},
                 {{"virtual_ip", "10.1.0.3"}, {"valid", false}},
                 {{"virtual_ip", "2001:db8::1"}}}}}}});
    EXPECT_EQ(data("configuration.wlc.common_settings.vips"), (json{"10.1.0.1", "", "2001:db8::1"}));
}

}  // namespace
