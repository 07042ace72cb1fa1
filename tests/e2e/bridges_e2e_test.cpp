// Bridges read end to end: the plug-in against the simulated device, whose
// configuration manager holds the bridges, their interfaces, static
// addresses and VRRP instances, and whose operational-information service
// lists the bridges' running addresses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/plugin_device.h"

namespace {

// Order matters here: an element's OBJ_CREATE line comes before the ATTR_SET lines whose path runs
// through it. Bridge 2 is left without a description, an enable flag, a vlan or a zone, so the
// reads also show what an unset attribute looks like.
std::vector<std::string> const kBridgesConfiguration = {
    "bridges|#|OBJ_CREATE|bridge 1",
    "bridges|bridge 1|#|ATTR_SET|description|4c414e",  // "LAN"
    "bridges|bridge 1|#|ATTR_SET|enable|true",
    "bridges|bridge 1|#|ATTR_SET|vlan|10",
    "bridges|bridge 1|#|ATTR_SET|mac-address|02:00:00:00:00:01",
    "bridges|bridge 1|#|ATTR_SET|security-zone|trusted",
    "bridges|bridge 1|#|ATTR_SET|spanning-tree-enable|true",
    "bridges|#|OBJ_CREATE|bridge 2",
    "bridges|bridge 2|#|ATTR_SET|firewall_disable|true",
    "bridges|bridge 2|#|ATTR_SET|mtu|9000",
    "bridges|bridge 2|#|ATTR_SET|unknown-unicast-forward|true",
    "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 1",
    "ip-interfaces|ifaces|bridge 1|#|ATTR_SET|mdns-reflector|true",
    "ip-interfaces|ifaces|bridge 1|static-addrs|#|OBJ_CREATE|u0 192.168.1.1/24",
    "ip-interfaces|ifaces|bridge 1|static-addrs|#|OBJ_CREATE|u1 192.168.1.2/24",
    "ip-interfaces|ifaces|bridge 1|static-addrs|#|OBJ_CREATE|u0 192.168.7.1/24",
    "ip-interfaces|ifaces|bridge 1|static-addrs|u0 192.168.7.1/24|#|ATTR_SET|secondary|true",
    "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 2",
    "ip-interfaces|ifaces|bridge 2|#|ATTR_SET|bras-object-group-name|subscribers",
    "ip-interfaces|ifaces|bridge 2|dhcp-client|#|ATTR_SET|enable|true",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 3 bridge 1",
    "ip-interfaces|vrrps|ipv4 3 bridge 1|#|ATTR_SET|enable|true",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 4 bridge 2",
    "security|zones|#|OBJ_CREATE|untrusted",
    "security|zones|#|OBJ_CREATE|trusted",
    "object-group|applications|#|OBJ_CREATE|voice",
};

json addr(std::string const& id, int unit, std::string const& prefix, bool secondary) {
    return json{{"id", id}, {"unit", unit}, {"prefix", prefix}, {"secondary", secondary}};
}

json const kBridge1 = {
    {"id", "bridge 1"},
    {"description", "LAN"},
    {"enable", true},
    {"vlan", "10"},
    {"mtu", 1500},
    {"mac_address", "02:00:00:00:00:01"},
    {"firewall_disable", false},
    {"security_zone", "trusted"},
    {"spanning_tree_enable", true},
    {"unknown_unicast_forward", false},
    {"service_subscriber_control", ""},
    {"mdns_reflector", true},
    {"static_addrs",
     {{"primary", {addr("0", 0, "192.168.1.1/24", false), addr("1", 1, "192.168.1.2/24", false)}},
      {"secondary", {addr("0", 0, "192.168.7.1/24", true)}}}},
    {"type_of_addr", "static"},
    {"dhcp_addr", ""},
    {"vrrp_enable", true},
};

// The enabled dhcp-client makes the type "dhcp", and the address comes from the operational
// service, not from the configuration. VRRP reads false although the instance "ipv4 4 bridge 2"
// exists, since that instance was never enabled. json::array() is spelled out because empty braces
// would not give an array.
json const kBridge2 = {
    {"id", "bridge 2"},
    {"description", ""},
    {"enable", false},
    {"vlan", ""},
    {"mtu", 9000},
    {"mac_address", ""},
    {"firewall_disable", true},
    {"security_zone", ""},
    {"spanning_tree_enable", false},
    {"unknown_unicast_forward", true},
    {"service_subscriber_control", "subscribers"},
    {"mdns_reflector", false},
    {"static_addrs", {{"primary", json::array()}, {"secondary", json::array()}}},
    {"type_of_addr", "dhcp"},
    {"dhcp_addr", "10.0.0.5/24"},
    {"vrrp_enable", false},
};

// Puts the same bridges into both datastores, then changes the jumbo-frames flag through
// cfg_apply, which names no datastore. The flag ends up true in CA and false in RU, and the
// jumbo-frames test depends on that difference.
class bridges_e2e : public testing_support::plugin_device {
protected:
    bridges_e2e() { as = testing_support::caller{"alice", "198.51.100.7", "CA", 7}; }
    void SetUp() override {
        plugin_device::SetUp();
        json r = device.control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", kBridgesConfiguration}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
        r = device.control({{"cmd", "cfg_apply"}, {"text", "system|#|ATTR_SET|jumbo-frames|true"}});
        ASSERT_EQ(r["ok"], true) << r.dump();
        r = device.control({{"cmd", "oi_dhcp_addresses"}, {"bridge 2", "10.0.0.5/24"}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
    }
};

TEST_F(bridges_e2e, seeded_bridges_read_as_configured) {
    EXPECT_EQ(call("configuration.bridges.get_all", json::object()), (json{{"data", {kBridge1, kBridge2}}}));
    EXPECT_EQ(call("configuration.bridges.get_one", {{"id", "bridge 2"}}), (json{{"data", kBridge2}}));
    EXPECT_EQ(call("configuration.bridges.get_one", {{"id", "bridge 9"}}),
              (json{{"error", {{"status", 400}, {"message", "bridge not found"}}}}));
    // The zones are expected in the order they were created, "untrusted" before "trusted", so a
    // sorted list would fail here.
    EXPECT_EQ(call("configuration.bridges.security_zones.get_all", json::object()),
              (json{{"data", {"untrusted", "trusted"}}}));
    EXPECT_EQ(call("configuration.bridges.applications_object_group.get_all", json::object()),
              (json{{"data", {"voice"}}}));

    // Sent straight to the RPC entry point with neither args nor a user, so the limit has to be
    // answered without a caller's session.
    json req = {{"method", "configuration.bridges.max_count"}};
    json resp = json::object();
    EXPECT_TRUE(hubrpc2_rpc_query(&req, &resp));
    EXPECT_EQ(resp, (json{{"data", {{"max_count", 250}}}}));
}

TEST_F(bridges_e2e, jumbo_frames_follow_the_datastore) {
    struct row {
        char const* mode;
        json expected;
    };
    for (auto const& r : std::vector<row>{{"CA", {{"data", {{"is_jumbo_frames_enabled", true}}}}},
                                          {"RU", {{"data", {{"is_jumbo_frames_enabled", false}}}}}})
        EXPECT_EQ(call_as(in_mode(r.mode), "configuration.bridges.jumbo_frames.is_enabled"), r.expected) << r.mode;

    // The pattern names RU, so it hits the running datastore's read of the system record. It is
    // set after the loop, once both good reads are done. The device's own text must reach the
    // caller behind the plug-in's prefix, with status 500.
    device.control({{"cmd", "cfg_refuse"}, {"pattern", "RU|system|#|OBJ_GET"}, {"text", "system record busy"}});
    EXPECT_EQ(
        call_as(in_mode("RU"), "configuration.bridges.jumbo_frames.is_enabled"),
        (json{{"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: system record busy"}}}}));
}

TEST_F(bridges_e2e, get_all_through_the_harness) {
    testing_support::webd_process web;
    // A fatal failure inside a helper only returns from that helper, so the wrapper is needed to
    // stop the test when the login fails.
    ASSERT_NO_FATAL_FAILURE(testing_support::log_in_admin(web));
    auto r = web.post(json{{"method", "configuration.bridges.get_all"}, {"args", json::object()}});
    EXPECT_EQ(r.json(), (json{{"data", {kBridge1, kBridge2}}})) << r.body;
}

}  // namespace
