// Access lists and rules created, changed and deleted end to end: the plug-in
// against the simulated device, checking the texts the configuration manager
// received, the replies and the audit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "syslog_lib.h"

namespace {

using json = nlohmann::json;
using testing_support::error_400;
using testing_support::kOk;
using texts = std::vector<std::string>;

// Start of the texts that address the match conditions of rule "web 3". It carries no datastore,
// because transaction() puts "@A|CA|" once in front of the first command, so kMatch +
// "ATTR_SET|cos|5" is a whole line of a transaction.
std::string const kMatch = "access-list-entries|web 3|match|#|";

// Rule 7 of "web" is made before rule 3 and a list reads back in that order, so tests find "web 7"
// at rules[0] and "web 3" at rules[1]. "empty" has no rules, which lets a test create its rule 1
// freely.
texts const kConfiguration = {
    "access-lists|#|OBJ_CREATE|web",
    "access-lists|#|OBJ_CREATE|empty",
    "access-list-entries|#|OBJ_CREATE|web 7",
    "access-list-entries|web 7|#|ATTR_SET|action|deny",
    "access-list-entries|web 7|match|#|ATTR_SET|protocol|0x6",
    "access-list-entries|web 7|match|#|ATTR_SET|source-ip|10.0.0.0 0.0.0.255",
    "access-list-entries|web 7|match|#|ATTR_SET|destination-mac|01:00:5e:00:00:01 ff:ff:ff:00:00:00",
    "access-list-entries|web 7|match|#|ATTR_SET|destination-port-range|1024-2048",
    "access-list-entries|web 7|match|#|ATTR_SET|dscp|10",
    "access-list-entries|#|OBJ_CREATE|web 3",
    "access-list-entries|web 3|#|ATTR_SET|action|permit",
};

// Builds the one text expected for several commands: the prefix stands once, and commands are
// joined by newlines with none at the end. An empty list gives the bare "@A|CA|".
std::string transaction(texts const& commands) {
    std::string text = "@A|CA|";
    for (size_t i = 0; i < commands.size(); ++i) text += (i ? "\n" : "") + commands[i];
    return text;
}

// The two reads the plug-in makes of the lists and of the rule table. changes() compares whole
// texts with them, so a read sent in another form would be counted as a change.
std::string const kListsRead = "@JSON|CA|access-lists|#|OBJ_GET";
std::string const kTableRead = "CA|access-list-entries|#|OBJ_GET";

class acl_changes_e2e : public testing_support::plugin_device {
protected:
    // The breadcrumbs become the page name in the audit ("from page ACL"). The last call throws
    // away the texts received so far, so a test sees just those caused by its own requests.
    void SetUp() override {
        plugin_device::SetUp();
        breadcrumbs = "ACL";
        syslog_flags_set(93, 8, true);  // accounting records of the audit
        control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", kConfiguration}});
        configuration_texts();
    }
    // Reads a rule back through the plug-in, so a test sees what a later request would see and not
    // merely what was sent.
    json rule(std::string const& list, std::string const& index) {
        return call("configuration.acl.rules.get_one", {{"id", list}, {"rule_id", index}});
    }
    // The changes sent: every text but the reads.
    texts changes() {
        // configuration_texts() hands over what arrived since it was last called, which the loops
        // below rely on: each changes() covers the requests since the one before, and a second
        // call in a row gives nothing.
        texts out;
        for (auto const& t : configuration_texts())
            if (t != kListsRead && t != kTableRead) out.push_back(t);
        return out;
    }
    // Returns the action text of each accounting record. It depends on the logging flag set in
    // SetUp().
    texts audited() {
        texts out;
        // The records are copied into a variable first: looping directly over a member of the
        // temporary reply would leave the loop with a reference into a destroyed object.
        json const records = control({{"cmd", "accounting"}})["records"];
        for (auto const& r : records) out.push_back(r["action"]);
        return out;
    }
};

TEST_F(acl_changes_e2e, create_checks_the_id) {
    // 32 characters is one more than the type allows; the same request with 31 passes further
    // down.
    json resp = call("configuration.acl.create", {{"id", std::string(32, 'a')}});
    ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][0]["desc"]["type"], "TYPE_STRING_31");
    EXPECT_EQ(call("configuration.acl.create", {{"id", "web"}}), error_400("acl already created"));
    // Covers both refusals above, the bad id and the name in use: neither got as far as sending a
    // change.
    EXPECT_EQ(changes(), texts{});

    EXPECT_EQ(call("configuration.acl.create", {{"id", std::string(31, 'a')}}), kOk);
    // A list is created by one plain command, without the "@A|" of a transaction, since there is
    // nothing else to send with it.
    EXPECT_EQ(changes(), texts{"CA|access-lists|#|OBJ_CREATE|" + std::string(31, 'a')});
}

TEST_F(acl_changes_e2e, a_rule_is_created_with_its_action_in_one_transaction) {
    // The request names no action, so the plug-in adds "deny". Both commands travel in one
    // transaction, so a rule cannot be left behind without its action.
    auto created = [](std::string const& key) {
        return transaction(
            {"access-list-entries|#|OBJ_CREATE|" + key, "access-list-entries|" + key + "|#|ATTR_SET|action|deny"});
    };
    // A row either gives the exact reply, or null and a part of the device's own text. The two
    // kinds also differ in status: 400 from the plug-in's own check, 500 when the device refused.
    struct row {
        char const* list;
        char const* index;
        json expected;  // null: the device's refusal holding `refusal`
        char const* refusal;
        texts sent;
    };
    // The plug-in looks for the rule by its text, so "web 7" is refused without sending, while
    // "web 07" passes that check and is refused by the device, which compares numbers. A missing
    // list is likewise left to the device. Rules made by the accepted rows stay and count towards
    // the full table below.
    std::vector<row> const rows = {
        {"web", "7", error_400("acl rule already created"), "", {}},
        {"web", "07", nullptr, "already has rule 7", {created("web 07")}},
        {"nolist", "1", nullptr, "not found", {created("nolist 1")}},
        {"empty", "1", kOk, "", {created("empty 1")}},
        {"web", "11", kOk, "", {created("web 11")}},
    };
    for (auto const& r : rows) {
        json resp = call("configuration.acl.rules.create", {{"id", r.list}, {"rule_id", r.index}});
        if (r.expected.is_null()) {
            EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
            EXPECT_NE(resp["error"]["message"].get<std::string>().find(r.refusal), std::string::npos) << resp.dump();
        } else {
            EXPECT_EQ(resp, r.expected) << r.list << " " << r.index;
        }
        // Besides checking the row, this empties the log for the next one.
        EXPECT_EQ(changes(), r.sent) << r.list << " " << r.index;
    }
    EXPECT_EQ(rule("empty", "1")["data"]["action"], "deny");
    EXPECT_EQ(rule("web", "11")["data"]["action"], "deny");
    // The refused creation for "nolist" left neither a list nor a rule behind.
    EXPECT_EQ(call("configuration.acl.rules.get_all", {{"id", "nolist"}}), error_400("acl not found"));

    // A full table: the device's refusal becomes the plain message.
    std::string fill = "@A|CA|";
    // Starts at 2 because "empty 1" exists already: 1529 rules here and web 7, web 3, empty 1 and
    // web 11 make 1533.
    for (int i = 2; i <= 1530; ++i)  // 1533 rules with the four above
        fill += (i > 2 ? "\n" : "") + std::string("access-list-entries|#|OBJ_CREATE|empty ") + std::to_string(i);
    // The fill goes straight to the device and must succeed, or the next creation would meet a
    // table with room left.
    ASSERT_EQ(control({{"cmd", "cfg_apply"}, {"text", fill}})["ok"], true);
    EXPECT_EQ(call("configuration.acl.rules.create", {{"id", "web"}, {"rule_id", "12"}}),
              error_400("maximum acl rules created"));
    EXPECT_EQ(rule("web", "12"), error_400("acl rule not found"));
}

TEST_F(acl_changes_e2e, set_one_writes_each_rule_in_the_order_of_its_conditions) {
    // These two resets open each transaction expected below, even when a port range is set again
    // later in the same one. Old ranges therefore never outlive a change of protocol.
    texts const resets = {kMatch + "ATTR_DEFAULT|destination-port-range", kMatch + "ATTR_DEFAULT|source-port-range"};
    // The address resets sent when the request has none of the four address members, in the order
    // the plug-in writes them.
    texts const no_conditions = {kMatch + "ATTR_DEFAULT|destination-mac", kMatch + "ATTR_DEFAULT|source-mac",
                                 kMatch + "ATTR_DEFAULT|destination-ip", kMatch + "ATTR_DEFAULT|source-ip"};
    // Flattens the parts into one list, so that a row can be put together from the shared resets
    // and its own commands.
    auto join = [](std::vector<texts> const& parts) {
        texts out;
        for (auto const& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct row {
        char const* name;
        json rule;
        texts commands;
    };
    // An absent vid, cos, ipp or dscp sends nothing, and an empty one sends ATTR_DEFAULT. An
    // address pair is reset when it is absent or has an empty half, but left alone when a half is
    // missing. Port ranges are set for protocol 0x6 (TCP) and for "11", which is read as
    // hexadecimal (17, UDP); with 0x1 the given range is dropped. The commands keep a fixed order
    // whatever the order of members in the request.
    std::vector<row> const rows = {
        {"only the index: the conditions that need a value are reset", {{"index", 3}}, join({resets, no_conditions})},
        {"every member",
         {{"index", "3"},
          {"action", "deny"},
          {"enable", false},
          {"vid", ""},
          {"cos", 5},
          {"ipp", ""},
          {"dscp", "10"},
          {"protocol", "0x6"},
          {"destination_mac", {{"mac", "01:00:5e:00:00:01"}, {"wildcard", "ff:ff:ff:00:00:00"}}},
          {"source_mac", {{"mac", "00:11:22:33:44:55"}, {"wildcard", ""}}},
          {"destination_ip", {{"ip", "0.0.0.0"}, {"wildcard", "255.255.255.255"}}},
          {"source_ip", {{"ip", ""}, {"wildcard", ""}}},
          {"destination_port_range", "any"},
          {"source_port_range", "80-90"}},
         join({resets,
               {"access-list-entries|web 3|#|ATTR_SET|action|deny", "access-list-entries|web 3|#|ATTR_SET|enable|false",
                kMatch + "ATTR_DEFAULT|ipp", kMatch + "ATTR_DEFAULT|vid", kMatch + "ATTR_SET|cos|5",
                kMatch + "ATTR_SET|protocol|0x6",
                kMatch + "ATTR_SET|destination-mac|01:00:5e:00:00:01 ff:ff:ff:00:00:00",
                kMatch + "ATTR_DEFAULT|source-mac", kMatch + "ATTR_SET|destination-ip|0.0.0.0 255.255.255.255",
                kMatch + "ATTR_DEFAULT|source-ip", kMatch + "ATTR_SET|dscp|10",
                kMatch + "ATTR_SET|destination-port-range|any", kMatch + "ATTR_SET|source-port-range|80-90"}})},
        {"UDP sets the port ranges",
         {{"index", "3"}, {"protocol", "11"}, {"source_port_range", "53"}},
         join({resets, {kMatch + "ATTR_SET|protocol|11"}, no_conditions, {kMatch + "ATTR_SET|source-port-range|53"}})},
        {"another protocol only resets them",
         {{"index", "3"}, {"protocol", "0x1"}, {"source_port_range", "53"}},
         join({resets, {kMatch + "ATTR_SET|protocol|0x1"}, no_conditions})},
        {"an address pair that is not two texts is not sent",
         {{"index", "3"}, {"destination_ip", {{"ip", "10.0.0.1"}}}},
         join({resets,
               {kMatch + "ATTR_DEFAULT|destination-mac", kMatch + "ATTR_DEFAULT|source-mac",
                kMatch + "ATTR_DEFAULT|source-ip"}})},
    };
    for (auto const& r : rows) {
        // The first rule has no index, so its vid 9 must not show up in the transaction. The rows
        // run on the same list one after another; the expected commands depend on the request
        // alone, not on what the row before left.
        json resp = call("configuration.acl.set_one", {{"id", "web"}, {"rules", {{{"vid", "9"}}, r.rule}}});
        ASSERT_TRUE(resp.contains("data")) << r.name << ": " << resp.dump();
        EXPECT_EQ(changes(), texts{transaction(r.commands)}) << r.name;
        // The reply of a change is the whole list as read afterwards, not an echo of the request.
        EXPECT_EQ(resp, call("configuration.acl.get_one", {{"id", "web"}})) << r.name;
    }
}

TEST_F(acl_changes_e2e, set_one_reports_every_error_with_its_rule) {
    // The faults are spread over the list itself and three rules. Index 7 is given once as a
    // number and once as text, and both must be reported as "7".
    json resp = call("configuration.acl.set_one",
                     {{"id", "web"},
                      {"description", "bad\nline"},
                      {"rules",
                       {{{"index", "3"}, {"vid", "5000"}},
                        {{"vid", "5000"}},  // no index: neither checked nor written
                        {{"index", 7}, {"action", "allow"}, {"cos", {{"x", 1}}}},
                        {{"index", "7"}, {"source_ip", {{"ip", "10.0.0.300"}, {"wildcard", "0.0.0.0"}}}}}}});
    ASSERT_EQ(resp["error"]["status"], 400) << resp.dump();
    // An error of the list itself has no index and is noted as "-". An index that was not text
    // would make value() throw, so this also fixes its type.
    std::vector<std::pair<std::string, std::string>> named;  // (name, index)
    for (auto const& e : resp["error"]["errors"]) named.emplace_back(e["name"], e.value("index", std::string("-")));
    // Errors come list first, then rule by rule in the order sent. Within a rule the order is that
    // of the checks, so cos stands before action. The wrong address is named by its inner member,
    // "ip".
    EXPECT_EQ(named, (std::vector<std::pair<std::string, std::string>>{
                         {"description", "-"}, {"vid", "3"}, {"cos", "7"}, {"action", "7"}, {"ip", "7"}}))
        << resp.dump();
    // One faulty member stops the whole request; the valid parts are not sent either.
    EXPECT_EQ(changes(), texts{});

    EXPECT_EQ(call("configuration.acl.set_one", {{"id", "nope"}, {"description", "x"}}), error_400("acl not found"));
    EXPECT_EQ(changes(), texts{});
    // The running configuration cannot be edited, and the mode is checked before the request does
    // its work.
    EXPECT_EQ(call_as(in_mode("RU"), "configuration.acl.set_one", {{"id", "web"}}), error_400("Edit Mode not enabled"));
    // Refused before any read of its own: only the dispatcher's get_one read.
    EXPECT_EQ(configuration_texts(), (texts{kListsRead, kTableRead}));
}

// A change whose read of the lists or of the rule table fails answers that
// read's error and sends nothing.
TEST_F(acl_changes_e2e, a_change_whose_read_fails_answers_the_reads_error) {
    struct row {
        std::string method;
        json args;
        std::string refused;  // the read refused
    };
    // Each row refuses one read that the method needs. A creation of a list needs the rule table
    // as well as the lists, so it has a row for each.
    std::vector<row> const rows = {
        {"configuration.acl.create", {{"id", "new"}}, kListsRead},
        {"configuration.acl.create", {{"id", "new"}}, kTableRead},
        {"configuration.acl.rules.create", {{"id", "web"}, {"rule_id", "9"}}, kTableRead},
        {"configuration.acl.set_one", {{"id", "web"}, {"description", "x"}}, kListsRead},
        {"configuration.acl.set_one", {{"id", "web"}, {"description", "x"}}, kTableRead},
    };
    // The device's "busy" comes back at the end of the plug-in's own message, with status 500
    // because the request itself was in order.
    json const read_error = {{"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: busy"}}}};
    for (auto const& r : rows) {
        SCOPED_TRACE(r.method + " with " + r.refused + " refused");
        // The pattern is the full text of one read, so the other read of the same request still
        // succeeds.
        control({{"cmd", "cfg_refuse"}, {"pattern", r.refused}, {"text", "busy"}});
        EXPECT_EQ(call(r.method, r.args), read_error);
        EXPECT_FALSE(last_result);
        // Cleared at once, or the refusal would also hit the next row, which tests another read.
        control({{"cmd", "cfg_refuse"}, {"clear", true}});
        EXPECT_EQ(changes(), texts{});
    }
}

// What get_one shows, sent back, is accepted and leaves every rule as it was.
TEST_F(acl_changes_e2e, a_list_read_and_sent_back_stays_the_same) {
    call("configuration.acl.set_one", {{"id", "web"}, {"description", "Web servers"}});
    json const before = call("configuration.acl.get_one", {{"id", "web"}});
    ASSERT_TRUE(before.contains("data")) << before.dump();
    // Makes sure that the list sent back really holds an address with a wildcard, the value with
    // the most involved form in this configuration.
    ASSERT_EQ(before["data"]["rules"][0]["destination_mac"],
              (json{{"mac", "01:00:5e:00:00:01"}, {"wildcard", "ff:ff:ff:00:00:00"}}));
    // The data of a read has the same members as the arguments of set_one, so it can be passed on
    // as it is.
    json resp = call("configuration.acl.set_one", before["data"]);
    EXPECT_EQ(resp, before);
}

TEST_F(acl_changes_e2e, deletions_keep_what_was_deleted_beside_the_error) {
    struct row {
        char const* method;
        char const* list;
        texts ids;
    };
    // In each row the first id exists and the second does not, so a single request brings both a
    // deletion and a refusal.
    std::vector<row> const rows = {
        {"configuration.acl.rules.delete_by_ids_list", "access-list-entries", {"web 7", "web 11"}},
        {"configuration.acl.delete_by_ids_list", "access-lists", {"empty", "nope"}},
    };
    for (auto const& r : rows) {
        json resp = call(r.method, {{"ids", r.ids}});
        // The reply holds data and error side by side: what was deleted is reported although the
        // request as a whole failed.
        EXPECT_EQ(resp["data"], (json{{r.list, {r.ids[0]}}})) << resp.dump();
        EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
        // Each id goes in a text of its own and not in a shared transaction. That is why the
        // refusal of the second cannot undo the first.
        EXPECT_EQ(changes(), (texts{std::string("CA|") + r.list + "|" + r.ids[0] + "|#|OBJ_DEFAULT",
                                    std::string("CA|") + r.list + "|" + r.ids[1] + "|#|OBJ_DEFAULT"}));
    }
    // The refused ids are missing here: a deletion is audited when the device has done it.
    EXPECT_EQ(audited(), (texts{"deleted object web 7 from page ACL", "deleted object empty from page ACL"}));
    EXPECT_EQ(rule("web", "7"), error_400("acl rule not found"));
    EXPECT_EQ(call("configuration.acl.get_one", {{"id", "empty"}}), error_400("acl not found"));
}

TEST_F(acl_changes_e2e, set_one_through_the_harness) {
    testing_support::webd_process web;
    ASSERT_NO_FATAL_FAILURE(testing_support::log_in_admin(web, true));
    auto r = web.post(json{{"method", "configuration.acl.set_one"},
                           {"args", {{"id", "web"}, {"rules", {{{"index", 3}, {"vid", 20}}}}}}});
    // rules[1] is "web 3", created second. The vid was sent as the number 20 and reads back as
    // text.
    EXPECT_EQ(r.json()["data"]["rules"][1]["vid"], "20") << r.body;
}

}  // namespace
