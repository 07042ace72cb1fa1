// Connected access points against the simulated device: paging, sorting and
// filtering by the service, one AP by its MAC, its radios and interfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/devsim.h"
#include "support/plugin_device.h"

namespace {

json ap(std::string const& mac, std::string const& board, int uptime) {
    return json{{"mac", mac},       {"ip", "10.0.0." + mac.substr(16)},   {"board-type", board}, {"state", "active"},
                {"uptime", uptime}, {"hostname", "ap-" + mac.substr(15)}, {"location", "hq"}};
}

class connected_aps_e2e : public testing_support::plugin_device {
protected:
    // Requests are sent with their args as given.
    connected_aps_e2e() { as.reset(); }
    void SetUp() override {
        plugin_device::SetUp();
        testing_support::reset_plugin_sockets();
        json aps = {ap("00:00:00:00:00:01", "wap-dual", 300), ap("00:00:00:00:00:02", "wap-tri", 900),
                    ap("00:00:00:00:00:03", "wap-single-2g", 600)};
        aps[1]["interfaces"] = {{{"name", "eth0"}, {"operstate", "up"}},
                                {{"name", "wlan0"}, {"operstate", "up"}},
                                {{"name", "wlan1"}, {"operstate", "down"}},
                                {{"name", "wlan2"}, {"operstate", "down"}}};
        aps[1]["radios"] = {{{"radio", "wlan2"}, {"band", "6g"}, {"channel", 37}, {"noise-level", -92}}};
        json r = device.control({{"cmd", "oi_scenario"}, {"replace", {{"aps", aps}}}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
    }
    std::string last_query() { return device.control({{"cmd", "oi_queries"}})["queries"].back(); }
};

TEST_F(connected_aps_e2e, the_service_sorts_and_pages_the_table) {
    json args = {
        {"offset", "1"}, {"limit", "2"}, {"update-cache", "true"}, {"key", "human_uptime"}, {"order", "descending"}};
    json resp = call("monitoring.wlc.connected_aps", args);
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(
        last_query(),
        R"(wlc|wlc-connected-aps|#|OBJ_GET_BY_FILTER|req-to-bridge <#{"pagination":{"limit":2,"offset":1},"sorting":{"key":"uptime","order":"desc","sorting-enabled":true},"update-cache":true}#>)");
    ASSERT_EQ(resp["data"]["lines"].size(), 2u) << resp.dump();
    EXPECT_EQ(resp["data"]["lines"][0]["uptime"], 600);
    EXPECT_EQ(resp["data"]["lines"][1]["uptime"], 300);
    EXPECT_EQ(resp["data"]["total_count"], 3);

    args["tableFormat"] = "";
    resp = call("monitoring.wlc.connected_aps", args);
    ASSERT_TRUE(resp["data"].is_array()) << resp.dump();
    EXPECT_EQ(resp["data"].size(), 2u);

    // Filtered by the service: the MAC in any letter case, the location, the state.
    json filtered = {{"offset", "0"},
                     {"limit", "10"},
                     {"update-cache", "false"},
                     {"filter_parameter", {{"mac", "00:00:00:00:00:0A"}}}};
    EXPECT_EQ(call("monitoring.wlc.connected_aps", filtered)["data"]["total_count"], 0);
    filtered["filter_parameter"] = {{"location", "hq"}, {"state", "active"}};
    EXPECT_EQ(call("monitoring.wlc.connected_aps", filtered)["data"]["total_count"], 3);

    // A key outside the table goes as given; the service knows no such key.
    args["key"] = "uptime";
    resp = call("monitoring.wlc.connected_aps", args);
    EXPECT_NE(last_query().find(R"("key":"uptime","order":"desc")"), std::string::npos);
}

TEST_F(connected_aps_e2e, one_ap_by_mac) {
    json resp = call("monitoring.wlc.connected_ap_by_mac", {{"ap_mac", "00:00:00:00:00:02"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(resp["data"]["hostname"], "ap-02");
    EXPECT_EQ(resp["data"]["ip_addr"], "10.0.0.2");
    EXPECT_EQ(resp["data"]["board_type"], "wap-tri");
    EXPECT_EQ(resp["data"]["is_6g_supported"], true);
    EXPECT_EQ(resp["data"].size(), 25u);
    EXPECT_EQ(call("monitoring.wlc.connected_ap_by_mac", {{"ap_mac", "00:00:00:00:00:01"}})["data"]["is_6g_supported"],
              false);
    // A MAC typed in upper case finds the AP, as the service's filter does.
    resp = call("monitoring.wlc.connected_ap_by_mac", {{"ap_mac", "00:00:00:00:00:0A"}});
    EXPECT_EQ(resp, json({{"data", json::array()}}));
    device.control({{"cmd", "oi_scenario"}, {"merge", {{"aps", {ap("00:00:00:00:00:0a", "wap-dual", 1)}}}}});
    resp = call("monitoring.wlc.connected_ap_by_mac", {{"ap_mac", "00:00:00:00:00:0A"}});
    EXPECT_TRUE(last_result);
    EXPECT_EQ(resp["data"]["mac"], "00:00:00:00:00:0a") << resp.dump();
}

TEST_F(connected_aps_e2e, radios_and_interfaces_of_one_ap) {
    json resp = call("monitoring.wlc.connected_ap_by_mac.radios", {{"ap_mac", "00:00:00:00:00:02"}});
    ASSERT_TRUE(last_result) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 1u);
    EXPECT_EQ(resp["data"][0]["band"], "6g");
    EXPECT_EQ(resp["data"][0]["noise_level"], -92);
    EXPECT_EQ(resp["data"][0]["frequency"], 6135);
    EXPECT_EQ(call("monitoring.wlc.connected_ap_by_mac.radios", {{"ap_mac", "00:00:00:00:00:01"}})["data"],
              json::array());

    resp = call("monitoring.wlc.connected_ap_by_mac.interfaces", {{"ap_mac", "00:00:00:00:00:02"}});
    EXPECT_EQ(resp["data"].size(), 4u);
    EXPECT_EQ(call("administration.ap_interfaces.get", {{"mac", "00:00:00:00:00:02"}})["data"],
              json({"eth0", "wlan0", "radio0", "radio1", "any", "radio2"}));
    resp = call("monitoring.wlc.ap_interfaces", {{"mac", 5}});
    EXPECT_EQ(resp["data"], json::array());
    EXPECT_EQ(
        last_query(),
        R"(wlc|wlc-connected-ap-interfaces|#|OBJ_GET_BY_FILTER|req-to-bridge <#{"filter":{"ap-mac":""},"update-cache":true}#>)");
}

TEST_F(connected_aps_e2e, transport_failures) {
    device.control({{"cmd", "oi_fault"}, {"query", "wlc|wlc-connected-aps"}, {"status", 8}});
    json resp = call("monitoring.wlc.connected_ap_by_mac", {{"ap_mac", "00:00:00:00:00:02"}});
    EXPECT_EQ(resp["error"], json({{"message", "executing failed"}, {"status", 500}}));
    resp = call("monitoring.wlc.connected_aps", {{"offset", "0"}, {"limit", "2"}, {"update-cache", "true"}});
    EXPECT_EQ(resp["error"], json({{"message", "error executing request"}, {"status", 500}}));
}

}  // namespace
