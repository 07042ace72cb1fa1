// Update, reboot and move of access points against the simulated device: one
// command per access point with each answer judged, and the move's creations
// of missing settings before its one transaction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plugin_device.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// The three access points play different parts: kAp1 starts with settings at location hall, kAp2
// has no settings, and kAp3 has settings without a location. Changing what SetUp seeds for one of
// them changes the creations and locations the move tests expect.
std::string const kAp1 = "e0:d9:e3:10:00:01";
std::string const kAp2 = "e0:d9:e3:10:00:02";
std::string const kAp3 = "e0:d9:e3:10:00:03";
// Everything before the request's JSON. A test completes it with the bridge object's dump and the
// closing "#>".
std::string const kUpdate = "@UPRE|wlc|wlc-connected-aps|#|OBJ_DO|update req-to-bridge <#";

// Starts each test with three connected access points, two of which have settings, and with both
// logs emptied. Tests then compare what the plug-in sent exactly: queries() shows the operational
// requests, changes() the configuration writes, while ap_line() and location_of() read the
// resulting state back through the plug-in.
class ap_operations_e2e : public testing_support::plugin_device {
protected:
    ap_operations_e2e() { breadcrumbs = "APs"; }
    void SetUp() override {
        plugin_device::SetUp();
        json aps = json::array();
        for (auto const& mac : {kAp1, kAp2, kAp3})
            aps.push_back({{"mac", mac}, {"uptime", 5000}, {"last-reboot-reason", "power on"}});
        // All three are connected with an uptime of 5000, so a later 0 can only come from a
        // restart.
        control({{"cmd", "oi_scenario"}, {"replace", {{"aps", aps}}}});
        // Locations are created before the setting that refers to one, and each settings object
        // before its attributes. Nothing is created for kAp2, which is what makes a move create
        // it.
        control({{"cmd", "cfg_seed"},
                 {"datastore", "both"},
                 {"lines",
                  {"wlc|locations|#|OBJ_CREATE|hall", "wlc|locations|#|OBJ_CREATE|lab", "wlc|aps|#|OBJ_CREATE|" + kAp1,
                   "wlc|aps|" + kAp1 + "|#|ATTR_SET|location|hall", "wlc|aps|#|OBJ_CREATE|" + kAp3}}});
        // Set-up traffic must not count in the exact comparisons. The query log is emptied by
        // command, whereas reading configuration_texts() empties that log, so its result is
        // dropped here.
        control({{"cmd", "oi_queries_clear"}});
        configuration_texts();
    }
    json queries() { return control({{"cmd", "oi_queries"}})["queries"]; }
    // The AP's line in the AP table.
    json ap_line(std::string const& mac) {
        // The first page of 25 holds all the seeded access points, and the cache is refreshed so
        // that a reboot just made shows up.
        json resp = call("monitoring.wlc.connected_aps", {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}});
        for (auto const& line : resp["data"]["lines"])
            if (line["mac"] == mac) return line;
        // An access point missing from the table gives null. Indexing that yields null again, so a
        // caller's comparison with a number fails instead of throwing.
        return json();
    }
    // The list is taken as JSON, so a test can pass an empty one as json::array().
    json move(json macs, std::string const& location) {
        return call("monitoring.wlc.access_point.change_location", {{"macs", macs}, {"location", location}});
    }
    std::string location_of(std::string const& mac) {
        json resp = call("configuration.wlc.ap_personal_settings.get_one", {{"mac", mac}});
        return resp.contains("error") ? "<none>" : resp["data"].value("location", std::string("<none>"));
    }
    // The configuration manager's texts that change something (reads left out).
    texts changes() {
        // Reading the log empties it, so each call covers the time since the previous one, and the
        // reads filtered out are gone as well. "OBJ_GET" also matches OBJ_GET_BY_FILTER.
        texts out;
        for (auto const& t : configuration_texts())
            if (t.find("OBJ_GET") == std::string::npos && t.find("ATTR_GET") == std::string::npos) out.push_back(t);
        return out;
    }
};

// Covers order, repeats and the empty list. A MAC given twice is sent twice, reported twice and
// audited twice; nothing is merged.
TEST_F(ap_operations_e2e, update_sends_each_element_unchanged_in_its_bridge_request) {
    struct row {
        char const* what;
        json macs;
        json sent;  // the bridge objects, in order
        json updated;
    } const rows[] = {
        {"one MAC", {kAp1}, {{{"filter", kAp1}, {"filter-type", "mac"}, {"shadow", true}}}, {kAp1}},
        {"a MAC twice",
         {kAp2, kAp2},
         {{{"filter", kAp2}, {"filter-type", "mac"}, {"shadow", true}},
          {{"filter", kAp2}, {"filter-type", "mac"}, {"shadow", true}}},
         {kAp2, kAp2}},
        {"none", json::array(), json::array(), json::array()},
    };
    for (auto const& r : rows) {
        control({{"cmd", "oi_queries_clear"}});
        json resp = call("monitoring.wlc.update_access_point.update", {{"macs", r.macs}});
        EXPECT_EQ(resp, json({{"data", {{"macs", r.updated}}}})) << r.what;
        json expected = json::array();
        // The dump writes keys in alphabetical order, so the order in which the rows list them
        // does not matter.
        for (auto const& b : r.sent) expected.push_back(kUpdate + b.dump() + "#>");
        EXPECT_EQ(queries(), expected) << r.what;
    }
    EXPECT_EQ(queries().size(), 0u);
    control({{"cmd", "oi_queries_clear"}});
    call("monitoring.wlc.update_access_point.update", {{"macs", {kAp1}}});
    // The same request is written out by hand here, so the exact bytes are pinned without relying
    // on dump().
    EXPECT_EQ(queries(), json({kUpdate + "{\"filter\":\"" + kAp1 + "\",\"filter-type\":\"mac\",\"shadow\":true}#>"}));
    // Audit counts run through the whole test: kAp1 was updated by the first row and by the call
    // just above, kAp2 twice by the row that repeats it.
    EXPECT_EQ(logged("updated firmware on AP with MAC '" + kAp1 + "'"), 2u);
    EXPECT_EQ(logged("updated firmware on AP with MAC '" + kAp2 + "'"), 2u);

    // Elements of other types go into the filter as they are; the service
    // refuses them, and they are reported under "error", never audited.
    control({{"cmd", "oi_queries_clear"}});
    json resp = call("monitoring.wlc.update_access_point.update", {{"macs", {5, {{"a", 1}}, kAp3}}});
    // One refused element makes the whole call fail, although kAp3, the last in the list, is still
    // sent and reported as updated.
    EXPECT_FALSE(last_result);
    EXPECT_EQ(queries(), json({kUpdate + "{\"filter\":5,\"filter-type\":\"mac\",\"shadow\":true}#>",
                               kUpdate + "{\"filter\":{\"a\":1},\"filter-type\":\"mac\",\"shadow\":true}#>",
                               kUpdate + "{\"filter\":\"" + kAp3 + "\",\"filter-type\":\"mac\",\"shadow\":true}#>"}));
    EXPECT_EQ(resp["data"], json({{"macs", {kAp3}}}));
    EXPECT_EQ(resp["error"]["status"], 400);
    // A refused element comes back with its own JSON type, the number 5 and not the text "5", so
    // the caller can match it to its request.
    EXPECT_EQ(resp["error"]["refused"][0]["mac"], 5);
    EXPECT_EQ(resp["error"]["refused"][1]["mac"], json({{"a", 1}}));
    // Two for kAp1, two for kAp2 and one for kAp3; the two refused elements add nothing.
    EXPECT_EQ(logged("updated firmware on AP with MAC"), 5u);
}

// A refusal in the middle of the list must not stop the rest: kAp3 comes after the refused kAp2
// and is still restarted.
TEST_F(ap_operations_e2e, reboot_reports_the_refused_ap_and_restarts_the_others) {
    control({{"cmd", "oi_refuse"}, {"mac", kAp2}, {"text", "ap is busy"}});
    json resp = call("monitoring.wlc.reboot_access_point.reboot", {{"macs", {kAp1, kAp2, kAp3}}});
    EXPECT_FALSE(last_result);
    // The reply carries both parts at once: the restarted access points under "data", the refused
    // one under "error", whose general message repeats the refusal's text.
    EXPECT_EQ(resp, json({{"data", {{"macs", {kAp1, kAp3}}}},
                          {"error",
                           {{"status", 400},
                            {"message", "ap is busy"},
                            {"refused", {{{"mac", kAp2}, {"message", "ap is busy"}}}}}}}));
    EXPECT_EQ(queries(), json({"@UPRE|wlc|wlc-connected-aps|#|OBJ_DO|reboot " + kAp1,
                               "@UPRE|wlc|wlc-connected-aps|#|OBJ_DO|reboot " + kAp2,
                               "@UPRE|wlc|wlc-connected-aps|#|OBJ_DO|reboot " + kAp3}));
    // The general text counts kAp1 and kAp3; the narrower one shows that the refused access point
    // left no audit entry.
    EXPECT_EQ(logged("rebooted access point"), 2u);
    EXPECT_EQ(logged("rebooted access point " + kAp2), 0u);
    json line = ap_line(kAp1);
    EXPECT_EQ(line["uptime"], 0) << line.dump();
    EXPECT_EQ(line["last_reboot_reason"], "rebooted by the controller");
    EXPECT_EQ(ap_line(kAp2)["uptime"], 5000);

    // An AP that is not connected is refused with the service's text.
    resp = call("monitoring.wlc.reboot_access_point.reboot", {{"macs", {"e0:d9:e3:10:00:09"}}});
    EXPECT_EQ(resp["error"]["message"], "access point e0:d9:e3:10:00:09 is not connected");

    // A bad element sends nothing.
    control({{"cmd", "oi_queries_clear"}});
    // The whole list is checked before the first command. kAp1 is valid and comes first, yet it is
    // not rebooted because the element at index 1 is a number.
    resp = call("monitoring.wlc.reboot_access_point.reboot", {{"macs", {kAp1, 7}}});
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "macs.1") << resp.dump();
    EXPECT_EQ(queries(), json::array());

    // No answer at all: 500 and nothing audited.
    control({{"cmd", "oi_fault"}, {"query", "wlc|wlc-connected-aps"}, {"status", 8}});
    resp = call("monitoring.wlc.reboot_access_point.reboot", {{"macs", {kAp3}}});
    EXPECT_EQ(resp["data"], json({{"macs", json::array()}}));
    EXPECT_EQ(resp["error"]["status"], 500);
    // Still the two entries of the first call: neither the unconnected access point, the bad list
    // nor the unanswered command added one.
    EXPECT_EQ(logged("rebooted access point"), 2u);
}

TEST_F(ap_operations_e2e, move_creates_missing_settings_then_sets_every_location_in_one_transaction) {
    json resp = move({kAp1, kAp2, kAp3}, "lab");
    EXPECT_EQ(resp, json({{"data", {{"location", "lab"}, {"macs", {kAp1, kAp2, kAp3}}}}}));
    // The creation for kAp2 is a command of its own and must come first, since the transaction
    // sets an attribute on that object. The transaction is one text: the head "@A|CA|", then one
    // line per access point in request order, joined by line breaks.
    EXPECT_EQ(changes(), texts({"CA|wlc|aps|#|OBJ_CREATE|" + kAp2,
                                "@A|CA|wlc|aps|" + kAp1 + "|#|ATTR_SET|location|lab\nwlc|aps|" + kAp2 +
                                    "|#|ATTR_SET|location|lab\nwlc|aps|" + kAp3 + "|#|ATTR_SET|location|lab"}));
    for (auto const& mac : {kAp1, kAp2, kAp3}) {
        EXPECT_EQ(location_of(mac), "lab") << mac;
        EXPECT_EQ(logged("moved access point " + mac + " to location lab"), 1u) << mac;
    }
    // Together these show that kAp2 was the only object created; kAp1 and kAp3 already had
    // settings.
    EXPECT_EQ(logged("created object " + kAp2), 1u);
    EXPECT_EQ(logged("created object"), 1u);

    // An empty list sends the transaction's head alone.
    resp = move(json::array(), "hall");
    EXPECT_EQ(resp, json({{"data", {{"location", "hall"}, {"macs", json::array()}}}}));
    EXPECT_EQ(changes(), texts({"@A|CA|"}));
}

// The rows use kAp2 because it has no settings: a check made too late would show up as a creation.
TEST_F(ap_operations_e2e, bad_moves_change_nothing) {
    struct row {
        char const* what;
        json args;
        std::string name;  // of the validation error; "" for a plain message
        std::string message;
    } const rows[] = {
        {"line break in the location", {{"macs", {kAp2}}, {"location", "la\nb"}}, "location", ""},
        {"separator in the location", {{"macs", {kAp2}}, {"location", "lab|x"}}, "location", ""},
        {"a MAC that is not a text", {{"macs", {kAp2, 3}}, {"location", "lab"}}, "macs.1", ""},
        {"a separator in a MAC", {{"macs", {kAp2 + "|x"}}, {"location", "lab"}}, "macs.0", ""},
        {"no location", {{"macs", {kAp2}}}, "", "Missing field"},
    };
    for (auto const& r : rows) {
        json resp = call("monitoring.wlc.access_point.change_location", r.args);
        EXPECT_FALSE(last_result) << r.what;
        EXPECT_EQ(resp["error"]["status"], 400) << r.what << resp.dump();
        // The row without a location is answered by a plain message, so it has no list of field
        // errors to look into.
        if (!r.name.empty()) {
            EXPECT_EQ(resp["error"]["errors"][0]["name"], r.name) << r.what << resp.dump();
        }
        // The unfiltered log is compared, so a bad request must not even cause a read of the
        // settings.
        EXPECT_EQ(configuration_texts(), texts()) << r.what;
    }
    // These arguments are valid, so the refusal comes from the RU mode alone, and again before the
    // configuration manager is contacted.
    json resp =
        call_as(in_mode("RU"), "monitoring.wlc.access_point.change_location", {{"macs", {kAp2}}, {"location", "lab"}});
    EXPECT_EQ(resp, json({{"error", {{"message", "Edit Mode not enabled"}, {"status", 400}}}}));
    EXPECT_EQ(configuration_texts(), texts());
    EXPECT_EQ(logged("moved access point"), 0u);
}

TEST_F(ap_operations_e2e, refused_creations_and_transactions) {
    // The pattern hits just the creation for kAp2, so the move goes on with the two access points
    // that have settings.
    control({{"cmd", "cfg_refuse"}, {"pattern", "*OBJ_CREATE|" + kAp2}, {"text", "no room"}});
    json resp = move({kAp1, kAp2, kAp3}, "lab");
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["data"], json({{"location", "lab"}, {"macs", {kAp1, kAp3}}}));
    EXPECT_EQ(resp["error"]["refused"], json({{{"mac", kAp2}, {"message", "no room"}}})) << resp.dump();
    // The transaction is the last change sent, and it must leave kAp2 out, since there is no
    // object to set a location on.
    EXPECT_EQ(changes().back(),
              "@A|CA|wlc|aps|" + kAp1 + "|#|ATTR_SET|location|lab\nwlc|aps|" + kAp3 + "|#|ATTR_SET|location|lab");
    EXPECT_EQ(location_of(kAp2), "<none>");
    EXPECT_EQ(logged("moved access point"), 2u);
    control({{"cmd", "cfg_refuse"}, {"clear", true}});

    // A refused transaction keeps the settings already created.
    control({{"cmd", "cfg_refuse"}, {"pattern", "@A|CA|*"}, {"text", "locked"}});
    resp = move({kAp2}, "hall");
    EXPECT_EQ(resp, json({{"error", {{"message", "moving failed"}, {"status", 400}}}}));
    control({{"cmd", "cfg_refuse"}, {"clear", true}});
    EXPECT_EQ(location_of(kAp2), "");
    EXPECT_EQ(logged("moved access point " + kAp2), 0u);

    // The list of settings cannot be read: nothing is created.
    changes();
    control({{"cmd", "offline"}, {"target", 3}, {"value", true}});
    // This MAC has no settings, so taking the failed read for an empty list would lead to a
    // creation.
    resp = move({"e0:d9:e3:10:00:09"}, "hall");
    EXPECT_EQ(resp["error"]["status"], 500);
    control({{"cmd", "offline"}, {"target", 3}, {"value", false}});
    EXPECT_EQ(changes(), texts());
}

}  // namespace
