// A spectrum scan of a demo access point against the simulated device: the
// report is "in progress" while the scan runs, then the scenario's report.
#include <gtest/gtest.h>

#include <string>

#include "core/hub-rpc2.h"
#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "support/webd_device.h"

namespace {

std::string const kDemo = testing_support::demo_scenario();

class spectrum_analyser_e2e : public testing_support::plugin_device {
protected:
    // Requests are sent with their args as given.
    spectrum_analyser_e2e() : plugin_device(kDemo) { as.reset(); }
    void SetUp() override {
        plugin_device::SetUp();
        testing_support::reset_plugin_sockets();
    }
    json start(std::string const& mac) {
        return call("monitoring.wlc.spectrum_analyser.start", {{"ap_mac", mac}, {"wlan", "wlan1"}});
    }
    json report(std::string const& mac) { return call("monitoring.wlc.spectrum_analyser.get", {{"ap_mac", mac}}); }
};

TEST_F(spectrum_analyser_e2e, a_scan_runs_then_reports) {
    // A scan that ends only when the test ends it.
    ASSERT_FALSE(device.control({{"cmd", "oi_spectrum"}, {"scan_ms", 600000}}).contains("error"));
    std::string const ap = "e0:d9:e3:10:00:03";

    json before = report(ap);
    EXPECT_FALSE(last_result);
    EXPECT_EQ(before["error"], json({{"message", "no spectrum scan was run"}, {"status", 500}}));

    EXPECT_EQ(start(ap), json({{"data", {{"message", "ok"}, {"status", 200}}}}));
    EXPECT_EQ(report(ap), json({{"data", {{"status", "in progress"}, {"wlan", "wlan1"}}}}));
    EXPECT_TRUE(last_result);
    EXPECT_EQ(start(ap), json({{"data", "already in progress"}}));
    EXPECT_TRUE(last_result);

    device.control({{"cmd", "oi_spectrum"}, {"finish", true}});
    json done = report(ap);
    ASSERT_TRUE(last_result) << done.dump();
    EXPECT_EQ(done["data"], json::parse(R"({"wlan":"wlan1","channels":[{"channel":36,"utilization":21},)"
                                        R"({"channel":40,"utilization":8}]})"));

    // An access point without a report of its own, and one that is not connected.
    std::string const other = "e0:d9:e3:10:00:01";
    EXPECT_EQ(start(other), json({{"data", {{"message", "ok"}, {"status", 200}}}}));
    device.control({{"cmd", "oi_spectrum"}, {"finish", true}});
    EXPECT_EQ(report(other)["error"], json({{"message", "no spectrum data for wlan1"}, {"status", 500}}));
    json unknown = start("02:00:00:00:00:99");
    EXPECT_FALSE(last_result);
    EXPECT_EQ(unknown["error"],
              json({{"message", "access point 02:00:00:00:00:99 is not connected"}, {"status", 500}}));
}

}  // namespace
