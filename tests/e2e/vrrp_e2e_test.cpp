// VRRP instances of the bridges and the bridges' VRRP switches end to end:
// the plug-in against the simulated device, whose configuration manager
// holds the instances with their priorities and virtual addresses, the
// cluster object and the bridges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "qiv_secret.h"
#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "support/temp_root.h"
#include "support/webd_device.h"

namespace {

using testing_support::devsim_process;
using testing_support::temp_root;

// Path of instance 7 on bridge 2. It must stay defined ahead of kConfiguration: objects of one
// source file are initialized in the order of their definitions, and the table below builds its
// strings from this one.
std::string const kSeven = "ip-interfaces|vrrps|ipv4 7 bridge 2";

// The order of the lines matters. An object is created before a line sets one of its attributes,
// and instance 7 comes before instance 3 on bridge 2, which is the order in which get_all is
// expected to list them. Instance 3 gets nothing but a primary address, so it shows what unset
// attributes read as.
std::vector<std::string> const kConfiguration = {
    "bridges|#|OBJ_CREATE|bridge 1",
    "bridges|#|OBJ_CREATE|bridge 2",
    "bridges|bridge 2|#|ATTR_SET|vrrp-force-forward-vlan|true",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 4 bridge 1",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 7 bridge 2",
    kSeven + "|#|ATTR_SET|enable|true",
    kSeven + "|#|ATTR_SET|version|3",
    kSeven + "|#|ATTR_SET|nopreempt|true",
    kSeven + "|#|ATTR_SET|preempt-delay|30",
    kSeven + "|#|ATTR_SET|adversity|2",
    kSeven + "|#|ATTR_SET|group|5",
    kSeven + "|#|ATTR_SET|authentication-key|ascii-text none 736563726574",  // "secret"
    kSeven + "|#|ATTR_SET|authentication-algorithm|cleartext",
    kSeven + "|#|ATTR_SET|source-ip|10.0.0.2",
    kSeven + "|#|ATTR_SET|garp-delay|6",
    kSeven + "|#|ATTR_SET|garp-repeat|2",
    kSeven + "|#|ATTR_SET|garp-refresh|60",
    kSeven + "|#|ATTR_SET|garp-refresh-repeat|3",
    kSeven + "|#|ATTR_SET|primary-virtual-ip|10.0.0.1/24",
    kSeven + "|#|ATTR_SET|force-up|true",
    kSeven + "|priorities|#|OBJ_CREATE|u0",
    kSeven + "|priorities|u0|#|ATTR_SET|priority|120",
    kSeven + "|priorities|#|OBJ_CREATE|u1",
    kSeven + "|priorities|u1|#|ATTR_SET|priority|110",
    kSeven + "|virtual-ips|#|OBJ_CREATE|10.0.0.10/24",
    kSeven + "|virtual-ips|#|OBJ_CREATE|10.0.0.11/32",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 3 bridge 2",
    "ip-interfaces|vrrps|ipv4 3 bridge 2|#|ATTR_SET|primary-virtual-ip|10.0.0.5",
};

class vrrp_e2e : public testing_support::plugin_device {
protected:
    // The base set-up comes first, since the seeding talks to the device. Both datastores get the
    // same lines, so a read finds them whichever datastore the caller's edit mode selects.
    void SetUp() override {
        plugin_device::SetUp();
        control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", kConfiguration}});
    }
    // Makes the call as a session in the given mode. "CA" stands for a caller holding the
    // candidate configuration, "RU" for one on the running configuration.
    json call_in(std::string const& mode, std::string const& method, json args) {
        return call_as(in_mode(mode), method, std::move(args));
    }
    // The tests count on a call returning just the texts recorded since the one before: the second
    // row of the switch test expects its own transaction alone, without that of the first row.
    std::vector<std::string> sent() { return configuration_texts(); }
};

TEST_F(vrrp_e2e, instances_read_as_configured) {
    json all = call("configuration.bridges.vrrp.get_all", {{"id", "bridge 2"}});
    ASSERT_EQ(all["data"].size(), 2u) << all.dump();
    // Instance 7 is the first element because it was created first; the numbers are not sorted, or
    // 3 would lead.
    json seven = all["data"][0];
    std::string secret;
    // The encrypted text itself is not compared. Decrypting it shows that it stands for the
    // configured key.
    ASSERT_TRUE(qiv_secret::decrypt(seven["authentication_key"].get<std::string>(), secret)) << seven.dump();
    EXPECT_EQ(secret, "secret") << "the key is shown in its encrypted form";
    // With the key checked, it is taken out so that one comparison covers the exact set of
    // remaining members; a missing or an extra member fails the test.
    seven.erase("authentication_key");
    // The types count as much as the values: group and garp_refresh are text, while the other
    // counters and delays are numbers. Units u0 and u1 become 0 and 1, and the single priority is
    // that of unit 0, here 120. The input mode reads as encrypted although the key was configured
    // with "none".
    EXPECT_EQ(seven,
              (json{
                  {"id", 7},
                  {"enable", true},
                  {"version", 3},
                  {"group", "5"},
                  {"priority", 120},
                  {"priorities",
                   {{{"id", "0"}, {"unit", 0}, {"priority", 120}}, {{"id", "1"}, {"unit", 1}, {"priority", 110}}}},
                  {"nopreempt", true},
                  {"preempt_delay", 30},
                  {"adversity", 2},
                  {"garp_delay", 6},
                  {"garp_repeat", 2},
                  {"garp_refresh", "60"},
                  {"garp_refresh_repeat", 3},
                  {"force_up", true},
                  {"source_ip", "10.0.0.2"},
                  {"virtual_ips", {{{"id", "0"}, {"addr", "10.0.0.10/24"}}, {{"id", "1"}, {"addr", "10.0.0.11/32"}}}},
                  {"primary_virtual_ip", "10.0.0.1/24"},
                  {"authentication_key_input_mode", "ascii-text encrypted"},
                  {"authentication_algorithm", "cleartext"},
              }));
    // Unset attributes do not drop out of the answer. Group, garp_refresh and the key read as
    // empty text, the algorithm as md5 and the priority as 100.
    json three = all["data"][1];
    EXPECT_EQ(three["id"], 3);
    EXPECT_EQ(three["primary_virtual_ip"], "10.0.0.5");
    EXPECT_EQ(three["group"], "");
    EXPECT_EQ(three["garp_refresh"], "");
    EXPECT_EQ(three["authentication_key"], "");
    EXPECT_EQ(three["authentication_algorithm"], "md5");
    EXPECT_EQ(three["priority"], 100);

    // The id is asked for as text, "3", although the answer carries it as a number. The result is
    // the same object that get_all lists.
    EXPECT_EQ(call("configuration.bridges.vrrp.get_one", {{"id", "bridge 2"}, {"vrrp_id", "3"}}),
              (json{{"data", all["data"][1]}}));
    // As a cluster, this device (unit 1) takes the priority of its own unit.
    control({{"cmd", "cfg_apply"}, {"text", "cluster|#|ATTR_SET|enable|true"}});
    // The same instance gave 120 before the cluster was enabled; 110 is the value configured for
    // u1.
    EXPECT_EQ(call("configuration.bridges.vrrp.get_one", {{"id", "bridge 2"}, {"vrrp_id", "7"}})["data"]["priority"],
              110);
}

TEST_F(vrrp_e2e, bridges_without_instances_and_bad_ids) {
    // A null in "all" means that just the number of instances is checked for that row.
    struct row {
        char const* id;
        json all;
        json one;
    };
    // The refusal names the argument and the type it failed; get_all and get_one are expected to
    // give the same one.
    json const refused_id = {
        {"error",
         {{"status", 400},
          {"errors", {{{"name", "id"}, {"desc", {{"msg", "Not a valid number"}, {"type", "TYPE_BRIDGE"}}}}}}}}};
    // Bridge 1 has one instance, number 4. Bridge 9 does not exist but has a well-formed id, so
    // its list is empty and no error. "bridge x" has no number and is refused before any lookup
    // result matters.
    std::vector<row> const rows = {
        {"bridge 1", nullptr, testing_support::error_400("vrrp not found")},
        {"bridge 9", {{"data", json::array()}}, testing_support::error_400("vrrp not found")},
        {"bridge x", refused_id, refused_id},
    };
    for (auto const& r : rows) {
        json all = call("configuration.bridges.vrrp.get_all", {{"id", r.id}});
        if (r.all.is_null())
            EXPECT_EQ(all["data"].size(), 1u) << r.id;
        else
            EXPECT_EQ(all, r.all) << r.id;
        // Instance 7 does exist, but on bridge 2. Asking for it through bridge 1 must give "not
        // found", so the lookup has to match the bridge as well as the number.
        EXPECT_EQ(call("configuration.bridges.vrrp.get_one", {{"id", r.id}, {"vrrp_id", "7"}}), r.one) << r.id;
    }

    // Asked straight through the query entry point, with neither arguments nor a calling session:
    // the limit needs none of them.
    json req = {{"method", "configuration.bridges.vrrp.max_count"}};
    json resp = json::object();
    EXPECT_TRUE(hubrpc2_rpc_query(&req, &resp));
    EXPECT_EQ(resp, (json{{"data", {{"max_count", 255}}}}));
}

TEST_F(vrrp_e2e, bridge_switches_are_read_and_set_together) {
    // Start of a transaction on the candidate. The loop below uses it to pick the changes out of
    // the other texts, such as reads.
    std::string const tx = "@A|CA|";
    std::string const path = "bridges|bridge 2|#|";
    struct row {
        char const* name;
        json args;
        std::string mode;
        std::string transaction;  // "" when nothing may be sent
        json expected;
    };
    json const invalid_yes = {{"error",
                               {{"status", 400},
                                {"errors",
                                 {{{"name", "vrrp_forward_disable"},
                                   {"desc",
                                    {{"msg", "invalid value"},
                                     {"values", {"true", "false"}},
                                     {"type", "RequiredField"},
                                     {"value", "yes"}}}}}}}}};
    // The rows run in turn on one device. A switch left out of the request is sent as a reset, so
    // the first row clears the forced forwarding that was seeded, and the second sets it again.
    // The text "true" is accepted like the boolean, and the answer gives a boolean back.
    std::vector<row> const rows = {
        {"one switch given: the other is reset",
         {{"vrrp_forward_disable", true}},
         "CA",
         tx + path + "ATTR_SET|vrrp-forward-disable|true\n" + path + "ATTR_DEFAULT|vrrp-force-forward-vlan",
         {{"data", {{"vrrp_forward_disable", true}, {"vrrp_force_forward_vlan", false}}}}},
        {"false is a reset, never a set",
         {{"vrrp_forward_disable", false}, {"vrrp_force_forward_vlan", "true"}},
         "CA",
         tx + path + "ATTR_DEFAULT|vrrp-forward-disable\n" + path + "ATTR_SET|vrrp-force-forward-vlan|true",
         {{"data", {{"vrrp_forward_disable", false}, {"vrrp_force_forward_vlan", true}}}}},
        {"not a boolean", {{"vrrp_forward_disable", "yes"}}, "CA", "", invalid_yes},
        {"running configuration",
         {{"vrrp_forward_disable", true}},
         "RU",
         "",
         testing_support::error_400("Edit Mode not enabled")},
    };
    // Drops the texts recorded so far, so that the first row sees its own alone.
    sent();
    for (auto const& r : rows) {
        json args = r.args;
        args["id"] = "bridge 2";
        EXPECT_EQ(call_in(r.mode, "configuration.bridges.vrrp.common.set_one", args), r.expected) << r.name;
        std::vector<std::string> transactions;
        for (auto const& text : sent())
            if (text.compare(0, tx.size(), tx) == 0) transactions.push_back(text);
        // An empty transaction means that the request must fail before anything is sent. Otherwise
        // exactly one transaction is expected, with both commands in it, so that the switches
        // change together.
        if (r.transaction.empty())
            EXPECT_TRUE(transactions.empty()) << r.name;
        else
            EXPECT_EQ(transactions, std::vector<std::string>{r.transaction}) << r.name;
    }
    EXPECT_EQ(call("configuration.bridges.vrrp.common.set_one", {{"id", "bridge 9"}, {"vrrp_forward_disable", true}}),
              testing_support::error_400("vrrp not found"));

    // The change is in the candidate only; get_one reads the datastore of the edit mode.
    EXPECT_EQ(call_in("RU", "configuration.bridges.vrrp.common.get_one", {{"id", "bridge 2"}}),
              (json{{"data", {{"vrrp_forward_disable", false}, {"vrrp_force_forward_vlan", true}}}}));
    // Empties the record again, since the check at the end is that the next call adds nothing.
    sent();
    // The id contains the separators of the configuration text, so it must be refused before a
    // path is built from it; a read sent to the device would show up in the record.
    json refused = call("configuration.bridges.vrrp.common.get_one", {{"id", "bridge 2|#|OBJ_DEFAULT"}});
    EXPECT_EQ(refused["error"]["status"], 400) << refused.dump();
    EXPECT_EQ(refused["error"]["errors"][0]["name"], "id") << refused.dump();
    EXPECT_TRUE(sent().empty()) << "nothing is read";
}

// The same reads by way of the web server, which needs a login first.
class vrrp_webd : public testing_support::webd_device {};

TEST_F(vrrp_webd, instances_through_the_web_server) {
    // A fatal assertion inside a helper leaves just the helper. The wrapper makes the test stop
    // here too, instead of going on without the seeded objects.
    ASSERT_NO_FATAL_FAILURE(seed({"bridges|#|OBJ_CREATE|bridge 2", "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 7 bridge 2",
                                  kSeven + "|virtual-ips|#|OBJ_CREATE|10.0.0.10/24"}));
    ASSERT_NO_FATAL_FAILURE(log_in());
    auto r = web->post(json{{"method", "configuration.bridges.vrrp.get_all"}, {"args", {{"id", "bridge 2"}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    json data = json::parse(r.body)["data"];
    ASSERT_EQ(data.size(), 1u) << r.body;
    EXPECT_EQ(data[0]["id"], 7);
    // A single address still comes as an array, numbered from "0".
    EXPECT_EQ(data[0]["virtual_ips"], json::parse(R"([{"id": "0", "addr": "10.0.0.10/24"}])"));
}

}  // namespace
