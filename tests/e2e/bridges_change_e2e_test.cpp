// Bridges created, changed and deleted end to end: the plug-in against the
// simulated device, checking the transaction texts the device received and
// what the bridges read afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/devsim.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using testing_support::devsim_process;
using testing_support::temp_root;
using texts = std::vector<std::string>;

// Sends bridge requests to the plug-in through hubrpc2_rpc_query and checks the replies, the
// commands logged by the simulated device and the configuration left behind. The seed gives bridge
// 1 a static address, two enabled VRRP instances and one that is not enabled. Bridge 2 holds VLAN
// 10 and a VRRP instance of its own, so collisions and stray changes show; bridge 3 uses DHCP.
// Tests share the device's command log, its refusals and its accounting records within one run, so
// they clear the log or take a baseline before they count.
texts const kBridgeChangeConfiguration = {
    "bridges|#|OBJ_CREATE|bridge 1",
    "bridges|#|OBJ_CREATE|bridge 2",
    "bridges|bridge 2|#|ATTR_SET|vlan|10",
    "ip-interfaces|ifaces|bridge 1|static-addrs|#|OBJ_CREATE|u0 192.168.9.1/24",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 3 bridge 1",
    "ip-interfaces|vrrps|ipv4 3 bridge 1|#|ATTR_SET|enable|true",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 4 bridge 1",
    "ip-interfaces|vrrps|ipv4 4 bridge 1|#|ATTR_SET|enable|true",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 5 bridge 1",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 6 bridge 2",
    "ip-interfaces|vrrps|ipv4 6 bridge 2|#|ATTR_SET|enable|true",
    "bridges|#|OBJ_CREATE|bridge 3",
    "ip-interfaces|ifaces|bridge 3|dhcp-client|#|ATTR_SET|enable|true",
    "ip-interfaces|ifaces|bridge 3|#|ATTR_SET|bras-object-group-name|subscribers",
};

// Works on the device directly instead of through the shared plug-in fixture, so it supplies the
// caller's identity, the seeding and the log handling itself.
class bridges_change_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        // Nothing below works without a running device; its output is printed to show why it did
        // not start.
        ASSERT_TRUE(device.ready()) << device.output();
        syslog_flags_set(93, 8, true);  // accounting records of the audit
        seed();
    }
    void seed() {
        // Both datastores get the same lines, so the candidate and the running configuration start
        // out equal.
        json r = device.control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", kBridgeChangeConfiguration}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
        // Cleared after the seeding, so that later counts and transactions hold only what the test
        // itself caused.
        device.control({{"cmd", "cfg_log_clear"}});
    }
    // Adds the caller to a copy of the arguments. The default mode "CA" allows changes, while "RU"
    // has them refused. The breadcrumbs come back in the audit lines as "from page Network".
    json call(std::string const& method, json args, std::string const& mode = "CA") {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", mode}, {"sid", 7}};
        args["breadcrumbs"] = "Network";
        json req = {{"method", method}, {"args", args}};
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    // Overwrites any id with "bridge 1"; tests that change another bridge use call() directly.
    json set_one(json args) {
        args["id"] = "bridge 1";
        return call("configuration.bridges.set_one", args);
    }
    std::vector<texts> transactions() { return device.transactions(); }
    // Counts the logged texts that change something: those that start with "@A|" and those that
    // contain "|OBJ_DEFAULT". Reads are left out, since a refused request may still have looked
    // things up.
    size_t changes_sent() {
        size_t n = 0;
        json const received = device.control({{"cmd", "cfg_commands"}})["commands"];
        for (auto const& c : received) {
            std::string text = c.get<std::string>();
            // The condition is a bool added as 0 or 1, so a text that meets both parts counts
            // once.
            n += text.rfind("@A|", 0) == 0 || text.find("|OBJ_DEFAULT") != std::string::npos;
        }
        return n;
    }
    // Gives the data member alone. When the read fails there is none, and the index yields null,
    // so the caller's comparison fails instead of throwing here.
    json bridge(std::string const& id) { return call("configuration.bridges.get_one", {{"id", id}})["data"]; }

    // Declared before device, so the temporary root exists when the process starts and outlives it
    // on teardown.
    temp_root root;
    devsim_process device;
};

// Builds the complete reply for one bad field. Callers compare it as a whole, so a second error or
// a stray data member also fails.
json error_on(std::string const& name, std::string const& msg, std::string const& type) {
    return {{"error", {{"status", 400}, {"errors", {{{"name", name}, {"desc", {{"msg", msg}, {"type", type}}}}}}}}};
}

// Covers the accepted range, the spelling of the number and an id that is already taken.
TEST_F(bridges_change_e2e, create_checks_the_bridge_id) {
    struct row {
        char const* id;
        char const* message;  // "" when the bridge is created
        char const* created;
    };
    // The accepted numbers run from 1 to 250, with 0 and 251 just outside. "bridge 05" is created
    // as "bridge 5". A number too large to convert has another message than one that merely
    // exceeds 250, and "brid", shorter than the word itself, shares that message.
    std::vector<row> const rows = {
        {"bridge 250", "", "bridge 250"},
        {"bridge 05", "", "bridge 5"},
        {"bridge 0", "Incorrect bridge number", ""},
        {"bridge 251", "Incorrect bridge number", ""},
        {"bridge ", "No number provided", ""},
        {"bridge x", "Not a valid number", ""},
        {"bridgeX5", "Not a valid number", ""},
        {"bridge 5x", "Not a valid number", ""},
        {"bridge 99999999999", "Number out of range", ""},
        {"brid", "Number out of range", ""},
    };
    for (auto const& r : rows) {
        // Keeps the rows apart, since transactions() and changes_sent() read the log from its last
        // clearing. Bridges created by earlier rows do stay.
        device.control({{"cmd", "cfg_log_clear"}});
        json resp = call("configuration.bridges.create", {{"id", r.id}});
        if (*r.message == '\0') {
            EXPECT_EQ(resp, (json{{"data", {{"status", 200}, {"message", "ok"}}}})) << r.id;
            // Exactly one transaction with one command is expected, carrying the normalized id and
            // not the text the client sent.
            EXPECT_EQ(transactions(), (std::vector<texts>{{std::string("bridges|#|OBJ_CREATE|") + r.created}})) << r.id;
            // The device creates the bridge's interface with it.
            std::string text = device.control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"];
            // The line break at the end makes the match exact; without it "bridge 5" would also be
            // found in a line for "bridge 50".
            EXPECT_NE(text.find(std::string("ip-interfaces|ifaces|#|OBJ_CREATE|") + r.created + "\n"),
                      std::string::npos)
                << r.id;
        } else {
            EXPECT_EQ(resp, error_on("id", r.message, "TYPE_BRIDGE")) << r.id;
            // The id is checked before anything is sent, so a refused create leaves no change in
            // the log.
            EXPECT_EQ(changes_sent(), 0u) << r.id;
        }
    }
    device.control({{"cmd", "cfg_log_clear"}});
    // Bridge 2 comes from the seed. A duplicate is answered with a plain message, not with an
    // error tied to the id field.
    EXPECT_EQ(call("configuration.bridges.create", {{"id", "bridge 2"}}),
              (json{{"error", {{"status", 400}, {"message", "bridge already created"}}}}));
    EXPECT_EQ(changes_sent(), 0u);
}

// The transaction of a set_one, command by command.
TEST_F(bridges_change_e2e, set_one_sends_one_transaction) {
    // Instance 5 is missing because it was not enabled, and 6 because it belongs to bridge 2. The
    // instances go off before the addresses are cleared.
    texts const vrrp_off = {"ip-interfaces|vrrps|ipv4 3 bridge 1|#|ATTR_SET|enable|false",
                            "ip-interfaces|vrrps|ipv4 4 bridge 1|#|ATTR_SET|enable|false"};
    // Expected after the new addresses are in place, and only for a static bridge; the other
    // address types leave the instances off.
    texts const vrrp_on = {"ip-interfaces|vrrps|ipv4 3 bridge 1|#|ATTR_SET|enable|true",
                           "ip-interfaces|vrrps|ipv4 4 bridge 1|#|ATTR_SET|enable|true"};
    // One filter command for each unit from 0 to 4. They remove the old addresses by unit, without
    // naming them.
    texts clears;
    for (int u = 0; u < 5; ++u)
        clears.push_back("ip-interfaces|ifaces|bridge 1|static-addrs|#|OBJ_DEFAULT_BY_FILTER|version ipv4 unit " +
                         std::to_string(u));
    auto join = [](std::vector<texts> const& parts) {
        texts out;
        for (auto const& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    std::string const addrs = "ip-interfaces|ifaces|bridge 1|static-addrs";
    struct row {
        char const* name;
        json args;
        texts commands;
    };
    // In the static row "abc" goes out as the hex of its characters, 616263, and the secondary
    // entry with the empty prefix sends no command. An absent mdns_reflector is still reset, while
    // an absent vlan or mtu sends nothing. Without type_of_addr the addresses are cleared and the
    // DHCP client's enable goes back to its default.
    std::vector<row> const rows = {
        {"static",
         {{"description", "abc"},
          {"mtu", 1500},
          {"enable", true},
          {"firewall_disable", true},
          {"mdns_reflector", true},
          {"type_of_addr", "static"},
          {"static_addrs",
           {{"primary",
             {{{"id", "0"}, {"unit", 0}, {"prefix", "192.168.1.1/24"}, {"secondary", false}},
              {{"id", "1"}, {"unit", 1}, {"prefix", "192.168.2.1/24"}, {"secondary", false}}}},
            {"secondary",
             {{{"id", "0"}, {"unit", 0}, {"prefix", "10.0.0.1/24"}, {"secondary", true}},
              {{"id", "1"}, {"unit", 0}, {"prefix", ""}, {"secondary", true}}}}}}},
         join({{"bridges|bridge 1|#|ATTR_SET|description|616263", "bridges|bridge 1|#|ATTR_SET|enable|true",
                "bridges|bridge 1|#|ATTR_SET|mtu|1500", "bridges|bridge 1|#|ATTR_SET|firewall_disable|true",
                "ip-interfaces|ifaces|bridge 1|#|ATTR_SET|mdns-reflector|true"},
               vrrp_off,
               clears,
               {addrs + "|#|OBJ_CREATE|u0 192.168.1.1/24", addrs + "|u0 192.168.1.1/24|#|ATTR_SET|secondary|false",
                addrs + "|#|OBJ_CREATE|u1 192.168.2.1/24", addrs + "|u1 192.168.2.1/24|#|ATTR_SET|secondary|false",
                addrs + "|#|OBJ_CREATE|u0 10.0.0.1/24", addrs + "|u0 10.0.0.1/24|#|ATTR_SET|secondary|true"},
               vrrp_on})},
        {"dhcp",
         {{"description", ""}, {"vlan", ""}, {"type_of_addr", "dhcp"}},
         join({{"bridges|bridge 1|#|ATTR_DEFAULT|description", "bridges|bridge 1|#|ATTR_DEFAULT|vlan",
                "ip-interfaces|ifaces|bridge 1|#|ATTR_DEFAULT|mdns-reflector"},
               vrrp_off,
               clears,
               {"ip-interfaces|ifaces|bridge 1|dhcp-client|#|ATTR_SET|enable|true"}})},
        {"static without addresses",
         {{"type_of_addr", "static"}, {"static_addrs", {{"primary", json::array()}, {"secondary", json::array()}}}},
         join({{"ip-interfaces|ifaces|bridge 1|#|ATTR_DEFAULT|mdns-reflector"}, vrrp_off, clears, vrrp_on})},
        {"nothing but the id: the addresses and the DHCP client are reset", json::object(),
         join({{"ip-interfaces|ifaces|bridge 1|#|ATTR_DEFAULT|mdns-reflector"},
               vrrp_off,
               clears,
               {"ip-interfaces|ifaces|bridge 1|dhcp-client|#|ATTR_DEFAULT|enable"}})},
    };
    for (auto const& r : rows) {
        // The commands depend on the state found: the dhcp row leaves the VRRP instances off, so
        // without a new seed the next row would have none to switch off.
        seed();
        json resp = set_one(r.args);
        EXPECT_EQ(resp["data"]["id"], "bridge 1") << r.name << ": " << resp.dump();
        // The single outer element requires the whole change to travel in one transaction, in
        // exactly this order.
        EXPECT_EQ(transactions(), std::vector<texts>{r.commands}) << r.name;
    }
    // What the static row left, read back.
    seed();
    // The loop ended with the row that clears the addresses, so the static row is applied once
    // more before it is read.
    set_one(rows[0].args);
    json b = bridge("bridge 1");
    EXPECT_EQ(b["description"], "abc");
    EXPECT_EQ(b["type_of_addr"], "static");
    EXPECT_EQ(b["static_addrs"]["primary"].size(), 2u);
    // Two secondary entries were sent, but the one with the empty prefix was skipped and left no
    // address.
    EXPECT_EQ(b["static_addrs"]["secondary"].size(), 1u);
    // The instances were switched off during the change and must be on again after it.
    EXPECT_EQ(b["vrrp_enable"], true);
}

TEST_F(bridges_change_e2e, set_one_refuses_bad_values_before_sending) {
    // The primary list holds a bare string where an object with id, unit, prefix and secondary is
    // expected.
    json const bad_entry = {{"type_of_addr", "static"}, {"static_addrs", {{"primary", {"192.168.1.1/24"}}}}};
    // Well formed except for prefix, which is an object instead of a text. The error names
    // static_addrs rather than the member.
    json entry = {{"id", "0"}, {"unit", "0"}, {"prefix", {{"a", 1}}}, {"secondary", "false"}};
    // json::array makes the one-element list explicit; braces around a single JSON value can be
    // taken as a copy of that value.
    json bad_member = {{"type_of_addr", "static"}, {"static_addrs", {{"primary", json::array({entry})}}}};
    struct row {
        char const* name;
        json args;
        texts names;  // the error names, in order
    };
    // The error names follow the order of the checks. Among the addresses, an empty primary prefix
    // is an error, and a unit of 5 or a missing unit fails too, as units end at 4. The secondary
    // entry has an empty prefix and is skipped, so its unit "9" and its "maybe" raise nothing,
    // which leaves three names.
    std::vector<row> const rows = {
        {"every member error at once",
         {{"description", "a\tb"},
          {"enable", "yes"},
          {"vlan", "5000"},
          {"mtu", "9000"},
          {"mac_address", "zz"},
          {"security_zone", "all"},
          {"type_of_addr", "bogus"}},
         {"description", "enable", "vlan", "mtu", "mac_address", "security_zone", "type_of_addr"}},
        {"address entries",
         {{"type_of_addr", "static"},
          {"static_addrs",
           {{"primary",
             {{{"id", "0"}, {"unit", "0"}, {"prefix", ""}, {"secondary", "false"}},
              {{"id", "1"}, {"unit", "5"}, {"prefix", "10.0.0.1/24"}, {"secondary", "false"}},
              {{"id", "2"}, {"prefix", "10.0.1.1/24"}, {"secondary", "false"}}}},
            {"secondary", {{{"id", "0"}, {"unit", "9"}, {"prefix", ""}, {"secondary", "maybe"}}}}}}},
         {"prefix", "unit", "unit"}},
        {"an entry that is not an object", bad_entry, {"static_addrs"}},
        {"a member that is an object", bad_member, {"static_addrs"}},
    };
    for (auto const& r : rows) {
        device.control({{"cmd", "cfg_log_clear"}});
        json resp = set_one(r.args);
        // When a bad value is accepted there is no error member, the index gives null and the
        // assertion stops the test before the loop over the errors.
        ASSERT_EQ(resp["error"]["status"], 400) << r.name << ": " << resp.dump();
        texts names;
        for (auto const& e : resp["error"]["errors"]) names.push_back(e["name"]);
        EXPECT_EQ(names, r.names) << r.name << ": " << resp.dump();
        // One bad member holds back the whole request, including members that would have passed.
        EXPECT_EQ(changes_sent(), 0u) << r.name;
    }
}

// The MTU's range follows the jumbo-frames switch, unless the bridge is being disabled.
TEST_F(bridges_change_e2e, mtu_range) {
    struct row {
        char const* name;
        json args;
        bool accepted;
    };
    // The first two rows send the same MTU and differ in enable alone. Rows run without a new
    // seed, so each one starts from what the accepted ones before it left.
    std::vector<row> const rows = {
        {"disabled bridge takes a jumbo MTU", {{"enable", false}, {"mtu", "9000"}}, true},
        {"enabled bridge without jumbo frames", {{"enable", true}, {"mtu", "9000"}}, false},
        {"enabled bridge, standard MTU", {{"enable", true}, {"mtu", 1500}}, true},
    };
    for (auto const& r : rows) {
        json resp = set_one(r.args);
        EXPECT_EQ(resp.contains("data"), r.accepted) << r.name << ": " << resp.dump();
        if (!r.accepted) {
            // The error's type carries the range in force, 552 to 1500, which 9000 exceeds.
            EXPECT_EQ(resp["error"]["errors"][0]["desc"]["type"], "TYPE_MTU_552_1500") << r.name;
        }
    }
    device.control({{"cmd", "cfg_apply"}, {"text", "system|#|ATTR_SET|jumbo-frames|true"}});
    // The request refused in the second row passes once the switch is on.
    EXPECT_TRUE(set_one({{"enable", true}, {"mtu", "9000"}}).contains("data"));
}

TEST_F(bridges_change_e2e, device_refusals_show_on_their_field) {
    struct row {
        json args;
        json expected;
    };
    // The two address errors carry the device's own check text in msg, and the type tells
    // broadcast from multicast: 01 as the first octet has the group bit set. VLAN 10 is taken by
    // bridge 2 in the seed.
    std::vector<row> const rows = {
        {{{"mac_address", "ff:ff:ff:ff:ff:ff"}},
         error_on("mac_address", "check 'mac-address': mac address is broadcast", "TYPE_MAC_ADDR_BROADCAST")},
        {{{"mac_address", "01:00:5e:00:00:01"}},
         error_on("mac_address", "check 'mac-address': mac address is multicast", "TYPE_MAC_ADDR_MULTICAST")},
        {{{"vlan", "10"}}, error_on("vlan", "also used in another bridge", "TYPE_VLAN_ALREADY_USED")},
    };
    for (auto const& r : rows) EXPECT_EQ(set_one(r.args), r.expected) << r.args.dump();
    // Bridge 1 was seeded without a VLAN, so an empty text shows that the refused 10 was not
    // stored.
    EXPECT_EQ(bridge("bridge 1")["vlan"], "") << "a refused transaction changes nothing";

    // VRRP instances that cannot be read: the read's error, and nothing is sent.
    device.control({{"cmd", "cfg_log_clear"}});
    // A change has to know which instances are enabled before it can switch them off, so refusing
    // this list stops even a request that carries just a description.
    device.control({{"cmd", "cfg_refuse"}, {"pattern", "CA|ip-interfaces|vrrps|#|*"}, {"text", "busy"}});
    json resp = set_one({{"description", "x"}});
    EXPECT_EQ(resp, (json{{"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: busy"}}}}));
    EXPECT_TRUE(transactions().empty());
}

// A lookup whose read fails ends the change with that read's error: the
// bridge is neither taken as absent (a create does not go on) nor as "not found".
TEST_F(bridges_change_e2e, a_failed_lookup_answers_the_read_error_and_sends_nothing) {
    struct row {
        std::string method;
        json args;
        std::string refused;  // the reads refused
    };
    // Both the list of bridges and the list of interfaces are read in a lookup; each is refused by
    // itself, for a create and for a change.
    std::vector<row> const rows = {
        {"configuration.bridges.create", {{"id", "bridge 7"}}, "CA|bridges|#|*"},
        {"configuration.bridges.create", {{"id", "bridge 7"}}, "CA|ip-interfaces|ifaces|#|*"},
        {"configuration.bridges.set_one", {{"id", "bridge 1"}, {"description", "x"}}, "CA|bridges|#|*"},
        {"configuration.bridges.set_one", {{"id", "bridge 1"}, {"description", "x"}}, "CA|ip-interfaces|ifaces|#|*"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.method + " with " + r.refused + " refused");
        device.control({{"cmd", "cfg_log_clear"}});
        device.control({{"cmd", "cfg_refuse"}, {"pattern", r.refused}, {"text", "busy"}});
        json const resp = call(r.method, r.args);
        // Cleared right after the call, so the next row meets its own refusal and not this one as
        // well.
        device.control({{"cmd", "cfg_refuse"}, {"clear", true}});
        EXPECT_EQ(resp, (json{{"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: busy"}}}}));
        // For the create this is the main point: going on after a failed lookup would send an
        // OBJ_CREATE for bridge 7.
        EXPECT_TRUE(transactions().empty());
    }
}

TEST_F(bridges_change_e2e, what_get_one_shows_set_one_takes_back) {
    // The values differ from the seed, and VLAN 20 avoids the 10 held by bridge 2. Both address
    // lists are filled, on different units, so either one getting lost would show.
    json const seeded_static = {
        {"description", "LAN"},
        {"vlan", "20"},
        {"mtu", 1400},
        {"mac_address", "02:00:00:00:00:07"},
        {"type_of_addr", "static"},
        {"static_addrs",
         {{"primary", {{{"id", "0"}, {"unit", 1}, {"prefix", "192.168.3.1/24"}, {"secondary", false}}}},
          {"secondary", {{{"id", "0"}, {"unit", 0}, {"prefix", "192.168.4.1/24"}, {"secondary", true}}}}}},
    };
    ASSERT_TRUE(set_one(seeded_static).contains("data"));
    // (A bridge that is not "static" keeps its VRRP instances off after a
    // set_one, so the bridges taken back carry none but bridge 1's.)
    for (std::string const id : {"bridge 1", "bridge 3"}) {
        // The complete reading goes back, including what is merely reported, such as vrrp_enable,
        // so set_one must accept these members too. It brings its own id, which is why call() is
        // used here and not the helper that forces bridge 1.
        json before = bridge(id);
        json resp = call("configuration.bridges.set_one", before);
        EXPECT_EQ(resp, (json{{"data", before}})) << id;
    }
}

// A change the device accepted whose read back is refused (get_one's first
// query): the reply is get_one's error saying that the change stands, the
// change is kept as a successful one is, and the members it sent are audited.
TEST_F(bridges_change_e2e, a_change_whose_read_back_fails_still_stands_and_is_audited) {
    // Gives the whole command log since its last clearing, reads included; the positions computed
    // below count all of these entries.
    auto received = [this] { return device.control({{"cmd", "cfg_commands"}})["commands"].get<texts>(); };
    auto audited = [this] { return testing_support::accounting_actions(device); };
    device.control({{"cmd", "cfg_log_clear"}});
    // Refuses the first command of the next call, which is get_one's first query.
    device.control({{"cmd", "cfg_refuse"}, {"nth", 1}, {"text", "busy"}});
    // The expected error is taken from a real failed get_one, so the test depends only on the
    // sentence that set_one puts in front of it.
    json read_error = call("configuration.bridges.get_one", {{"id", "bridge 1"}})["error"];
    ASSERT_TRUE(read_error.is_object());
    read_error["message"] =
        "the change was applied, but reading it back failed: " + read_error["message"].get<std::string>();
    device.control({{"cmd", "cfg_log_clear"}});
    bridge("bridge 1");
    // The number of commands that one undisturbed get_one takes, used below to find where the read
    // back begins.
    size_t const read_back = received().size();

    struct row {
        json args;
        texts lines;
    };
    // The audit lines give the old and the new value, with "NONE" for an empty text. Texts are
    // quoted, while booleans and the MTU are not, even though the MTU is sent as a text here.
    std::vector<row> const rows = {
        {{{"description", "LAN"}, {"enable", true}, {"mtu", "1400"}},
         {"set attr description from \"NONE\" to \"LAN\" from page Network",
          "set attr enable from false to true from page Network", "set attr mtu from 1500 to 1400 from page Network"}},
        {{{"vlan", "20"}, {"type_of_addr", "dhcp"}},
         {"set attr type_of_addr from \"static\" to \"dhcp\" from page Network",
          "set attr vlan from \"NONE\" to \"20\" from page Network"}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        seed();
        // A first run without refusals records the commands, the transaction and the resulting
        // bridge. The second run is measured against these.
        json const applied = set_one(r.args);
        ASSERT_TRUE(applied.contains("data")) << applied.dump();
        texts const queries = received();
        std::vector<texts> const sent = transactions();

        // Puts back the same starting state, so the second run sends the same commands up to the
        // refused one.
        seed();
        // Accounting records from the first run are still there, so the present count marks where
        // this run's lines begin.
        size_t const seen = audited().size();
        // The read back is the tail of the first run. With 12 commands in all and 4 for a get_one,
        // it starts at command 12 - 4 + 1 = 9, counted from one.
        long const first_read = static_cast<long>(queries.size() - read_back + 1);
        device.control({{"cmd", "cfg_refuse"}, {"nth", first_read}, {"text", "busy"}});
        EXPECT_EQ(set_one(r.args), (json{{"error", read_error}}));
        // The refused query is itself logged, so the log must end with it: the first first_read
        // commands of the undisturbed run.
        EXPECT_EQ(received(), texts(queries.begin(), queries.begin() + first_read)) << "the read stops at its refusal";
        // The same transaction was sent before the refusal, so the failed read undid nothing and
        // repeated nothing.
        EXPECT_EQ(transactions(), sent);
        texts const all = audited();
        EXPECT_EQ(texts(all.begin() + static_cast<long>(seen), all.end()), r.lines);
        device.control({{"cmd", "cfg_refuse"}, {"clear", true}});
        // Reads the bridge without a refusal in force and finds what the undisturbed run had
        // reported.
        EXPECT_EQ(bridge("bridge 1"), applied["data"]);
    }
}

TEST_F(bridges_change_e2e, delete_removes_the_bridge_with_its_interface_and_vrrps) {
    // Bridge 9 does not exist. The reply names the deleted bridge in data and still carries an
    // error for the other, so one bad id does not hold back the rest.
    json resp = call("configuration.bridges.delete_by_ids_list", {{"ids", {"bridge 1", "bridge 9"}}});
    EXPECT_EQ(resp["data"], (json{{"bridges", {"bridge 1"}}}));
    ASSERT_EQ(resp["error"]["status"], 400) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"].size(), 1u);

    json dump = device.control({{"cmd", "cfg_dump"}, {"datastore", "CA"}});
    std::string text = dump["text"];
    // The name may appear nowhere in the text, which covers the interface, its addresses and the
    // three VRRP instances as well as the bridge. No seeded name such as "bridge 10" could match
    // by accident.
    EXPECT_EQ(text.find("bridge 1"), std::string::npos) << text;
    // The instance of bridge 2 shows that the removal goes by bridge and does not take every VRRP
    // instance.
    EXPECT_NE(text.find("ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 6 bridge 2"), std::string::npos) << text;

    texts actions;
    json const records = device.control({{"cmd", "accounting"}})["records"];
    for (auto const& r : records) actions.push_back(r["action"]);
    // The missing bridge 9 leaves no audit line.
    EXPECT_EQ(actions, (texts{"deleted object bridge 1 from page Network"}));
}

// The three changing methods are refused by mode alone; their arguments would be accepted in edit
// mode.
TEST_F(bridges_change_e2e, running_configuration_is_not_changed) {
    for (auto const& [method, args] : std::vector<std::pair<std::string, json>>{
             {"configuration.bridges.create", {{"id", "bridge 7"}}},
             {"configuration.bridges.set_one", {{"id", "bridge 1"}, {"description", "x"}}},
             {"configuration.bridges.delete_by_ids_list", {{"ids", {"bridge 1"}}}}}) {
        EXPECT_EQ(call(method, args, "RU"), (json{{"error", {{"status", 400}, {"message", "Edit Mode not enabled"}}}}))
            << method;
    }
    // One check after the loop covers the three calls, as the log is not cleared between them.
    EXPECT_EQ(changes_sent(), 0u);
}

TEST_F(bridges_change_e2e, set_one_through_the_harness) {
    // Started after SetUp, so the web server finds a device that is ready and already seeded.
    testing_support::webd_process web;
    // The login asserts inside a helper, so the macro is needed to stop the test here when it
    // fails.
    ASSERT_NO_FATAL_FAILURE(testing_support::log_in_admin(web, true));
    auto r = web.post(json{{"method", "configuration.bridges.set_one"},
                           {"args", {{"id", "bridge 2"}, {"description", "uplink"}, {"type_of_addr", "none"}}}});
    EXPECT_EQ(r.json()["data"]["description"], "uplink") << r.body;
}

}  // namespace
