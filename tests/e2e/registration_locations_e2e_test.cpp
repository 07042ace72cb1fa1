// The service activator, the per-location counters and the VAP lists
// against the simulated device: the service pages and sorts the activator's
// APs and changes them on add and remove; the counters merge the connected
// APs, the RRM service's locations and the configured locations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plugin_device.h"

namespace {

using json = nlohmann::json;

// Baseline row for a location that nothing reports on. Tests copy it and overwrite only the
// counters they expect to move, so each comparison also covers the counters that must stay 0.
json zeros(std::string const& name) {
    return json{{"name", name},         {"skyloom_aps_count", 0}, {"aps_count", 0},      {"clients_count", 0},
                {"client_count_2g", 0}, {"client_count_5g", 0},   {"client_count_6g", 0}};
}

// An empty location leaves the key out instead of sending an empty string, which is how an AP
// without a location is simulated. The 5g count is fixed at 0.
json ap(std::string const& mac, std::string const& location, int clients, int clients_2g) {
    json a = {{"mac", mac}, {"client-count", clients}, {"client-count-2g", clients_2g}, {"client-count-5g", 0}};
    if (!location.empty()) a["location"] = location;
    return a;
}

// Address and board type are the same for each AP built here, so rows differ only in MAC, serial
// number and state, and sorting by the shared fields meets nothing but ties.
json activator_ap(std::string const& mac, std::string const& serial, std::string const& state) {
    return json{
        {"mac", mac}, {"ip", "192.168.10.5"}, {"state", state}, {"board-type", "wap-dual"}, {"serial-number", serial}};
}

// Tests first put data into the simulated device through the control helpers and then query the
// service with call(). The flag last_result belongs to the latest call, so it has to be checked
// before the next one is made.
class registration_locations_e2e : public testing_support::plugin_device {
protected:
    registration_locations_e2e() { breadcrumbs = "registration"; }
    // Writes one create line per name to both datastores, for example
    // "wlc|locations|#|OBJ_CREATE|b". The order given matters, as locations_only is expected to
    // return the names in that order.
    void seed_locations(std::vector<std::string> const& names) {
        json lines = json::array();
        for (auto const& n : names) lines.push_back("wlc|locations|#|OBJ_CREATE|" + n);
        control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
    }
    void scenario(json oi) { control({{"cmd", "oi_scenario"}, {"replace", std::move(oi)}}); }
    json locations() { return call("monitoring.wlc.all_locations"); }
    // Entries of extra win over the defaults: {"limit", "2"} replaces "25" while offset and
    // update-cache stay. Numbers and flags travel as strings. No sort key is sent unless the test
    // adds one.
    json activator(json extra = json::object()) {
        json args = {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}};
        for (auto const& e : extra.items()) args[e.key()] = e.value();
        return call("monitoring.wlc.registration.aps_by_filter", args);
    }
    // Keeps the order of the rows, so one comparison checks sorting and paging together.
    json serials(json const& lines) {
        json out = json::array();
        for (auto const& l : lines) out.push_back(l["serial_number"]);
        return out;
    }
};

TEST_F(registration_locations_e2e, counters_merge_the_three_sources) {
    seed_locations({"b", "a"});
    // With no APs and no RRM data the configured names alone still yield rows. They were seeded as
    // b, a and come back sorted.
    scenario(json::object());
    json resp = locations();
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(resp["data"], json({zeros("a"), zeros("b")}));

    // Clients add up per location; the AP counts come from the RRM service
    // only; an AP without a location counts nowhere; names compare by bytes.
    scenario({{"aps",
               {ap("e0:d9:e3:10:00:01", "a", 3, 1), ap("e0:d9:e3:10:00:02", "a", 4, 2),
                ap("e0:d9:e3:10:00:03", "", 5, 5), ap("e0:d9:e3:10:00:04", "B", 1, 0)}}});
    // Two APs at location a give 3 + 4 = 7 clients, of which 1 + 2 = 3 on 2g.
    json a = zeros("a");
    a["clients_count"] = 7;
    a["client_count_2g"] = 3;
    // An AP's location gets a row even if it is not configured. Upper-case B is 0x42 and a is
    // 0x61, hence B comes first.
    json upper_b = zeros("B");
    upper_b["clients_count"] = 1;
    EXPECT_EQ(locations()["data"], json({upper_b, a, zeros("b")}));

    // Uses merge, not replace, so the APs from the step before stay and the client counts of a
    // remain 7 and 3 while its AP counts change.
    control({{"cmd", "oi_scenario"},
             {"merge",
              {{"rrm",
                {{"locations",
                  {{{"name", "a"}, {"ap-skyloom", 1}, {"ap-count", 2}},
                   {{"name", "roof"}, {"ap-skyloom", 4}, {"ap-count", 5}}}}}}}}});
    a["skyloom_aps_count"] = 1;
    a["aps_count"] = 2;
    // A name known to the RRM service alone also gets a row, with its client counters at zero.
    json roof = zeros("roof");
    roof["skyloom_aps_count"] = 4;
    roof["aps_count"] = 5;
    EXPECT_EQ(locations()["data"], json({upper_b, a, zeros("b"), roof}));
    // This method reads just the configuration: neither B nor roof appears, and the names keep
    // their seeded order instead of being sorted.
    EXPECT_EQ(call("monitoring.wlc.locations_only")["data"], json({{"locations", {"b", "a"}}}));
}

TEST_F(registration_locations_e2e, each_failing_read_has_its_message) {
    seed_locations({"a"});
    struct failure_case {
        char const* query;
        json fault;
        std::string message;
    };
    failure_case const cases[] = {
        {"wlc|wlc-connected-aps", {{"status", 8}}, "error when getting connecting ap"},
        {"wlc|wlc-connected-aps", {{"length", 1000}}, "error when getting connecting ap"},
        {"wlc|skyloom|locations", {{"status", 1}, {"text", "busy"}}, "error when getting skyloom locations"},
        {"wlc|skyloom|locations", {{"length", 300}}, "error when getting skyloom locations"},
    };
    for (auto const& c : cases) {
        // The case table is const, so the fault is completed in a copy. Whether it sets a status
        // or a length, the caller sees the same message for that query.
        json fault = c.fault;
        fault["cmd"] = "oi_fault";
        fault["query"] = c.query;
        control(fault);
        // Comparing the whole reply also proves that no partly merged data is returned when one
        // source fails.
        EXPECT_EQ(locations(), json({{"error", {{"message", c.message}, {"status", 400}}}})) << c.query;
        EXPECT_FALSE(last_result);
        // Faults are cleared after each case; a leftover AP fault could otherwise answer for the
        // RRM case that follows.
        control({{"cmd", "oi_fault"}, {"clear", true}});
    }
    // The third source fails by going offline. It stays offline, so the locations_only call below
    // meets the same failure; there only the presence of an error and the absence of data are
    // checked.
    control({{"cmd", "offline"}, {"target", 3}, {"value", true}});
    EXPECT_EQ(locations(), json({{"error", {{"message", "error when getting locations"}, {"status", 400}}}}));
    json resp = call("monitoring.wlc.locations_only");
    EXPECT_FALSE(last_result);
    EXPECT_TRUE(resp.contains("error")) << resp.dump();
    EXPECT_FALSE(resp.contains("data")) << resp.dump();
}

TEST_F(registration_locations_e2e, four_hundred_configured_locations) {
    std::vector<std::string> names;
    // Names run from loc-1000 to loc-1399. Starting at 1000 gives them equal length, so their byte
    // order equals their seeded order.
    for (int i = 0; i < 400; ++i) names.push_back("loc-" + std::to_string(1000 + i));
    seed_locations(names);
    json resp = call("monitoring.wlc.locations_only");
    ASSERT_TRUE(last_result) << resp.dump().substr(0, 300);
    // Compares all 400 names in order, so a list that is cut short, repeated or reordered fails,
    // not just one of the wrong size.
    EXPECT_EQ(resp["data"]["locations"], json(names));
    EXPECT_EQ(locations()["data"].size(), 400u);
}

TEST_F(registration_locations_e2e, the_activator_pages_sorts_registers_and_withdraws) {
    scenario({{"activator_aps",
               {activator_ap("e0:d9:e3:20:00:01", "WP1", "new"), activator_ap("e0:d9:e3:20:00:02", "WP6", "new"),
                activator_ap("e0:d9:e3:20:00:03", "WP3", "rejected")}}});
    // Sorting comes before paging: descending gives WP6, WP3, WP1 and the limit of 2 keeps the
    // first two. The total still counts all 3.
    json resp = activator({{"key", "serial_number"}, {"order", "descending"}, {"limit", "2"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(serials(resp["data"]["lines"]), json({"WP6", "WP3"}));
    EXPECT_EQ(resp["data"]["total_count"], 3);
    // The service renames ip to ip_addr and state to status. The scenario sets neither version nor
    // revision, and these come back as empty strings, not as missing keys.
    EXPECT_EQ(resp["data"]["lines"][0], json({{"mac", "e0:d9:e3:20:00:02"},
                                              {"ip_addr", "192.168.10.5"},
                                              {"status", "new"},
                                              {"board_type", "wap-dual"},
                                              {"sw_version", ""},
                                              {"hw_revision", ""},
                                              {"serial_number", "WP6"}}));
    // Checks only that each of these columns is accepted as a sort key; serial_number was covered
    // by the call above.
    for (char const* key : {"status", "ip_addr", "board_type", "sw_version", "hw_revision", "mac"}) {
        activator({{"key", key}, {"order", "ascending"}});
        EXPECT_TRUE(last_result) << key;
    }

    // The second MAC is not known: the first is registered and audited alone.
    resp = call("monitoring.wlc.registration.add", {{"aps_macs", {"e0:d9:e3:20:00:01", "e0:d9:e3:20:00:09"}}});
    // A partly successful add counts as failed, yet the reply carries both parts: the registered
    // MACs under data and the refused ones, each with its reason, under error.
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["data"], json({{"macs", {"e0:d9:e3:20:00:01"}}}));
    EXPECT_EQ(resp["error"]["status"], 400);
    EXPECT_EQ(resp["error"]["refused"],
              json({{{"mac", "e0:d9:e3:20:00:09"},
                     {"message", "access point e0:d9:e3:20:00:09 is not known to the service activator"}}}));
    // The first count takes in lines for any MAC, the second names the accepted one. Both being 1
    // rules out an audit line for the refused MAC.
    EXPECT_EQ(logged("registered access point"), 1u);
    EXPECT_EQ(logged("registered access point e0:d9:e3:20:00:01"), 1u);
    // Ascending by MAC puts the AP ending in 00:01 first; its state has moved from new to pending.
    EXPECT_EQ(activator({{"key", "mac"}, {"order", "ascending"}})["data"]["lines"][0]["status"], "pending");

    // A rejected AP can be removed too. With nothing refused the reply has data and no error key.
    resp = call("monitoring.wlc.registration.remove", {{"aps_macs", {"e0:d9:e3:20:00:03"}}});
    EXPECT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(resp, json({{"data", {{"macs", {"e0:d9:e3:20:00:03"}}}}}));
    EXPECT_EQ(logged("unregistered access point e0:d9:e3:20:00:03"), 1u);
    EXPECT_EQ(serials(activator()["data"]["lines"]), json({"WP1", "WP6"}));
}

TEST_F(registration_locations_e2e, vaps_of_all_aps_or_of_one_location) {
    json one = {{"mac", "e0:d9:e3:10:00:01"}, {"hostname", "ap-1"}, {"location", "hq"}};
    one["vaps"] = {{{"mac", "e0:d9:e3:10:01:01"},
                    {"ssid", "corp"},
                    {"band", "5g"},
                    {"radio", "wlan1"},
                    {"vlan-id", 10},
                    {"interface", "wlan1-0"},
                    {"auth-type", "wpa2"}}};
    json two = {{"mac", "e0:d9:e3:10:00:02"}, {"hostname", "ap-2"}, {"location", "lab"}};
    // The second VAP is marked invalid and must be left out, so three seeded VAPs give two rows.
    two["vaps"] = {{{"mac", "e0:d9:e3:10:02:01"}, {"ssid", "guest"}, {"band", "2g"}, {"radio", "wlan0"}},
                   {{"mac", "e0:d9:e3:10:02:02"}, {"ssid", "corp"}, {"band", "6g"}, {"valid", false}}};
    // Both clients match the first AP's VAP in AP MAC, SSID and band, which makes its client_cnt
    // 2.
    json clients = {{{"mac", "a4:83:e7:00:00:01"}, {"ap-mac", "e0:d9:e3:10:00:01"}, {"ssid", "corp"}, {"band", "5g"}},
                    {{"mac", "a4:83:e7:00:00:02"}, {"ap-mac", "e0:d9:e3:10:00:01"}, {"ssid", "corp"}, {"band", "5g"}}};
    scenario({{"aps", {one, two}}, {"clients", clients}});

    json resp = call("monitoring.wlc.connected_ap_vaps");
    ASSERT_TRUE(last_result) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 2u) << resp.dump();
    // The scenario supplies no radio_id or vap_id; for radio wlan1 and interface wlan1-0 they are
    // expected as 1 and 0.
    EXPECT_EQ(resp["data"][0], json({{"mac", "e0:d9:e3:10:00:01"},
                                     {"bssid", "e0:d9:e3:10:01:01"},
                                     {"client_cnt", 2},
                                     {"radio_id", 1},
                                     {"vap_id", 0},
                                     {"vlan_id", 10},
                                     {"band", "5g"},
                                     {"hostname", "ap-1"},
                                     {"location", "hq"},
                                     {"interface", "wlan1-0"},
                                     {"radio", "wlan1"},
                                     {"ssid", "corp"},
                                     {"auth_type", "wpa2"}}));
    EXPECT_EQ(resp["data"][1]["bssid"], "e0:d9:e3:10:02:01");

    resp = call("monitoring.wlc.connected_ap_vaps.get_by_location", {{"location", "hq"}});
    ASSERT_EQ(resp["data"].size(), 1u) << resp.dump();
    EXPECT_EQ(resp["data"][0]["ssid"], "corp");
    // An empty location matches no AP; it does not stand for all locations.
    EXPECT_EQ(call("monitoring.wlc.connected_ap_vaps.get_by_location", {{"location", ""}})["data"], json::array());
}

}  // namespace
