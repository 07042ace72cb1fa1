// Access lists read end to end: the plug-in against the simulated device,
// whose configuration manager keeps the lists and the one rule table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "core/validation.h"
#include "support/plugin_device.h"
#include "support/replies.h"

namespace {

using testing_support::error_400;
using texts = std::vector<std::string>;

// "web 7" has most conditions set and "web 3" none, so the two show both the given and the unset
// form of a member. The cos of 0 is there to show that zero is a value and does not read as unset.
texts const kAclConfiguration = {
    "access-lists|#|OBJ_CREATE|web",
    "access-lists|web|#|ATTR_SET|description|5765622073657276657273",  // "Web servers"
    "access-lists|#|OBJ_CREATE|empty",
    "access-list-entries|#|OBJ_CREATE|web 7",
    "access-list-entries|web 7|#|ATTR_SET|action|deny",
    "access-list-entries|web 7|match|#|ATTR_SET|vid|10",
    "access-list-entries|web 7|match|#|ATTR_SET|cos|0",
    "access-list-entries|web 7|match|#|ATTR_SET|protocol|11",
    "access-list-entries|web 7|match|#|ATTR_SET|source-ip|10.0.0.0 0.0.0.255",
    "access-list-entries|web 7|match|#|ATTR_SET|destination-mac|00:11:22:33:44:55 00:00:00:00:00:ff",
    "access-list-entries|web 7|match|#|ATTR_SET|destination-port-range|1024-2048",
    "access-list-entries|web 7|match|#|ATTR_SET|source-port-range|any",
    "access-list-entries|#|OBJ_CREATE|web 3",
    "access-list-entries|web 3|#|ATTR_SET|action|permit",
    "access-list-entries|web 3|#|ATTR_SET|enable|false",
};

// An address that was never set reads as "any": every bit of the wildcard is set, so no bit of the
// address counts.
json const kAnyIp = {{"ip", "0.0.0.0"}, {"wildcard", "255.255.255.255"}};
// Unlike an IP address, an unset MAC address reads as a pair of empty texts.
json const kNoMac = {{"mac", ""}, {"wildcard", ""}};

// The index is a number and enable a boolean; the other plain members are texts. The protocol was
// stored as "11" and reads as "0x11", the form the type check accepts.
json const kRule7 = {{"index", 7},
                     {"enable", true},
                     {"action", "deny"},
                     {"vid", "10"},
                     {"cos", "0"},
                     {"dscp", ""},
                     {"ipp", ""},
                     {"protocol", "0x11"},
                     {"source_mac", kNoMac},
                     {"destination_mac", {{"mac", "00:11:22:33:44:55"}, {"wildcard", "00:00:00:00:00:ff"}}},
                     {"source_ip", {{"ip", "10.0.0.0"}, {"wildcard", "0.0.0.255"}}},
                     {"destination_ip", kAnyIp},
                     {"source_port_range", "any"},
                     {"destination_port_range", "1024-2048"}};

// The unset form of each member: protocol reads "0", while vid, cos, dscp, ipp and the port ranges
// are empty. An unset port range is thus told apart from the "any" that rule 7 has as its source.
json const kRule3 = {{"index", 3},
                     {"enable", false},
                     {"action", "permit"},
                     {"vid", ""},
                     {"cos", ""},
                     {"dscp", ""},
                     {"ipp", ""},
                     {"protocol", "0"},
                     {"source_mac", kNoMac},
                     {"destination_mac", kNoMac},
                     {"source_ip", kAnyIp},
                     {"destination_ip", kAnyIp},
                     {"source_port_range", ""},
                     {"destination_port_range", ""}};

class acl_e2e : public testing_support::plugin_device {
protected:
    // Both datastores get the same lists, so a test that wants the running configuration to differ
    // seeds "RU" again.
    void SetUp() override {
        plugin_device::SetUp();
        seed("both", kAclConfiguration);
    }
    // Replaces what the datastore held: after "RU" is seeded with "lan", neither "web" nor "empty"
    // is found there.
    void seed(std::string const& store, texts const& lines) {
        control({{"cmd", "cfg_seed"}, {"datastore", store}, {"lines", lines}});
    }
    // Sends a text straight to the device, past the plug-in, and returns its answer unchecked,
    // since several tests expect a refusal.
    json apply(std::string const& text) { return device.control({{"cmd", "cfg_apply"}, {"text", text}}); }
    json call_ru(std::string const& method, json args) { return call_as(in_mode("RU"), method, std::move(args)); }
};

TEST_F(acl_e2e, lists_and_rules_read_as_configured) {
    json const empty = {{"id", "empty"}, {"description", ""}, {"rules", json::array()}};
    // Rule 7 stands before rule 3: rules keep the order in which they were created and are not
    // sorted by index.
    json const web = {{"id", "web"}, {"description", "Web servers"}, {"rules", {kRule7, kRule3}}};
    // "empty" comes before "web" although "web" was created first, so lists, unlike rules, do not
    // keep the order of creation.
    EXPECT_EQ(call("configuration.acl.get_all", json::object()), (json{{"data", {empty, web}}}));
    EXPECT_EQ(call("configuration.acl.get_one", {{"id", "empty"}}), (json{{"data", empty}}));
    EXPECT_EQ(call("configuration.acl.get_one", {{"id", "missing"}}), error_400("acl not found"));
    EXPECT_EQ(call("configuration.acl.rules.get_all", {{"id", "web"}}), (json{{"data", {kRule7, kRule3}}}));
    // The list exists, as get_one just showed, but the rules are looked up in the one rule table,
    // and a list without rules gets the same answer as a missing one.
    EXPECT_EQ(call("configuration.acl.rules.get_all", {{"id", "empty"}}), error_400("acl not found"));

    struct one_case {
        std::string id, rule_id;
        json expected;
    };
    // The rule id is compared as text, so "07" does not find rule 7. A missing list is reported as
    // such, before the rule is looked for.
    std::vector<one_case> const ones = {
        {"web", "7", json{{"data", kRule7}}},
        {"web", "07", error_400("acl rule not found")},
        {"web", "8", error_400("acl rule not found")},
        {"missing", "7", error_400("acl not found")},
    };
    for (auto const& c : ones)
        EXPECT_EQ(call("configuration.acl.rules.get_one", {{"id", c.id}, {"rule_id", c.rule_id}}), c.expected)
            << c.id << " " << c.rule_id;

    // The limits are asked for directly, with no arguments and without the helper that adds a user
    // and a mode.
    json req = {{"method", "configuration.acl.max_count"}};
    json resp = json::object();
    hubrpc2_rpc_query(&req, &resp);
    EXPECT_EQ(resp, (json{{"data", {{"acl_max_count", 1533}, {"acl_rules_max_count", 1533}}}}));
}

// What a read shows passes the type checks and, sent back, keeps the rule as it was.
TEST_F(acl_e2e, a_rule_read_and_sent_back_stays_the_same) {
    json const rule = call("configuration.acl.rules.get_one", {{"id", "web"}, {"rule_id", "7"}})["data"];
    ASSERT_EQ(rule, kRule7);
    json errors = json::array();
    qiv_validate_field_value_by_xml(errors, rule, "protocol", "TYPE_PROTOCOL_ID_HEX");
    qiv_validate_field_value_by_xml(errors, rule["destination_ip"], "wildcard", "TYPE_IP_ADDR");
    qiv_validate_field_value_by_xml(errors, rule["source_ip"], "ip", "TYPE_IP_ADDR");
    qiv_validate_field_value_by_xml(errors, rule["destination_mac"], "mac", "TYPE_MAC_ADDR");
    qiv_validate_field_value_by_xml(errors, rule["destination_mac"], "wildcard", "TYPE_MAC_ADDR");
    EXPECT_EQ(errors, json::array());

    std::string const at = "access-list-entries|web 7|match|#|ATTR_SET|";
    auto pair = [](json const& o, char const* first) {
        return o[first].get<std::string>() + " " + o["wildcard"].get<std::string>();
    };
    texts const back = {
        at + "protocol|" + rule["protocol"].get<std::string>(),
        at + "vid|" + rule["vid"].get<std::string>(),
        at + "cos|" + rule["cos"].get<std::string>(),
        at + "source-ip|" + pair(rule["source_ip"], "ip"),
        at + "destination-ip|" + pair(rule["destination_ip"], "ip"),
        at + "destination-mac|" + pair(rule["destination_mac"], "mac"),
        at + "source-port-range|" + rule["source_port_range"].get<std::string>(),
        at + "destination-port-range|" + rule["destination_port_range"].get<std::string>(),
    };
    std::string text = "@A|CA|";
    // Joined into one transaction, so either the whole rule is written back or nothing is.
    for (size_t i = 0; i < back.size(); ++i) text += (i ? "\n" : "") + back[i];
    json r = apply(text);
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(call("configuration.acl.rules.get_one", {{"id", "web"}, {"rule_id", "7"}}), (json{{"data", kRule7}}));
}

TEST_F(acl_e2e, running_configuration_is_read_in_RU) {
    // Seeds the running configuration alone. The candidate keeps "web" and "empty", so a read of
    // the wrong datastore would show at once.
    seed("RU", {"access-lists|#|OBJ_CREATE|lan", "access-list-entries|#|OBJ_CREATE|lan 1"});
    json const lan = call_ru("configuration.acl.get_all", json::object());
    ASSERT_TRUE(lan.contains("data")) << lan.dump();
    ASSERT_EQ(lan["data"].size(), 1u) << lan.dump();
    EXPECT_EQ(lan["data"][0]["id"], "lan");
    EXPECT_EQ(lan["data"][0]["rules"][0]["index"], 1);
    // "web" exists in the candidate only, so finding it here would mean that the mode was ignored.
    EXPECT_EQ(call_ru("configuration.acl.rules.get_all", {{"id", "web"}}), error_400("acl not found"));

    // The stored form of the candidate (rules come before their lists there) loads back whole.
    json dump = device.control({{"cmd", "cfg_dump"}, {"datastore", "CA"}});
    // Seeded from one text instead of a list of lines. Because the rules come first in it, the
    // loader must accept a rule whose list follows later, which a plain command may not do.
    control({{"cmd", "cfg_seed"}, {"datastore", "RU"}, {"text", dump["text"]}});
    EXPECT_EQ(call_ru("configuration.acl.get_all", json::object()), call("configuration.acl.get_all", json::object()));
}

TEST_F(acl_e2e, the_device_keeps_rules_only_of_lists_it_has) {
    struct refusal_case {
        std::string command;
        std::string refusal;  // part of the device's text; "" when accepted
    };
    // "web 07" clashes because the device compares the index as a number. Protocol 0x100 is one
    // more than fits the 8 bits of an IP protocol, and a source address needs its wildcard. A
    // negative index is accepted.
    std::vector<refusal_case> const cases = {
        {"access-list-entries|#|OBJ_CREATE|nolist 1", "not found"},
        {"access-list-entries|#|OBJ_CREATE|web 07", "already has rule 7"},
        {"access-list-entries|#|OBJ_CREATE|web x", "is not '<access list> <index>'"},
        {"access-list-entries|web 3|match|#|ATTR_SET|protocol|0x100", "invalid value"},
        {"access-list-entries|web 3|match|#|ATTR_SET|source-ip|10.0.0.1", "invalid value"},
        {"access-list-entries|#|OBJ_CREATE|empty -5", ""},
    };
    for (auto const& c : cases) {
        json r = apply(c.command);
        if (c.refusal.empty()) {
            EXPECT_EQ(r["ok"], true) << c.command << ": " << r.dump();
        } else {
            EXPECT_EQ(r["ok"], false) << c.command;
            // value() falls back to an empty text when the answer has no payload, so the test
            // fails with the answer printed instead of throwing.
            EXPECT_NE(r.value("payload", std::string()).find(c.refusal), std::string::npos) << r.dump();
        }
    }
    EXPECT_EQ(call("configuration.acl.rules.get_one", {{"id", "empty"}, {"rule_id", "-5"}})["data"]["index"], -5);

    // Deleting a list takes its rules with it. The list is then made again because rules left in
    // the table would show up under the same name.
    json r = apply("access-lists|web|#|OBJ_DEFAULT");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(call("configuration.acl.rules.get_all", {{"id", "web"}}), error_400("acl not found"));
    r = apply("access-lists|#|OBJ_CREATE|web");
    ASSERT_EQ(r["ok"], true) << r.dump();
    EXPECT_EQ(call("configuration.acl.rules.get_all", {{"id", "web"}}), error_400("acl not found"))
        << "a list made again has none of the rules of the one deleted";
}

TEST_F(acl_e2e, the_table_holds_1533_rules) {
    std::string text = "@A|CA|";
    // Makes 1532 rules; with "web 7" and "web 3" that is 1534, one more than the table holds.
    for (int i = 1; i < 1533; ++i)
        text += (i > 1 ? "\n" : "") + std::string("access-list-entries|#|OBJ_CREATE|empty ") + std::to_string(i);
    json r = apply(text);  // 1532 more beside "web 7" and "web 3"; "web 3" goes
    ASSERT_EQ(r["ok"], false) << "1534 rules";
    EXPECT_NE(r["payload"].get<std::string>().find("Maximum number of access list rules"), std::string::npos);

    // Frees one place, so the same text now fits: 1 + 1532 = 1533. That it can be sent unchanged
    // also shows that the refused transaction kept none of its rules, since a repeated index would
    // be refused.
    r = apply("access-list-entries|web 3|#|OBJ_DEFAULT");
    ASSERT_EQ(r["ok"], true) << r.dump();
    r = apply(text);
    ASSERT_EQ(r["ok"], true) << r.dump();
    json all = call("configuration.acl.get_all", json::object());
    ASSERT_TRUE(all.contains("data")) << all.dump().substr(0, 200);
    EXPECT_EQ(all["data"][0]["rules"].size(), 1532u);
    // The last of 1532 rules is at position 1531 and has index 1532. Sorted as text, the indexes
    // would end with 999.
    EXPECT_EQ(all["data"][0]["rules"][1531]["index"], 1532);
    // The explicit array matters: braces around a single JSON value may be taken as a copy of that
    // value instead of a list with one element.
    EXPECT_EQ(all["data"][1]["rules"], json::array({kRule7}));
}

TEST_F(acl_e2e, get_all_through_the_harness) {
    testing_support::webd_process web;
    ASSERT_NO_FATAL_FAILURE(testing_support::log_in_admin(web));
    auto r = web.post(json{{"method", "configuration.acl.get_all"}, {"args", json::object()}});
    // "web" is the second list in the reply, after "empty", just as in the direct call.
    EXPECT_EQ(r.json()["data"][1], (json{{"id", "web"}, {"description", "Web servers"}, {"rules", {kRule7, kRule3}}}))
        << r.body;
}

}  // namespace
