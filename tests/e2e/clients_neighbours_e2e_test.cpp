// Wireless clients and AP neighbours against the simulated device: the
// service filters, sorts and pages them, counts clients by band, clears
// clients one MAC at a time and shifts nothing itself.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "support/plugin_device.h"

namespace {

using json = nlohmann::json;

json client(std::string const& mac, std::string const& ap, std::string const& band, int rssi) {
    return json{{"mac", mac}, {"ap-mac", ap}, {"band", band}, {"rssi", rssi}, {"ssid", "corp"}, {"ip", "10.1.0.1"}};
}

json neighbour(std::string const& mac, bool controlled, int seen) {
    return json{{"vap-mac", mac},
                {"ssid", controlled ? "corp" : "cafe"},
                {"channel", 36},
                {"bandwidth", "80"},
                {"rssi", -70},
                {"last-seen-time", seen},
                {"encrypted", controlled},
                {"controlled-by-wlc", controlled}};
}

std::string local_text(time_t when) {
    struct tm t {};
    localtime_r(&when, &t);
    char buf[32];
    strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &t);
    return buf;
}

class clients_neighbours_e2e : public testing_support::plugin_device {
protected:
    clients_neighbours_e2e() { breadcrumbs = "clients"; }
    void SetUp() override {
        plugin_device::SetUp();
        json aps = {{{"mac", "e0:d9:e3:10:00:01"}, {"hostname", "ap-1"}, {"location", "hq"}},
                    {{"mac", "e0:d9:e3:10:00:02"}, {"hostname", "ap-2"}, {"location", "lab"}}};
        aps[0]["neighbours"] = {neighbour("3c:84:6a:01:00:01", false, 1000),
                                neighbour("e0:d9:e3:10:02:02", true, 5000)};
        aps[1]["neighbours"] = json::array({neighbour("3c:84:6a:01:00:03", false, 9000)});
        json clients = {client("a4:83:e7:00:00:01", "e0:d9:e3:10:00:01", "2g", -50),
                        client("a4:83:e7:00:00:02", "e0:d9:e3:10:00:01", "5g", -70),
                        client("a4:83:e7:00:00:03", "e0:d9:e3:10:00:02", "5g", -40),
                        client("a4:83:e7:00:00:04", "e0:d9:e3:10:00:02", "6g", -60)};
        control({{"cmd", "oi_scenario"}, {"replace", {{"aps", aps}, {"clients", clients}}}});
    }
    json list(json extra = json::object()) {
        json args = {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}};
        for (auto const& e : extra.items()) args[e.key()] = e.value();
        return call("monitoring.wlc.clients", args);
    }
    json macs_of(json const& lines, char const* key = "mac") {
        json macs = json::array();
        for (auto const& l : lines) macs.push_back(l[key]);
        return macs;
    }
    json queries() { return control({{"cmd", "oi_queries"}})["queries"]; }
};

TEST_F(clients_neighbours_e2e, the_service_filters_sorts_pages_and_counts_bands) {
    json resp = list({{"key", "rssi"}, {"order", "descending"}, {"offset", "1"}, {"limit", "2"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(macs_of(resp["data"]["lines"]), json({"a4:83:e7:00:00:01", "a4:83:e7:00:00:04"}));
    EXPECT_EQ(resp["data"]["total_count"], 4);
    EXPECT_EQ(resp["data"]["client_count_2g"], 1);
    EXPECT_EQ(resp["data"]["client_count_5g"], 2);
    EXPECT_EQ(resp["data"]["client_count_6g"], 1);
    // The AP's host name and location stand in for the client's.
    EXPECT_EQ(resp["data"]["lines"][0]["ap_hostname"], "ap-1");
    EXPECT_EQ(resp["data"]["lines"][1]["location"], "lab");

    resp = list({{"filter_parameter", {{"band", "5g"}}}});
    EXPECT_EQ(resp["data"]["total_count"], 2);
    EXPECT_EQ(resp["data"]["client_count_2g"], 0);
    EXPECT_EQ(resp["data"]["client_count_5g"], 2);
    resp = list({{"filter_parameter", {{"ap-mac", "E0:D9:E3:10:00:02"}, {"location", "lab"}}}});
    EXPECT_EQ(macs_of(resp["data"]["lines"]), json({"a4:83:e7:00:00:03", "a4:83:e7:00:00:04"}));

    // One client: the filter names it.
    resp = call("monitoring.wlc.clients",
                {{"client-mac", "a4:83:e7:00:00:03"}, {"filter_parameter", {{"mac", "a4:83:e7:00:00:03"}}}});
    EXPECT_EQ(resp["data"]["mac"], "a4:83:e7:00:00:03");
    EXPECT_EQ(resp["data"]["band"], "5g");
    EXPECT_EQ(resp["data"].size(), 40u);

    // The MAC asked for is the client answered: alone, typed in upper case,
    // with a page that would start past it; an unknown one is not found.
    json const page = {{"offset", "2"}, {"limit", "1"}, {"update-cache", "false"}};
    for (json args : {json{{"client-mac", "a4:83:e7:00:00:03"}}, json{{"client-mac", "A4:83:E7:00:00:03"}}, page}) {
        args["client-mac"] = args.value("client-mac", "a4:83:e7:00:00:03");
        resp = call("monitoring.wlc.clients", args);
        EXPECT_EQ(resp["data"]["mac"], "a4:83:e7:00:00:03") << args.dump() << resp.dump();
    }
    json unknown = page;
    unknown["client-mac"] = "a4:83:e7:00:00:99";
    EXPECT_EQ(call("monitoring.wlc.clients", unknown), json({{"error", {{"message", "client not found"}, {"status", 400}}}}));
}

TEST_F(clients_neighbours_e2e, clearing_stops_at_a_refusal_and_reports_what_was_cleared) {
    control({{"cmd", "oi_refuse"}, {"mac", "a4:83:e7:00:00:02"}, {"text", "client is roaming"}});
    control({{"cmd", "oi_queries_clear"}});
    json macs = {"a4:83:e7:00:00:01", "a4:83:e7:00:00:02", "a4:83:e7:00:00:03"};
    json resp = call("monitoring.wlc.clients.delete_by_macs_list", {{"macs", macs}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp,
              json({{"data", {{"macs", {"a4:83:e7:00:00:01"}}}},
                    {"error", {{"status", 500}, {"message", "client is roaming"}, {"mac", "a4:83:e7:00:00:02"}}}}));
    EXPECT_EQ(queries(), json({"@UPRE|wlc|wlc-connected-ap-clients|#|OBJ_DO|clear a4:83:e7:00:00:01",
                               "@UPRE|wlc|wlc-connected-ap-clients|#|OBJ_DO|clear a4:83:e7:00:00:02"}));
    EXPECT_EQ(macs_of(list()["data"]["lines"]), json({"a4:83:e7:00:00:02", "a4:83:e7:00:00:03", "a4:83:e7:00:00:04"}));
    EXPECT_EQ(logged("deauthenticated client"), 1u);
    EXPECT_EQ(logged("on page 'clients' deauthenticated client a4:83:e7:00:00:01"), 1u);

    // A MAC the service does not know is refused with its text.
    resp = call("monitoring.wlc.clients.delete_by_macs_list", {{"macs", {"a4:83:e7:00:00:01"}}});
    EXPECT_EQ(resp["data"], json({{"macs", json::array()}}));
    EXPECT_EQ(resp["error"]["message"], "client a4:83:e7:00:00:01 is not connected");

    resp = call("monitoring.wlc.clients.delete_by_macs_list", {{"macs", {"a4:83:e7:00:00:03"}}});
    EXPECT_EQ(resp, json({{"data", {{"macs", {"a4:83:e7:00:00:03"}}}}}));
}

TEST_F(clients_neighbours_e2e, bad_elements_send_nothing) {
    control({{"cmd", "oi_queries_clear"}});
    struct bad_case {
        json macs;
        std::string name;
    };
    bad_case const cases[] = {
        {{"a4:83:e7:00:00:01", "a|b"}, "macs.1"},
        {{"a4:83:e7:00:00:01", 5}, "macs.1"},
        {{"a4:83:e7:00:00:01\nOBJ_DO"}, "macs.0"},
    };
    for (auto const& c : cases) {
        json resp = call("monitoring.wlc.clients.delete_by_macs_list", {{"macs", c.macs}});
        EXPECT_FALSE(last_result);
        EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], c.name) << resp.dump();
        EXPECT_FALSE(resp.contains("data"));
    }
    EXPECT_EQ(queries(), json::array());
    EXPECT_EQ(list()["data"]["total_count"], 4);
    EXPECT_EQ(call("monitoring.wlc.clients.delete_by_macs_list", {{"macs", json::array()}}),
              json({{"data", {{"macs", json::array()}}}}));
    EXPECT_EQ(call("monitoring.wlc.clients.delete_by_macs_list", {{"macs", "a4:83:e7:00:00:01"}})["error"]["message"],
              "Type array expected, actual type: string");
    EXPECT_EQ(logged("deauthenticated client"), 0u);
}

TEST_F(clients_neighbours_e2e, an_unreachable_service) {
    control({{"cmd", "oi_fault"}, {"query", "wlc|wlc-connected-ap-clients"}, {"status", 8}});
    EXPECT_EQ(list()["error"], json({{"message", "executing failed"}, {"status", 500}}));
    EXPECT_EQ(call("monitoring.wlc.clients", {{"client-mac", "a4:83:e7:00:00:01"}})["error"],
              json({{"message", "client not found"}, {"status", 400}}));
    json resp = call("monitoring.wlc.clients.delete_by_macs_list", {{"macs", {"a4:83:e7:00:00:01"}}});
    EXPECT_EQ(resp["error"], json({{"status", 500}, {"message", "executing failed"}, {"mac", "a4:83:e7:00:00:01"}}));
}

TEST_F(clients_neighbours_e2e, neighbours_of_an_ap_by_type_and_time) {
    json resp = call("monitoring.wlc.access_point.neighbours", {{"ap-mac", "e0:d9:e3:10:00:01"}});
    ASSERT_TRUE(last_result) << resp.dump();
    ASSERT_EQ(resp["data"]["total_count"], 2) << resp.dump();
    json const& first = resp["data"]["lines"][0];
    EXPECT_EQ(first["vap_mac"], "3c:84:6a:01:00:01");
    EXPECT_EQ(first["bandwidth"], 80);
    EXPECT_EQ(first["last_seen_time"], local_text(1000));
    EXPECT_EQ(first["controlled_by_wlc"], false);

    struct filter_case {
        json filter;
        json macs;
    };
    filter_case const cases[] = {
        {{{"neighbour-type", "controlled"}}, {"e0:d9:e3:10:02:02"}},
        {{{"neighbour-type", "foreign"}}, {"3c:84:6a:01:00:01", "3c:84:6a:01:00:03"}},
        {{{"last-seen-time", {2000, 9000}}}, {"e0:d9:e3:10:02:02", "3c:84:6a:01:00:03"}},
    };
    for (auto const& c : cases) {
        json args = {{"offset", "0"},           {"limit", "10"},
                     {"update-cache", "false"}, {"filter_parameter", c.filter},
                     {"key", "vap_mac"},        {"order", "ascending"}};
        resp = call("monitoring.wlc.access_point.neighbours", args);
        json macs = json::array();
        for (auto const& l : resp["data"]["lines"]) macs.push_back(l["vap_mac"]);
        json want = c.macs;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(macs, want) << c.filter.dump() << resp.dump();
    }
}

}  // namespace
