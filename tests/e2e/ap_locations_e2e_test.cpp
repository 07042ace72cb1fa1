// AP locations end to end: the plug-in against the simulated device, whose
// configuration manager holds the locations with their SSID entries,
// schedules and WIDS settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/devsim.h"
#include "support/plugin_device.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

// l1 has one SSID entry with a schedule and one without, and l2 has nothing set, so reads show
// given values beside unset ones. The description is stored as hexadecimal text: 6c6f626279 is
// "lobby". One text may create an entry and set its attribute.
texts const kSeed = {
    "wlc|locations|#|OBJ_CREATE|l1",
    "wlc|locations|l1|#|ATTR_SET|description|6c6f626279",
    "wlc|locations|l1|#|ATTR_SET|skyloom-profile|sky",
    "wlc|locations|l1|#|ATTR_SET|radio-5g-profile|r5",
    "wlc|locations|l1|#|ATTR_SET|timezone|+03",
    "wlc|locations|l1|ssids|#|OBJ_CREATE|s1|ATTR_SET|scheduler|nights",
    "wlc|locations|l1|ssids|#|OBJ_CREATE|s2",
    "wlc|locations|l1|wids|#|ATTR_SET|wids-profile|wp",
    "wlc|locations|l1|wids|#|ATTR_SET|wids-disable|true",
    "wlc|locations|#|OBJ_CREATE|l2",
};

class ap_locations_e2e : public testing_support::plugin_device {
protected:
    // The user and the page name are set before any request is made; the page name ends each audit
    // text, as in "from page Locations".
    ap_locations_e2e() {
        as = testing_support::kAlice;
        breadcrumbs = "Locations";
    }
    void SetUp() override {
        // Accounting is switched on here, since actions() and audit_lines() depend on it. Seeding
        // leaves the log of commands empty, so tests can compare that log from its start.
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
        seed(kSeed);
    }

    // Returns whether the request succeeded and leaves the reply in resp, for tests that need
    // both.
    bool call(std::string const& method, json args, json& resp, std::string const& mode = "CA") {
        return call_in("configuration.wlc.ap_locations.", method, std::move(args), resp, mode);
    }
    // The common path of the helpers: the prefix selects the locations or the pools, and the mode
    // selects the datastore, the candidate unless told otherwise.
    bool call_in(std::string const& prefix, std::string const& method, json args, json& resp,
                 std::string const& mode = "CA") {
        resp = call_as(in_mode(mode), prefix + method, std::move(args));
        return last_result;
    }
    // For tests that look at the reply alone, such as those of refusals: the success flag is
    // dropped.
    json reply(std::string const& method, json args, std::string const& mode = "CA") {
        json resp;
        call(method, std::move(args), resp, mode);
        return resp;
    }
    // The same for the address pools, which are changed here in the candidate only.
    json pool(std::string const& method, json args) {
        json resp;
        call_in("configuration.wlc.ippool.", method, std::move(args), resp);
        return resp;
    }
    // Replaces the whole configuration and starts the log of commands afresh, but the audit
    // records of earlier requests stay.
    void reseed(texts const& lines) { seed(lines); }
    // The transactions the device received since the log was cleared.
    texts transactions() {
        texts out;
        for (auto const& c : commands())
            if (c.get<std::string>().rfind("@A|", 0) == 0) out.push_back(c);
        return out;
    }
    json commands() { return device.control({{"cmd", "cfg_commands"}})["commands"]; }
    // Counts the operations by name, which shows how many reads a request cost without fixing
    // their texts.
    json counts() { return device.control({{"cmd", "cfg_counts"}})["counts"]; }
    void clear_log() { clear_received(); }
    // Keeps the order of the reply, so a comparison also checks how the list is ordered.
    texts ids(json const& list) {
        texts out;
        for (auto const& l : list) out.push_back(l["id"]);
        return out;
    }
    // These records pile up through a test: neither clear_log() nor reseed() removes them.
    // Expectations therefore include earlier requests, or cut them off by a count taken before.
    texts actions() { return testing_support::accounting_actions(device); }
    static texts audit_lines() { return testing_support::audit_command_lines(); }
    // The form of a refusal with a single message. Errors of fields have another form, with a list
    // under "errors".
    static json error(std::string const& message, int status = 400) {
        return json{{"error", {{"message", message}, {"status", status}}}};
    }
};

TEST_F(ap_locations_e2e, seeded_locations_read_in_both_forms_and_counted) {
    json one = reply("get_one", {{"id", "l1"}});
    // An entry without a schedule shows it as an empty text; the member is not left out.
    json const entries = {{{"ssid_profile", "s1"}, {"scheduler", "nights"}},
                          {{"ssid_profile", "s2"}, {"scheduler", ""}}};
    ASSERT_TRUE(one.contains("data")) << one.dump();
    // The full form has 11 members and the relationships form 9; the copy test tells the two apart
    // by these counts.
    EXPECT_EQ(one["data"].size(), 11u);
    EXPECT_EQ(one["data"]["description"], "lobby");
    EXPECT_EQ(one["data"]["timezone"], "+03");
    EXPECT_EQ(one["data"]["ssids"], entries);
    EXPECT_EQ(one["data"]["wids"]["wids_disable"], true);
    // The list and l1's entries; l2's are not read.
    EXPECT_EQ(counts(), (json{{"OBJ_GET_BY_FILTER", 2}})) << counts().dump();

    // The short form leaves out members such as the timezone, and cuts the WIDS settings down to
    // the profile. l2 shows the unset values: empty texts and an empty list.
    json all = reply("relationships.all", json::object());
    EXPECT_EQ(all["data"], (json{{{"id", "l1"},
                                  {"description", "lobby"},
                                  {"skyloom_profile", "sky"},
                                  {"ap_profile", ""},
                                  {"radio_2g_profile", ""},
                                  {"radio_5g_profile", "r5"},
                                  {"radio_6g_profile", ""},
                                  {"ssids", entries},
                                  {"wids", {{"wids_profile", "wp"}}}},
                                 {{"id", "l2"},
                                  {"description", ""},
                                  {"skyloom_profile", ""},
                                  {"ap_profile", ""},
                                  {"radio_2g_profile", ""},
                                  {"radio_5g_profile", ""},
                                  {"radio_6g_profile", ""},
                                  {"ssids", json::array()},
                                  {"wids", {{"wids_profile", ""}}}}}))
        << all.dump();
    EXPECT_EQ(reply("relationships.get_by_id", {{"id", "l9"}}), error("location not found"));
    // A missing id is told apart from an unknown one and is refused by the name of the argument.
    EXPECT_EQ(reply("relationships.get_by_id", json::object()), error("undefined field `args.id`"));

    // Asked for directly, without a user, a mode or arguments: the limit does not depend on the
    // configuration.
    json req = {{"method", "configuration.wlc.ap_locations.max_count"}};
    json resp = json::object();
    EXPECT_TRUE(hubrpc2_rpc_query(&req, &resp));
    EXPECT_EQ(resp, (json{{"data", {{"max_count", 400}}}}));
}

// A new location gets the default radio-resource-management profile in the
// same transaction: refused, no location is left behind.
TEST_F(ap_locations_e2e, create_sends_one_transaction_and_a_refusal_leaves_nothing) {
    json resp;
    ASSERT_TRUE(call("create", {{"id", "hall"}}, resp)) << resp.dump();
    EXPECT_EQ(resp, (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    // The read checks that the name is free. The creation and the default profile follow as one
    // transaction, so the device takes both or neither.
    EXPECT_EQ(commands(), (json{"CA|wlc|locations|#|OBJ_GET_BY_FILTER|all",
                                "@A|CA|wlc|locations|#|OBJ_CREATE|hall\n"
                                "wlc|locations|hall|#|ATTR_SET|skyloom-profile|default_skyloom"}));
    EXPECT_EQ(reply("get_one", {{"id", "hall"}})["data"]["skyloom_profile"], "default_skyloom");
    // The audit names the object and the page; the default profile set along with it gets no
    // record of its own.
    EXPECT_EQ(actions(), (texts{"created object hall from page Locations"}));
    EXPECT_EQ(audit_lines().size(), 1u);

    // Refuses the second command of the transaction while the creation itself would be accepted.
    // Sent one by one, the two would leave "porch" behind.
    device.control(
        {{"cmd", "cfg_refuse"}, {"pattern", "*|skyloom-profile|default_skyloom"}, {"text", "no such skyloom profile"}});
    // The device's own text is passed on, with status 500 because the request had passed the
    // plug-in's checks.
    EXPECT_EQ(reply("create", {{"id", "porch"}}), error("no such skyloom profile", 500));
    EXPECT_EQ(dump().find("porch"), std::string::npos) << dump();
    EXPECT_EQ(actions().size(), 1u) << "a refused create is not audited";
}

TEST_F(ap_locations_e2e, create_and_copy_refusals_send_nothing) {
    json const ru = error("Edit Mode not enabled");
    json bad = reply("create", {{"id", "bad name!"}});
    ASSERT_EQ(bad["error"]["errors"].size(), 1u) << bad.dump();
    EXPECT_EQ(bad["error"]["errors"][0]["name"], "id");
    EXPECT_EQ(bad["error"]["errors"][0]["desc"]["type"], "TYPE_DNS_NAME_LONG");
    // The new name of a copy is checked against another type than the id of a creation, so the two
    // methods need not accept the same names.
    json bad_copy = reply("copy", {{"id", "l1"}, {"new_id", "with space"}});
    ASSERT_EQ(bad_copy["error"]["errors"].size(), 1u) << bad_copy.dump();
    EXPECT_EQ(bad_copy["error"]["errors"][0]["desc"]["type"], "TYPE_STRING_COMMUNITY");
    EXPECT_EQ(reply("create", {{"id", "hall"}}, "RU"), ru);
    EXPECT_EQ(reply("copy", {{"id", "l1"}, {"new_id", "l3"}}, "RU"), ru);
    // Names and mode are checked first, so these four requests cost no read of the device.
    EXPECT_EQ(commands(), json::array()) << "nothing reads or changes the device";

    // The third row has both a missing source and a target in use. It is the target that is
    // reported, so that check comes first. The last row has a free target and reaches the check of
    // the source.
    struct row {
        char const* method;
        json args;
        json expected;
    } const rows[] = {
        {"create", {{"id", "l2"}}, error("location already created")},
        {"copy", {{"id", "l1"}, {"new_id", "l2"}}, error("location already created")},
        {"copy", {{"id", "l9"}, {"new_id", "l2"}}, error("location already created")},
        {"copy", {{"id", "l9"}, {"new_id", "l3"}}, error("location being copied does not exist")},
    };
    std::string const before = dump();
    for (auto const& r : rows) EXPECT_EQ(reply(r.method, r.args), r.expected) << r.method << " " << r.args.dump();
    EXPECT_EQ(dump(), before);
    // Each request checks its names on one read of the list, without the entries.
    EXPECT_EQ(counts(), (json{{"OBJ_GET_BY_FILTER", 4}})) << counts().dump();
    EXPECT_TRUE(actions().empty());
}

TEST_F(ap_locations_e2e, copy_answers_the_whole_list_in_the_form_asked_for) {
    json resp;
    // A copy answers with the whole list, not just the new location. The new entry stands at index
    // 2, after l1 and l2.
    ASSERT_TRUE(call("copy", {{"id", "l1"}, {"new_id", "l3"}}, resp)) << resp.dump();
    EXPECT_EQ(ids(resp["data"]), (texts{"l1", "l2", "l3"}));
    // The copy has the SSID entries with their schedules, although the plug-in sent none of them:
    // the device copies the entries along with the location.
    EXPECT_EQ(resp["data"][2]["ssids"], resp["data"][0]["ssids"]);
    EXPECT_EQ(resp["data"][2].size(), 11u);
    // The first command is the read that checks the names. The copy is one plain command, so it
    // needs no transaction.
    EXPECT_EQ(commands()[1], "CA|wlc|locations|#|OBJ_COPY|l1|l3");

    // With only_relationships the answer has the short form of 9 members; the copy itself is made
    // in the same way.
    ASSERT_TRUE(call("copy", {{"id", "l1"}, {"new_id", "l4"}, {"only_relationships", true}}, resp)) << resp.dump();
    EXPECT_EQ(ids(resp["data"]), (texts{"l1", "l2", "l3", "l4"}));
    EXPECT_EQ(resp["data"][3].size(), 9u);
    EXPECT_EQ(actions(),
              (texts{"copied object l1 to l3 from page Locations", "copied object l1 to l4 from page Locations"}));
}

// The schedule exists here because a change looks up the schedule an entry names. The pools are
// spread unevenly: two belong to l1, one to l2 and none to l3, so a deletion meets each of these
// cases.
texts const kChangeSeed = {
    "schedulers|#|OBJ_CREATE|nights",
    "wlc|locations|#|OBJ_CREATE|l1",
    "wlc|locations|l1|#|ATTR_SET|ap-profile|ap",
    "wlc|locations|l1|#|ATTR_SET|radio-2g-profile|r2",
    "wlc|locations|l1|#|ATTR_SET|radio-5g-profile|r5",
    "wlc|locations|l1|#|ATTR_SET|radio-6g-profile|r6",
    "wlc|locations|l1|#|ATTR_SET|timezone|+03",
    "wlc|locations|l1|ssids|#|OBJ_CREATE|s1|ATTR_SET|scheduler|nights",
    "wlc|locations|l1|ssids|#|OBJ_CREATE|s2",
    "wlc|locations|#|OBJ_CREATE|l2",
    "wlc|locations|#|OBJ_CREATE|l3",
    "wlc|ippools|#|OBJ_CREATE|p1",
    "wlc|ippools|p1|#|ATTR_SET|location|l1",
    "wlc|ippools|#|OBJ_CREATE|p2",
    "wlc|ippools|p2|#|ATTR_SET|location|l1",
    "wlc|ippools|p2|#|ATTR_SET|network|10.1.0.0/16",
    "wlc|ippools|#|OBJ_CREATE|p3",
    "wlc|ippools|p3|#|ATTR_SET|location|l2",
};

TEST_F(ap_locations_e2e, pools_created_into_a_location_changed_and_read_per_location) {
    reseed(kChangeSeed);
    json resp;
    // The creation takes the location as "locationId", while reads and set_one call it
    // "location_id".
    ASSERT_TRUE(call_in("configuration.wlc.ippool.", "create", {{"id", "p9"}, {"locationId", "l3"}}, resp))
        << resp.dump();
    // The pool and its location go in one transaction, so a refusal cannot leave a pool that
    // belongs nowhere.
    EXPECT_EQ(transactions(), (texts{"@A|CA|wlc|ippools|#|OBJ_CREATE|p9\nwlc|ippools|p9|#|ATTR_SET|location|l3"}));

    clear_log();
    resp = pool("set_one", {{"id", "p9"}, {"description", "lab"}, {"network", "10.0.0.0/24"}, {"location_id", "l2"}});
    EXPECT_EQ(
        resp,
        (json{{"data", {{"id", "p9"}, {"description", "lab"}, {"network", "10.0.0.0/24"}, {"location_id", "l2"}}}}));
    // The description is sent as hexadecimal text, 6c6162 for "lab", but network and location as
    // they are.
    EXPECT_EQ(transactions(), (texts{"@A|CA|wlc|ippools|p9|#|ATTR_SET|description|6c6162\n"
                                     "wlc|ippools|p9|#|ATTR_SET|network|10.0.0.0/24\n"
                                     "wlc|ippools|p9|#|ATTR_SET|location|l2"}));
    // The creation is still listed, since clearing the log leaves the audit alone. The attributes
    // come in alphabetical order, not in the order they were sent, and an empty old value is
    // written as "NONE".
    EXPECT_EQ(actions(), (texts{"created object p9 from page Locations",
                                "set attr description from \"NONE\" to \"lab\" from page Locations",
                                "set attr location_id from \"l3\" to \"l2\" from page Locations",
                                "set attr network from \"NONE\" to \"10.0.0.0/24\" from page Locations"}));

    // A failed read gives its whole reply as the single id, so the comparison prints the reason of
    // the failure.
    auto ids_of = [this](std::string const& location) {
        json r = pool("get_all", {{"locationId", location}});
        return r.contains("data") ? ids(r["data"]) : texts{r.dump()};
    };
    EXPECT_EQ(ids_of("l1"), (texts{"p1", "p2"}));
    EXPECT_EQ(ids_of("l2"), (texts{"p3", "p9"}));
    // Names are compared with their case. A location without a match gives an empty list and no
    // error.
    EXPECT_EQ(ids_of("L2"), texts{});
    EXPECT_EQ(pool("get_one", {{"id", "p2"}})["data"]["network"], "10.1.0.0/16");

    // The methods answer an unknown pool differently: get_one gives empty data and no error, while
    // set_one is refused. A creation is refused for a name in use and for a location that does not
    // exist.
    struct row {
        char const* method;
        json args;
        json expected;
    } const rows[] = {
        {"get_one", {{"id", "nope"}}, {{"data", ""}}},
        {"create", {{"id", "p1"}, {"locationId", "l1"}}, error("ip-pool already created")},
        {"create", {{"id", "p8"}, {"locationId", "nowhere"}}, error("location not found")},
        {"set_one", {{"id", "nope"}, {"description", "x"}}, error("profile not found")},
        {"max_count", json::object(), {{"data", {{"max_count", 100}}}}},
    };
    clear_log();
    std::string const before = dump();
    for (auto const& r : rows) EXPECT_EQ(pool(r.method, r.args), r.expected) << r.method << " " << r.args.dump();
    // Every error of a create in one reply, before the pools are read.
    for (auto const& [id, names] :
         {std::pair<char const*, json>{"p1", {"location_id"}}, {"p 8", {"id", "location_id"}}}) {
        clear_log();
        // Here location_id holds a bad name although locationId is valid, and it must still be
        // reported. p1 is in use, yet its row expects the bad name alone: fields are checked
        // before the pools are read. "p 8" has a space and so adds an error for the id.
        json const refused = pool("create", {{"id", id}, {"locationId", "l1"}, {"location_id", "no place!"}});
        json refused_names = json::array();
        for (auto const& e : refused["error"]["errors"]) refused_names.push_back(e["name"]);
        EXPECT_EQ(refused_names, names) << refused;
        EXPECT_TRUE(commands().empty()) << commands();
    }
    EXPECT_EQ(transactions(), texts{}) << "nothing is changed";
    // Compares the whole configuration with that from before the rows, so it covers each request
    // since then, although the log was cleared in between.
    EXPECT_EQ(dump(), before);
}

TEST_F(ap_locations_e2e, set_one_replaces_the_ssid_list_and_sends_one_transaction) {
    reseed(kChangeSeed);
    json resp;
    // s3 has a schedule, and s4 leaves the member out altogether instead of giving it empty; both
    // forms must be accepted.
    json const entries = {{{"ssid_profile", "s3"}, {"scheduler", "nights"}}, {{"ssid_profile", "s4"}}};
    ASSERT_TRUE(call("set_one", {{"id", "l1"}, {"mode_tunnel", true}, {"ssids", entries}}, resp))
        << resp.dump();
    // The list is replaced as a whole: the reset removes s1 and s2, then the new entries are
    // created. s3 is named twice, once with its schedule and once alone, and the reply shows that
    // the second text does not take the schedule away. One transaction keeps the location from
    // being left without entries if one is refused.
    EXPECT_EQ(transactions(), (texts{"@A|CA|wlc|locations|l1|#|ATTR_SET|mode-tunnel|true\n"
                                     "wlc|locations|l1|ssids|#|OBJ_DEFAULT\n"
                                     "wlc|locations|l1|ssids|#|OBJ_CREATE|s3|ATTR_SET|scheduler|nights\n"
                                     "wlc|locations|l1|ssids|#|OBJ_CREATE|s3\n"
                                     "wlc|locations|l1|ssids|#|OBJ_CREATE|s4"}));
    EXPECT_EQ(resp["data"]["mode_tunnel"], true);
    // A member the request does not name keeps its value.
    EXPECT_EQ(resp["data"]["ap_profile"], "ap");
    EXPECT_EQ(resp["data"]["ssids"],
              (json{{{"ssid_profile", "s3"}, {"scheduler", "nights"}}, {{"ssid_profile", "s4"}, {"scheduler", ""}}}));
    // The SSID list is audited as one attribute, with the old and the new list as JSON in full.
    // The entry sent without a schedule appears with an empty one, so values are compared in the
    // form a read shows.
    texts const audited = actions();
    EXPECT_EQ(audited,
              (texts{"set attr mode_tunnel from false to true from page Locations",
                     "set attr ssids from "
                     "[{\"scheduler\":\"nights\",\"ssid_profile\":\"s1\"},{\"scheduler\":\"\",\"ssid_profile\":\"s2\"}]"
                     " to "
                     "[{\"scheduler\":\"nights\",\"ssid_profile\":\"s3\"},{\"scheduler\":\"\",\"ssid_profile\":\"s4\"}]"
                     " from page Locations"}));

    // The location as read goes back unchanged (entries without a schedule
    // show it as "").
    json shown = resp["data"];
    clear_log();
    // Sending back what was read must change nothing. The empty schedule of s4 is the delicate
    // part: it has to mean "no schedule" and not the name of one.
    ASSERT_TRUE(call("set_one", shown, resp)) << resp.dump();
    EXPECT_EQ(resp["data"], shown);
    EXPECT_EQ(actions(), audited) << "an unchanged location is not audited";

    clear_log();
    // An empty list removes the entries, so just the reset is sent. That differs from leaving the
    // member out, which keeps them.
    ASSERT_TRUE(call("set_one", {{"id", "l1"}, {"ssids", json::array()}}, resp)) << resp.dump();
    EXPECT_EQ(transactions(), (texts{"@A|CA|wlc|locations|l1|ssids|#|OBJ_DEFAULT"}));
    EXPECT_EQ(resp["data"]["ssids"], json::array());
}

TEST_F(ap_locations_e2e, set_one_refusals_send_nothing) {
    reseed(kChangeSeed);
    // An unknown schedule is found by a lookup and not by a type check, so its entry in the error
    // list holds a message and a status instead of a field name.
    json const missing = {{"error", {{"message", "schedule not found"}, {"status", 400}}}};
    std::string const before = dump();
    json resp = reply("set_one", {{"id", "l1"}, {"ssids", {{{"ssid_profile", "s1"}, {"scheduler", "nope"}}}}});
    EXPECT_EQ(resp, (json{{"error", {{"errors", {missing}}, {"status", 400}}}})) << resp.dump();

    // The first entry is a plain text and the second an object without a profile. Both are
    // reported in one reply, each with its position in the name, counted from 0.
    resp = reply("set_one", {{"id", "l1"}, {"ssids", {"s1", {{"scheduler", "nights"}}}}});
    ASSERT_EQ(resp["error"]["errors"].size(), 2u) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "ssids.0.ssid_profile");
    EXPECT_EQ(resp["error"]["errors"][1]["name"], "ssids.1.ssid_profile");

    EXPECT_EQ(reply("set_one", {{"id", "l9"}, {"description", "x"}}), error("profile not found"));
    EXPECT_EQ(reply("set_one", {{"id", "l1"}, {"timezone", "+99"}})["error"]["errors"][0]["name"], "timezone");
    // The request itself is harmless, with no member to change, and is still refused because of
    // its mode.
    EXPECT_EQ(reply("set_one", {{"id", "l1"}}, "RU"), error("Edit Mode not enabled"));
    EXPECT_EQ(transactions(), texts{});
    EXPECT_EQ(dump(), before);
}

TEST_F(ap_locations_e2e, wids_shared_key_rules) {
    reseed(kChangeSeed);
    // A request that leaves nothing to set still sends this bare prefix, so some rows expect it
    // alone.
    std::string const head = "@A|CA|";
    std::string const key = "wlc|locations|l1|wids|#|";
    // The key is sent only when mode and key come together, and then in one value, with a clear
    // key in hexadecimal. An empty key resets it; either member alone sends nothing. A key too
    // short, one not in the encrypted form or an unknown mode is a field error. The other settings
    // go in a fixed order, and an empty profile becomes a reset.
    struct row {
        char const* name;
        json wids;
        json sent;  // the transaction, or null: refused with a field error
    } const rows[] = {
        {"mode without key", {{"shared_key_input_mode", "ascii-text none"}}, head},
        {"empty key resets",
         {{"shared_key_input_mode", "ascii-text none"}, {"shared_key", ""}},
         head + key + "ATTR_DEFAULT|shared-key"},
        {"key without mode", {{"shared_key", "secretkey1"}}, head},
        {"clear key",
         {{"shared_key_input_mode", "ascii-text none"}, {"shared_key", "secretkey1"}},
         head + key + "ATTR_SET|shared-key|ascii-text none 7365637265746b657931"},
        {"clear key too short", {{"shared_key_input_mode", "ascii-text none"}, {"shared_key", "short"}}, nullptr},
        {"not an encrypted form",
         {{"shared_key_input_mode", "ascii-text encrypted"}, {"shared_key", "plain"}},
         nullptr},
        {"unknown mode", {{"shared_key_input_mode", "rot13"}, {"shared_key", "secretkey1"}}, nullptr},
        {"other settings in order",
         {{"wids_disable", true}, {"wids_profile", ""}, {"blacklist_objgroup", "bl"}, {"whitelist_objgroup", "wl"}},
         head + key + "ATTR_SET|blacklist-objgroup|bl\n" + key + "ATTR_SET|whitelist-objgroup|wl\n" + key +
             "ATTR_DEFAULT|wids-profile\n" + key + "ATTR_SET|wids-disable|true"},
    };
    for (auto const& r : rows) {
        // Without this the transactions of earlier rows would be counted with those of the present
        // one.
        clear_log();
        json resp = reply("set_one", {{"id", "l1"}, {"wids", r.wids}});
        if (r.sent.is_null()) {
            ASSERT_FALSE(resp["error"]["errors"].empty()) << r.name << resp.dump();
            EXPECT_EQ(transactions(), texts{}) << r.name;
            // Matters most for the unknown mode, where the request holds this very key: the error
            // must describe the field without quoting its value.
            EXPECT_EQ(resp.dump().find("secretkey1"), std::string::npos) << r.name << ": no secret in a reply";
        } else {
            EXPECT_TRUE(resp.contains("data")) << r.name << resp.dump();
            EXPECT_EQ(transactions(), texts{r.sent.get<std::string>()}) << r.name;
        }
    }
}

TEST_F(ap_locations_e2e, delete_removes_each_location_with_its_pools) {
    reseed(kChangeSeed);
    json resp;
    // The pools in the full form in which the reply reports them, so a caller learns what was lost
    // along with the location.
    json const p1 = {{"id", "p1"}, {"description", ""}, {"network", ""}, {"location_id", "l1"}};
    json const p2 = {{"id", "p2"}, {"description", ""}, {"network", "10.1.0.0/16"}, {"location_id", "l1"}};
    json const p3 = {{"id", "p3"}, {"description", ""}, {"network", ""}, {"location_id", "l2"}};
    ASSERT_TRUE(call("delete_by_ids_list", {{"ids", {"l1", "l3", "l2"}}}, resp)) << resp.dump();
    // The pools come in one group per location that had any: l1 gives a group of two, l2 a group
    // of one, and l3 adds none, not even an empty group.
    EXPECT_EQ(resp, (json{{"data", {{"locations", {"l1", "l3", "l2"}}, {"ippools", {{p1, p2}, {p3}}}}}}));
    // Each location has a transaction of its own, in the order asked for. Its pools are deleted
    // before it, and together with it, so that a refusal keeps both.
    EXPECT_EQ(transactions(), (texts{"@A|CA|wlc|ippools|p1|#|OBJ_DEFAULT\nwlc|ippools|p2|#|OBJ_DEFAULT\n"
                                     "wlc|locations|l1|#|OBJ_DEFAULT",
                                     "@A|CA|wlc|locations|l3|#|OBJ_DEFAULT",
                                     "@A|CA|wlc|ippools|p3|#|OBJ_DEFAULT\nwlc|locations|l2|#|OBJ_DEFAULT"}));
    // The audit lists the locations first and the pools after them, not in the order of the
    // transactions.
    EXPECT_EQ(actions(), (texts{"deleted object l1 from page Locations", "deleted object l3 from page Locations",
                                "deleted object l2 from page Locations", "deleted object p1 from page Locations",
                                "deleted object p2 from page Locations", "deleted object p3 from page Locations"}));
    EXPECT_EQ(reply("get_all", json::object())["data"], json::array());

    reseed(kChangeSeed);
    // An empty list of ids is no error; it succeeds with two empty lists and costs no read.
    ASSERT_TRUE(call("delete_by_ids_list", {{"ids", json::array()}}, resp)) << resp.dump();
    EXPECT_EQ(resp, (json{{"data", {{"locations", json::array()}, {"ippools", json::array()}}}}));
    // "|" separates the parts of a command, so a name must not contain it. The ids are checked
    // together before the first deletion, so the valid l1 is kept as well.
    EXPECT_FALSE(call("delete_by_ids_list", {{"ids", {"l1", "l2|x"}}}, resp));
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "ids.1") << resp.dump();
    EXPECT_EQ(commands(), json::array()) << "nothing is read or sent";
}

TEST_F(ap_locations_e2e, delete_failures_keep_what_was_not_done) {
    json const p1 = {{"id", "p1"}, {"description", ""}, {"network", ""}, {"location_id", "l1"}};
    json const p2 = {{"id", "p2"}, {"description", ""}, {"network", "10.1.0.0/16"}, {"location_id", "l1"}};
    json resp;

    // The device refuses l2: it keeps its pool; the others are done.
    reseed(kChangeSeed);
    // The leading "*" lets the pattern match the whole transaction of l2, which begins with the
    // deletion of pool p3.
    device.control({{"cmd", "cfg_refuse"}, {"pattern", "*wlc|locations|l2|#|OBJ_DEFAULT"}, {"text", "in use"}});
    EXPECT_FALSE(call("delete_by_ids_list", {{"ids", {"l1", "l2", "l3"}}}, resp));
    // A refused location does not stop the request: l3 comes after l2 and is still deleted. The
    // reply reports what was done beside the device's text for what was not.
    EXPECT_EQ(resp, (json{{"data", {{"locations", {"l1", "l3"}}, {"ippools", {{p1, p2}}}}},
                          {"error", {{"errors", {"in use"}}, {"status", 400}}}}));
    // The deletion of p3 stood first in the refused transaction and is undone with it, so l2 keeps
    // its pool.
    EXPECT_NE(dump().find("wlc|ippools|#|OBJ_CREATE|p3"), std::string::npos) << dump();
    EXPECT_NE(dump().find("wlc|locations|#|OBJ_CREATE|l2"), std::string::npos) << dump();
    EXPECT_EQ(actions(), (texts{"deleted object l1 from page Locations", "deleted object l3 from page Locations",
                                "deleted object p1 from page Locations", "deleted object p2 from page Locations"}));
    // Lifted before the next part, where l2 must survive because the request stopped and not
    // because of this refusal.
    device.control({{"cmd", "cfg_refuse"}, {"clear", true}});

    // The second listing of pools fails (the third query: listing, l1's
    // transaction, listing): l2 and l3 are left, l1's deletion is reported.
    reseed(kChangeSeed);
    // The audit still holds the records of the first part, so their number is noted here and
    // skipped in the comparison at the end.
    size_t const earlier = actions().size();
    device.control({{"cmd", "cfg_refuse"}, {"nth", 3}, {"text", "busy"}});
    EXPECT_FALSE(call("delete_by_ids_list", {{"ids", {"l1", "l2", "l3"}}}, resp));
    // Unlike a refused deletion, a failed listing ends the request: without it the pools of l2 are
    // unknown. The error is then a single message naming the location at which the work stopped.
    EXPECT_EQ(resp, (json{{"data", {{"locations", {"l1"}}, {"ippools", {{p1, p2}}}}},
                          {"error", {{"message", "removing ip pools from location l2 has failed"}, {"status", 400}}}}));
    EXPECT_NE(dump().find("wlc|locations|#|OBJ_CREATE|l2"), std::string::npos) << dump();
    EXPECT_NE(dump().find("wlc|locations|#|OBJ_CREATE|l3"), std::string::npos) << dump();
    texts const now = actions();
    // Compares just the records added since the count was taken: l1 and its two pools, as in the
    // reply.
    EXPECT_EQ(texts(now.begin() + static_cast<long>(earlier), now.end()),
              (texts{"deleted object l1 from page Locations", "deleted object p1 from page Locations",
                     "deleted object p2 from page Locations"}));
}

}  // namespace
