// The DHCP client and relay options of a bridge end to end: the plug-in
// against the simulated device; what the configuration manager received is
// checked text by text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "support/temp_root.h"
#include "support/webd_device.h"

namespace {

using json = nlohmann::json;
using testing_support::error_400;
using texts = std::vector<std::string>;

// Seeds one bridge interface, reads and changes its DHCP options, and compares the exact command
// texts that reach the configuration manager. Most tests start from kConfiguration, which seed()
// puts back, and then look at what the simulator logged. A change arrives as one transaction in a
// fixed order of members, whatever order the request used, and its reply is the options read
// again. Requests that fail a check must leave nothing but reads in the log. The last test sends a
// change through the web server instead of the plug-in's direct call.
std::string const P = "ip-interfaces|ifaces|bridge 2";
// Client options sit under dhcp-client and are spelled with underscores, while relay options sit
// on the interface itself with hyphens (lease_time against circuit-id). The expected texts must
// keep both spellings.
std::string const C = P + "|dhcp-client";
std::string const H = P + "|helper-addrs";

// The values are chosen to show conversions: the lease time is seeded unpadded, tftp_server is set
// before router although it is read back after it, and two helper addresses make the order of
// removal visible.
texts const kConfiguration = {
    "bridges|#|OBJ_CREATE|bridge 2",
    "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 2",
    C + "|#|ATTR_SET|reboot|20",
    C + "|#|ATTR_SET|lease_time|2:03:04",
    C + "|#|ATTR_SET|ignore_tftp_server|true",
    C + "|#|ATTR_SET|ignore_router|true",
    C + "|#|ATTR_SET|vendor_class_id|wlc-bridge",
    P + "|#|ATTR_SET|circuit-id|%p:%h",
    P + "|#|ATTR_SET|relay-action|keep",
    P + "|#|ATTR_SET|helper-addr-gateway-ip|10.0.0.1",
    H + "|#|OBJ_CREATE|10.0.0.53",
    H + "|#|OBJ_CREATE|10.0.0.54",
};

// The eight ignore flags reset, in the order of the option list.
texts const kResets = {
    C + "|#|ATTR_DEFAULT|ignore_classful_static_route",
    C + "|#|ATTR_DEFAULT|ignore_classless_static_route",
    C + "|#|ATTR_DEFAULT|ignore_router",
    C + "|#|ATTR_DEFAULT|ignore_dns_nameserver",
    C + "|#|ATTR_DEFAULT|ignore_domain_name",
    C + "|#|ATTR_DEFAULT|ignore_netbios_nameserver",
    C + "|#|ATTR_DEFAULT|ignore_vendor_specific",
    C + "|#|ATTR_DEFAULT|ignore_tftp_server",
};

// Appends the parts in the order given. That order counts, because the expected commands are
// compared element by element with the logged ones.
texts joined(std::vector<texts> const& parts) {
    texts out;
    for (auto const& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class bridge_dhcp_e2e : public testing_support::plugin_device {
protected:
    // The base set-up comes first, since the seeding needs the device that it brings up.
    void SetUp() override {
        plugin_device::SetUp();
        seed();
    }
    // The qualified name is needed: this overload hides the base class's seed, so an unqualified
    // call with an argument would not compile.
    void seed() { plugin_device::seed(kConfiguration); }
    json get_one(std::string const& id = "bridge 2") {
        return call("configuration.bridges.dhcp.get_one", {{"id", id}});
    }
    // Takes args by value so that the default id can be added without changing the caller's row. A
    // request that brings its own id keeps it.
    json set_one(json args) {
        if (!args.contains("id")) args["id"] = "bridge 2";
        return call("configuration.bridges.dhcp.set_one", args);
    }
    // Treats a command as a read only when it contains "#|OBJ_GET"; one other command is enough
    // for false. An empty log gives true.
    bool nothing_changed() {
        json const commands = control({{"cmd", "cfg_commands"}})["commands"];
        for (auto const& c : commands)
            if (c.get<std::string>().find("#|OBJ_GET") == std::string::npos) return false;
        return true;
    }
};

TEST_F(bridge_dhcp_e2e, get_one_shows_the_seeded_options) {
    // Members that were not seeded appear with their defaults, such as retry 300 and timeout 60.
    // Helper ids are positions in the list, as text, and the ignore flags follow the option list's
    // order rather than the order in which they were set.
    json const expected = {
        {"circuit_id", "%p:%h"},
        {"helper_addr_gateway_ip", "10.0.0.1"},
        {"helper_addrs", {{{"addr", "10.0.0.53"}, {"id", "0"}}, {{"addr", "10.0.0.54"}, {"id", "1"}}}},
        {"ignore_options", {"router", "tftp_server"}},
        {"lease_time", "002:03:04"},
        {"reboot", 20},
        {"relay_action", "keep"},
        {"remote_id", ""},
        {"retry", 300},
        {"select_timeout", 0},
        {"timeout", 60},
        {"vendor_class_id", "wlc-bridge"},
    };
    EXPECT_EQ(get_one(), (json{{"data", expected}}));
    // The running configuration is read the same way.
    EXPECT_EQ(call_as(in_mode("RU"), "configuration.bridges.dhcp.get_one", {{"id", "bridge 2"}}),
              (json{{"data", expected}}));
}

// Compares the commands of one request per row. The fixed order is reboot, retry and timeout, the
// eight resets, the flags to set, the remaining client options, the relay options and finally the
// helper addresses.
TEST_F(bridge_dhcp_e2e, set_one_commands) {
    struct row {
        char const* name;
        json args;
        texts commands;
    };
    std::vector<row> const rows = {
        {"no options: the eight resets alone", json::object(), kResets},
        {"an empty option list: the same", {{"ignore_options", json::array()}}, kResets},
        {"options set in the client's order after the resets",
         {{"ignore_options", {"tftp_server", "dns_nameserver"}}},
         joined({kResets, {C + "|#|ATTR_SET|ignore_tftp_server|true", C + "|#|ATTR_SET|ignore_dns_nameserver|true"}})},
        {"a number is sent as its text, an empty text resets",
         {{"reboot", 10}, {"timeout", ""}},
         joined({{C + "|#|ATTR_SET|reboot|10", C + "|#|ATTR_DEFAULT|timeout"}, kResets})},
        {"an empty circuit id is not checked and resets it",
         {{"circuit_id", ""}},
         joined({kResets, {P + "|#|ATTR_DEFAULT|circuit-id"}})},
        {"an empty list removes every helper address",
         {{"helper_addrs", json::array()}},
         joined({kResets, {H + "|10.0.0.53|#|OBJ_DEFAULT", H + "|10.0.0.54|#|OBJ_DEFAULT"}})},
        {"helper addresses replaced in the client's order",
         {{"helper_addrs", {{{"id", "0"}, {"addr", "10.0.0.9"}}, {{"addr", "10.0.0.54"}}}}},
         joined({kResets,
                 {H + "|10.0.0.53|#|OBJ_DEFAULT", H + "|10.0.0.54|#|OBJ_DEFAULT", H + "|#|OBJ_CREATE|10.0.0.9",
                  H + "|#|OBJ_CREATE|10.0.0.54"}})},
        {"every member, in the fixed order with its spelling",
         {{"vendor_class_id", "acme"},
          {"timeout", 30},
          {"helper_addr_gateway_ip", "10.0.0.2"},
          {"select_timeout", 5},
          {"relay_action", "drop"},
          {"remote_id", "%m"},
          {"lease_time", "000:12:00"},
          {"retry", "120"},
          {"circuit_id", "%i"},
          {"reboot", 15},
          {"ignore_options", {"router"}},
          {"helper_addrs", {{{"id", "0"}, {"addr", "10.0.0.8"}}}}},
         joined({{C + "|#|ATTR_SET|reboot|15", C + "|#|ATTR_SET|retry|120", C + "|#|ATTR_SET|timeout|30"},
                 kResets,
                 {C + "|#|ATTR_SET|ignore_router|true", C + "|#|ATTR_SET|lease_time|000:12:00",
                  C + "|#|ATTR_SET|select_timeout|5", C + "|#|ATTR_SET|vendor_class_id|acme",
                  P + "|#|ATTR_SET|circuit-id|%i", P + "|#|ATTR_SET|remote-id|%m", P + "|#|ATTR_SET|relay-action|drop",
                  P + "|#|ATTR_SET|helper-addr-gateway-ip|10.0.0.2", H + "|10.0.0.53|#|OBJ_DEFAULT",
                  H + "|10.0.0.54|#|OBJ_DEFAULT", H + "|#|OBJ_CREATE|10.0.0.8"}})},
    };
    for (auto const& r : rows) {
        // Rows depend on the seeded state. After the row that removes both helper addresses, the
        // next one would have none to remove and its expected OBJ_DEFAULT commands would be
        // missing.
        seed();
        json resp = set_one(r.args);
        ASSERT_TRUE(resp.contains("data")) << r.name << ": " << resp.dump();
        // The outer vector has one element, so a change split over two transactions fails even if
        // its commands are right.
        EXPECT_EQ(transactions(), std::vector<texts>{r.commands}) << r.name;
        EXPECT_EQ(resp, get_one()) << r.name << ": the reply is the options read again";
    }

    // What the last change reads as.
    json const data = get_one()["data"];
    // The braces build a one-element array here, not a plain string.
    EXPECT_EQ(data["ignore_options"], json{"router"});
    // Ids are given anew from the position, so the only address left has id "0".
    EXPECT_EQ(data["helper_addrs"], (json{{{"addr", "10.0.0.8"}, {"id", "0"}}}));
    EXPECT_EQ(data["lease_time"], "000:12:00");
    EXPECT_EQ(data["relay_action"], "drop");
    EXPECT_EQ(data["timeout"], 30);

    // Without ignore_options every flag is cleared.
    set_one(json::object());
    EXPECT_EQ(get_one()["data"]["ignore_options"], json::array());
}

TEST_F(bridge_dhcp_e2e, options_read_and_sent_back_change_nothing) {
    // The whole configuration text is compared, which also catches changes that get_one would not
    // show. The lease time is seeded as 2:03:04 and sent back as 002:03:04, and still the text
    // must stay the same.
    std::string const before = dump();
    json shown = get_one()["data"];
    json resp = set_one(shown);
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    EXPECT_EQ(resp["data"], shown);
    EXPECT_EQ(dump(), before);

    // A bridge with every option at its default too.
    control({{"cmd", "cfg_apply"}, {"text", "CA|ip-interfaces|ifaces|#|OBJ_CREATE|bridge 3"}});
    // A new baseline is taken because adding bridge 3 has changed the text.
    std::string const with_three = dump();
    shown = get_one("bridge 3")["data"];
    // get_one's data is sent without an id unless one is added here, and set_one would then fill
    // in "bridge 2".
    shown["id"] = "bridge 3";
    resp = set_one(shown);
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    EXPECT_EQ(dump(), with_three);
}

TEST_F(bridge_dhcp_e2e, refusals_send_nothing) {
    // Collects the error names in reply order, so one comparison checks which fields failed and in
    // what sequence.
    auto names = [](json const& resp) {
        texts out;
        for (auto const& e : resp["error"]["errors"]) out.push_back(e["name"].get<std::string>());
        return out;
    };
    // One unknown option refuses the request although "router" beside it is valid. The error names
    // the offending value and lists the accepted ones.
    json resp = set_one({{"ignore_options", {"router", "ntp_server"}}});
    ASSERT_EQ(names(resp), texts{"ignore_options"}) << resp.dump();
    json const desc = resp["error"]["errors"][0]["desc"];
    EXPECT_EQ(desc["msg"], "invalid value");
    EXPECT_EQ(desc["value"], "ntp_server");
    EXPECT_EQ(desc["values"], (json{"classful_static_route", "classless_static_route", "router", "dns_nameserver",
                                    "domain_name", "netbios_nameserver", "vendor_specific", "tftp_server"}));

    // Unlike circuit_id, where an empty text resets the option, relay_action does not accept one.
    resp = set_one({{"relay_action", ""}});
    ASSERT_EQ(names(resp), texts{"relay_action"}) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][0]["desc"]["type"], "TYPE_RELAY_ACTION");

    // Every error in one reply, in the order of the checks; an entry's id
    // rides with its error, "" when it has none.
    resp =
        set_one({{"timeout", 0},
                 {"lease_time", "1:24:00"},
                 {"helper_addrs", {{{"id", "4"}, {"addr", "10.0.0.300"}}, {{"addr", "x"}}, "10.0.0.9", {{"id", "2"}}}},
                 {"ignore_options", {{{"router", true}}}},
                 {"vendor_class_id", std::string(32, 'v')}});
    EXPECT_EQ(names(resp), (texts{"ignore_options", "addr", "addr", "helper_addrs", "helper_addrs", "vendor_class_id",
                                  "lease_time", "timeout"}))
        << resp.dump();
    json const& errors = resp["error"]["errors"];
    EXPECT_EQ(errors[1]["desc"]["id"], "4");
    EXPECT_EQ(errors[1]["desc"]["type"], "TYPE_IP_ADDR");
    EXPECT_EQ(errors[2]["desc"]["id"], "");
    EXPECT_EQ(errors[3]["desc"]["id"], "");
    EXPECT_EQ(errors[4]["desc"]["id"], "2");

    // A prefix that the builder itself puts before a path ("@JSON|") is no
    // part of an interface's id either.
    for (std::string const id : {"bridge 2|#|x", "bridge 2\nx", "bridge 9", "@JSON|bridge 2", "@UPRE|bridge 2"}) {
        // "|" separates the parts of a command and a line break ends a line of text, so such ids
        // must not reach a command. They are answered like the bridge 9 that does not exist.
        EXPECT_EQ(set_one({{"id", id}, {"reboot", "10"}}), error_400("dhcp not found")) << id;
    }
    for (std::string const id : {"bridge 2|x", "@JSON|bridge 2", "@NOENDGC|bridge 2"})
        EXPECT_EQ(get_one(id), error_400("dhcp not found")) << id;
    // The running configuration can be read but not changed; the mode is refused although the
    // bridge exists and the value is valid.
    EXPECT_EQ(call_as(in_mode("RU"), "configuration.bridges.dhcp.set_one", {{"id", "bridge 2"}, {"reboot", "10"}}),
              error_400("Edit Mode not enabled"));
    // Checked once at the end, so it covers the requests of the whole test. Lookups may have been
    // logged, but no change and no transaction.
    EXPECT_TRUE(nothing_changed());
    EXPECT_TRUE(transactions().empty());
}

// A read of the interface's options that fails ends a change with that
// read's error; only an interface that the list of interfaces does not name
// either is "dhcp not found".
TEST_F(bridge_dhcp_e2e, a_failed_lookup_answers_the_read_error_and_sends_nothing) {
    // The patterns of one row are refused together. The last row shows which error wins when both
    // the options and the list of interfaces cannot be read.
    std::vector<texts> const refused = {
        {"CA|" + P + "|#|OBJ_GET|*"},
        {"CA|" + H + "|#|*"},
        {"CA|" + P + "|#|OBJ_GET|*", "CA|ip-interfaces|ifaces|#|*"},  // the list too: the options' error
    };
    for (auto const& patterns : refused) {
        SCOPED_TRACE(patterns.back());
        for (auto const& p : patterns) control({{"cmd", "cfg_refuse"}, {"pattern", p}, {"text", "busy"}});
        // The empty helper_addrs makes the change depend on the present addresses, since each of
        // them is removed by a command of its own. It therefore cannot go on when they cannot be
        // read.
        EXPECT_EQ(set_one({{"reboot", "10"}, {"helper_addrs", json::array()}}),
                  (json{{"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: busy"}}}}));
        // A refusal stays in force until it is cleared, and would otherwise reach into the next
        // row and the lookup of bridge 9 below.
        control({{"cmd", "cfg_refuse"}, {"clear", true}});
    }
    // With the reads working again, an interface that is really absent gives 400 instead of the
    // 500 of a failed read.
    EXPECT_EQ(set_one({{"id", "bridge 9"}, {"reboot", "10"}}), error_400("dhcp not found"));
    EXPECT_TRUE(nothing_changed());
}

class bridge_dhcp_webd : public testing_support::webd_device {};

TEST_F(bridge_dhcp_webd, set_one_through_the_web_server) {
    // Seeding and login both assert inside helpers, so each is wrapped to stop the test when it
    // fails.
    ASSERT_NO_FATAL_FAILURE(seed(kConfiguration));
    ASSERT_NO_FATAL_FAILURE(log_in(true));
    auto r = web->post(json{{"method", "configuration.bridges.dhcp.set_one"},
                            {"args", {{"id", "bridge 2"}, {"retry", 90}, {"ignore_options", {"domain_name"}}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    json data = json::parse(r.body)["data"];
    // The number comes back as a number, and the one flag sent replaces the two that were seeded.
    EXPECT_EQ(data["retry"], 90) << r.body;
    EXPECT_EQ(data["ignore_options"], json{"domain_name"}) << r.body;
}

}  // namespace
