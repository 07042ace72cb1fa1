// SSID profiles end to end: the plug-in against the simulated device's
// configuration manager, with the AP locations whose SSID entries name a
// profile and the MAC object groups a profile can name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

// Runs the SSID profile methods against the simulated device and checks both sides of each call:
// the JSON reply, and the transaction text the plug-in sent for it. A test usually seeds the
// datastores with command lines, makes its call through op(), then compares sent(), a later read
// or a dump of the datastore. Both seed() and sent() clear the device's command log, so sent()
// shows what followed the last of either. The later tests bring in what profiles are tied to, the
// MAC object groups and the AP locations, whose entries must follow when a profile is replaced or
// deleted.
std::string const kPrefix = "configuration.wlc.ssid_profiles.";

// Fixture shared by the tests below: a caller in mode CA, helpers that prepare the device, and
// helpers that read back what it was sent and what it now holds.
class ssid_profiles_e2e : public testing_support::plugin_device {
protected:
    ssid_profiles_e2e() {
        as = testing_support::caller{"alice", "198.51.100.7", "CA", 7};
        breadcrumbs = "Wireless";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }
    // Fills both datastores and then clears the log, so that the seeding does not show up in
    // sent(). It returns void because ASSERT_FALSE leaves the function with a plain return.
    void seed(texts const& lines) {
        json r = device.control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
        device.control({{"cmd", "cfg_log_clear"}});
    }
    json op(std::string const& name, json args = json::object()) { return call(kPrefix + name, std::move(args)); }
    std::string dump() { return device.control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"]; }
    // The transactions sent since the last look, each as its whole text.
    texts sent() {
        // The log also holds commands that are not transactions, such as reads. Those starting
        // with "@A|" are kept, and clearing the log afterwards makes the next call start from
        // here.
        texts out;
        json const commands = device.control({{"cmd", "cfg_commands"}})["commands"];
        for (auto const& c : commands)
            if (c.get<std::string>().rfind("@A|", 0) == 0) out.push_back(c);
        device.control({{"cmd", "cfg_log_clear"}});
        return out;
    }
    // An error reply has no "data", and indexing it gives null, so a comparison with a real value
    // then fails instead of throwing.
    json profile(std::string const& id) { return op("get_one", {{"id", id}})["data"]; }
    // The SSID entries of a location, in stored order, each with its profile name and scheduler.
    json location_ssids(std::string const& id) {
        return call("configuration.wlc.ap_locations.get_one", {{"id", id}})["data"]["ssids"];
    }
};

// Start of an attribute command on profile corp. The bands are a list below the profile with a
// path of their own, so their commands are spelled out.
std::string const kCorp = "wlc|ssids|corp|#|";

TEST_F(ssid_profiles_e2e, set_one_sends_the_worked_example_and_reads_it_back) {
    seed({"wlc|ssids|#|OBJ_CREATE|corp"});
    json resp = op("set_one", {{"id", "corp"}, {"enable", true}, {"ssid", "abc"}, {"band", {"2g"}}});
    ASSERT_TRUE(last_result) << resp.dump();
    // The three members travel in one transaction, its commands separated by newlines. The network
    // name goes as hex, "abc" becoming 616263, and the band list is reset before "2g" is created,
    // so the new list replaces the old one instead of adding to it.
    EXPECT_EQ(sent(), (texts{"@A|CA|" + kCorp + "ATTR_SET|enable|true\n" + kCorp +
                             "ATTR_SET|ssid|616263\nwlc|ssids|corp|bands|#|OBJ_DEFAULT\n"
                             "wlc|ssids|corp|bands|#|OBJ_CREATE|\"2g\""}));
    json const p = resp["data"];
    // The reply carries the whole profile and not just the three members that were set.
    EXPECT_EQ(p.size(), 38u) << p.dump();
    EXPECT_EQ(p["enable"], true);
    EXPECT_EQ(p["ssid"], "abc");
    EXPECT_EQ(p["band"], (json{"2g"}));
    EXPECT_EQ(p["vlan_priority"], "auto") << "the device's default";

    // Values that come back in their own form; the empty network name resets it.
    resp = op("set_one", {{"id", "corp"},
                          {"vlan_priority", "3"},
                          {"general_vlan_id", 4094},
                          {"minimal_signal", -90},
                          {"ssid", ""},
                          {"band", json::array()},
                          {"security_mode", "WPA2"}});
    ASSERT_TRUE(last_result) << resp.dump();
    // The priority stays a string, since it can also be "auto", while the VLAN id and the signal
    // level come back as numbers.
    EXPECT_EQ(resp["data"]["vlan_priority"], "3");
    EXPECT_EQ(resp["data"]["general_vlan_id"], 4094);
    EXPECT_EQ(resp["data"]["minimal_signal"], -90);
    EXPECT_EQ(resp["data"]["ssid"], "");
    // An empty list is a real value here: it removes the "2g" set by the first call.
    EXPECT_EQ(resp["data"]["band"], json::array());
    EXPECT_EQ(resp["data"]["security_mode"], "WPA2");
    resp = op("set_one", {{"id", "corp"}, {"vlan_priority", "auto"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(resp["data"]["vlan_priority"], "auto");

    // The bad "enable" is not mentioned, so a missing profile takes precedence over the errors in
    // its members.
    resp = op("set_one", {{"id", "nope"}, {"enable", "yes"}});
    EXPECT_EQ(resp["error"]["message"], "profile not found") << resp.dump();
}

TEST_F(ssid_profiles_e2e, create_gives_the_defaults_in_the_same_transaction) {
    json resp = op("create", {{"id", "corp"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(resp, (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    // The profile has to be created first, as the five commands after it address it. Sending the
    // six together lets the device refuse the lot as one.
    EXPECT_EQ(sent(), (texts{"@A|CA|wlc|ssids|#|OBJ_CREATE|corp\n" + kCorp + "ATTR_SET|enable|true\n" + kCorp +
                             "ATTR_SET|band-steer-mode|true\nwlc|ssids|corp|bands|#|OBJ_DEFAULT\n"
                             "wlc|ssids|corp|bands|#|OBJ_CREATE|\"2g\"\nwlc|ssids|corp|bands|#|OBJ_CREATE|\"5g\""}));
    json const p = profile("corp");
    EXPECT_EQ(p["enable"], true);
    EXPECT_EQ(p["band_steer_mode"], true);
    EXPECT_EQ(p["band"], (json{"2g", "5g"}));
    // The network name gets no default from create and is left for a later set_one.
    EXPECT_EQ(p["ssid"], "");

    EXPECT_EQ(op("create", {{"id", "corp"}})["error"]["message"], "profile already created");
    // The space makes the id itself invalid, so the answer is a list of member errors and not a
    // single message like the one for a duplicate.
    resp = op("create", {{"id", "my corp"}});
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "id") << resp.dump();

    // A refused create leaves nothing behind, not even a bare profile.
    device.control({{"cmd", "cfg_refuse"}, {"pattern", "@A|*OBJ_CREATE|guest*"}, {"text", "no room"}});
    // The pattern set above matches the transaction that would create guest, so this valid request
    // fails at the device.
    resp = op("create", {{"id", "guest"}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
    // Had the profile been created by a transaction of its own, with the defaults following, its
    // name would still be found here.
    EXPECT_EQ(dump().find("guest"), std::string::npos);
}

TEST_F(ssid_profiles_e2e, every_refused_member_in_one_reply_and_nothing_sent) {
    // The profile must exist, or "profile not found" would hide the errors under test.
    seed({"wlc|ssids|#|OBJ_CREATE|corp"});
    struct {
        char const* member;
        json value;
        // Two bad bands give two entries with the same name, while a list that is merely too long
        // gives one. The null is for an error without a name, which is how a value of the wrong
        // JSON type is reported.
        json names;  // the error names, in order
    } const cases[] = {
        {"enable", "yes", {"enable"}},
        {"security_mode", "wpa2", {"security_mode"}},
        {"band", {"2g", "5g", "6g", "2g"}, {"band"}},
        {"band", {"2g", "7g", "x"}, {"band", "band"}},
        {"band", "2g", {nullptr}},
        {"vlan_id", "30-20", {"vlan_id"}},
        {"description", "a\tb", {"description"}},
    };
    for (auto const& c : cases) {
        json resp = op("set_one", {{"id", "corp"}, {c.member, c.value}});
        ASSERT_FALSE(last_result) << c.member;
        json names = json::array();
        // value() supplies null where an entry has no "name"; a plain index on the const entry
        // requires the key to be there.
        for (auto const& e : resp["error"]["errors"]) names.push_back(e.value("name", json()));
        EXPECT_EQ(names, c.names) << c.member << ": " << resp.dump();
    }
    // Seven bad members give eight errors, because "band" fails twice: it has four entries, and
    // one of them is "7g". The switch mac_auth_enabled is valid and has to be on, since
    // mac_auth_mode is not checked when it is off.
    json resp = op("set_one", {{"id", "corp"},
                               {"mac_auth_mode", "other"},
                               {"mac_auth_enabled", true},
                               {"key_wpa", "not valid"},
                               {"key_wpa_input_mode", "bogus"},
                               {"band", {"2g", "5g", "6g", "7g"}},
                               {"security_mode", "wpa2"},
                               {"enable", "yes"},
                               {"policy_profile_ap_5g", "a b"}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["error"]["status"], 400);
    json const& errors = resp["error"]["errors"];
    ASSERT_EQ(errors.size(), 8u) << resp.dump();
    json names = json::array();
    for (auto const& e : errors) names.push_back(e["name"]);
    // The order is the method's own; it follows neither the call above nor the alphabet. The
    // asserts on errors[1] to errors[6] below rely on it.
    EXPECT_EQ(names, (json{"enable", "security_mode", "key_wpa_input_mode", "key_wpa", "mac_auth_mode", "band", "band",
                           "policy_profile_ap_5g"}));
    EXPECT_EQ(errors[1]["desc"],
              "Illegal value, 'security_mode' can only be one of: 'off','OWE','WPA','WPA2','WPA3','WPA_WPA2',"
              "'WPA2_WPA3','WPA_1X','WPA2_1X','WPA3_1X','WPA_WPA2_1X','WPA2_WPA3_1X', but \"wpa2\" is given");
    // For the key's mode, the values the reply offers are complete strings with a space in them.
    EXPECT_EQ(errors[2]["desc"]["values"], (json{"ascii-text none", "ascii-text encrypted"}));
    EXPECT_FALSE(errors[3]["desc"].contains("value")) << "a refused key is never echoed";
    // The error tells the type of the key, which has to be enough for a caller who gets no value
    // back.
    EXPECT_EQ(errors[3]["desc"]["type"], "TYPE_KEY_WPA_SECRET");
    EXPECT_EQ(errors[4]["desc"]["values"], (json{"local", "radius"}));
    // The count is reported before the individual entries, so this error comes ahead of the one
    // for "7g".
    EXPECT_EQ(errors[5]["desc"], "There can't be more than 3 bands, but 4 bands were given");
    EXPECT_EQ(errors[6]["desc"], "Illegal value, 'band' can only be '2g', '5g', '6g', but \"7g\" is given");

    // This is the nameless error of the table above: the text names the field, as args.band, and
    // sits in "message" instead of "desc".
    resp = op("set_one", {{"id", "corp"}, {"band", "2g"}});
    EXPECT_EQ(resp["error"]["errors"][0]["message"], "invalid type of field `args.band`. Type should be [string, ...]")
        << resp.dump();
    // The log has not been read since the seed, so this covers the table and both calls after it.
    EXPECT_TRUE(sent().empty());
}

TEST_F(ssid_profiles_e2e, mac_authentication_commands_follow_the_switch_and_the_mode) {
    // The group staff is created too, so that the local case refers to something that exists.
    seed({"wlc|ssids|#|OBJ_CREATE|corp", "object-group|macs|#|OBJ_CREATE|staff"});
    std::string const p = kCorp;
    struct {
        char const* what;
        json args;
        // The commands in the order they are expected, without the transaction's head; an empty
        // list stands for a transaction with no commands.
        texts commands;
    } const cases[] = {
        {"radius checks any group",
         {{"mac_auth_enabled", true}, {"mac_auth_mode", "radius"}, {"mac_auth_objgroup", "staff"}},
         {p + "ATTR_SET|mac-auth-mode|radius", p + "ATTR_SET|mac-auth-enabled|true",
          p + "ATTR_SET|mac-auth-objgroup|any"}},
        {"a local check names the group",
         {{"mac_auth_enabled", true},
          {"mac_auth_mode", "local"},
          {"mac_auth_policy", "deny"},
          {"mac_auth_objgroup", "staff"}},
         {p + "ATTR_SET|mac-auth-policy|deny", p + "ATTR_SET|mac-auth-mode|local", p + "ATTR_SET|mac-auth-enabled|true",
          p + "ATTR_SET|mac-auth-objgroup|staff"}},
        {"without a group nothing is written", {{"mac_auth_enabled", true}, {"mac_auth_mode", "radius"}}, {}},
        {"switched off, the values given are neither checked nor written",
         {{"mac_auth_enabled", false}, {"mac_auth_mode", "bogus"}, {"mac_auth_objgroup", "a b"}},
         {p + "ATTR_DEFAULT|mac-auth-policy", p + "ATTR_DEFAULT|mac-auth-mode", p + "ATTR_DEFAULT|mac-auth-objgroup",
          p + "ATTR_DEFAULT|mac-auth-enabled"}},
    };
    // The cases run on one profile without a reset between them. The second expects
    // mac-auth-enabled to be set to true again, so a value that is already stored is still
    // written.
    for (auto const& c : cases) {
        json args = c.args;
        // The table is const, so the id goes into a copy.
        args["id"] = "corp";
        json resp = op("set_one", args);
        ASSERT_TRUE(last_result) << c.what << ": " << resp.dump();
        std::string expected = "@A|CA|";
        // The newline goes between commands and not after the last. With no commands the text
        // stays "@A|CA|", which is what the case without a group expects.
        for (size_t i = 0; i < c.commands.size(); ++i) expected += (i ? "\n" : "") + c.commands[i];
        EXPECT_EQ(sent(), texts{expected}) << c.what;
    }
    // The group name contains "|", the character that separates the parts of a command. With the
    // switch on and a local check the name is used, so it has to be refused before anything is
    // sent.
    json resp = op(
        "set_one",
        {{"id", "corp"}, {"mac_auth_enabled", true}, {"mac_auth_mode", "local"}, {"mac_auth_objgroup", "bad|group"}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "mac_auth_objgroup") << "the group is checked as a name";
    EXPECT_TRUE(sent().empty());
}

TEST_F(ssid_profiles_e2e, profile_read_and_sent_back_keeps_its_key) {
    seed({"wlc|ssids|#|OBJ_CREATE|corp"});
    // The description holds a "|" on purpose, so the round trip below also covers a text
    // containing the command separator.
    json resp = op("set_one", {{"id", "corp"},
                               {"key_wpa", "correct horse"},
                               {"key_wpa_input_mode", "ascii-text none"},
                               {"security_mode", "WPA2"},
                               {"description", "Staff | guests"}});
    ASSERT_TRUE(last_result) << resp.dump();
    texts const first = sent();
    ASSERT_EQ(first.size(), 1u);
    // The key is sent as the hex of its 13 characters, behind the mode it was given with.
    EXPECT_NE(first[0].find(kCorp + "ATTR_SET|key-wpa|ascii-text none " + "636f727265637420686f727365"),
              std::string::npos)
        << first[0];
    json const p = resp["data"];
    // The profile comes back with the encrypted key and the mode that says so. The two belong
    // together: sent back with the old mode, the encrypted text would be taken for a new plain
    // key.
    EXPECT_EQ(p["key_wpa_input_mode"], "ascii-text encrypted");
    EXPECT_NE(p["key_wpa"], "correct horse");
    EXPECT_FALSE(p["key_wpa"].get<std::string>().empty());

    // The whole datastore is compared, so a change to some other member would be noticed as well.
    std::string const before = dump();
    // The reply is used as the arguments without any change, its id included.
    resp = op("set_one", p);
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(resp["data"], p);
    // Empties the log, so the last check sees just the two calls that follow.
    sent();

    // A key without its mode, or a mode without its key, is left alone.
    resp = op("set_one", {{"id", "corp"}, {"key_wpa", "x"}});
    ASSERT_TRUE(last_result) << resp.dump();
    resp = op("set_one", {{"id", "corp"}, {"key_wpa_input_mode", "bogus"}});
    ASSERT_TRUE(last_result) << resp.dump();
    // Both calls succeed, even with a mode that does not exist, and each sends a transaction
    // without commands.
    EXPECT_EQ(sent(), (texts{"@A|CA|", "@A|CA|"}));
}

TEST_F(ssid_profiles_e2e, copy_counts_and_mac_groups) {
    json resp = op("create", {{"id", "corp"}});
    ASSERT_TRUE(last_result) << resp.dump();
    // With no groups the data is an empty list, not an error.
    EXPECT_EQ(call("configuration.object_group_mac.get_all"), (json{{"data", json::array()}}));

    // The reply to a copy is the list of profiles, so it has two entries with the new one last.
    resp = op("copy", {{"id", "corp"}, {"new_id", "guest"}});
    ASSERT_TRUE(last_result) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 2u) << resp.dump();
    EXPECT_EQ(resp["data"][1]["id"], "guest");
    EXPECT_EQ(resp["data"][1]["band"], (json{"2g", "5g"})) << "the bands go with the copy";
    EXPECT_EQ(op("copy", {{"id", "nope"}, {"new_id", "x"}})["error"]["message"], "profile being copied does not exist");
    EXPECT_EQ(op("max_count"), (json{{"data", {{"max_count", 400}}}}));

    // The description is stored as hex, 4f6666696365 for "Office". The group lab has none, to show
    // what is returned then.
    seed({"object-group|macs|#|OBJ_CREATE|staff", "object-group|macs|staff|#|ATTR_SET|description|4f6666696365",
          "object-group|macs|staff|addresses|#|OBJ_CREATE|\"00:11:22:33:44:55 ff:ff:ff:ff:ff:ff\"",
          "object-group|macs|#|OBJ_CREATE|lab"});
    // The groups come in the order they were created, the addresses of staff are left out, and a
    // missing description reads as "".
    EXPECT_EQ(
        call("configuration.object_group_mac.get_all"),
        (json{{"data", {{{"name", "staff"}, {"description", "Office"}}, {{"name", "lab"}, {"description", ""}}}}}));
}

TEST_F(ssid_profiles_e2e, locations_of_a_profile_are_listed_repointed_and_cleaned_up) {
    // Both locations use s1 and s3, but the schedule is on s1 in l1 and on s3 in l2, so a schedule
    // moved to the wrong entry would show. No location uses s2, which makes it the target of the
    // move and the empty case of the listings.
    seed({
        "wlc|ssids|#|OBJ_CREATE|s1",
        "wlc|ssids|#|OBJ_CREATE|s2",
        "wlc|ssids|#|OBJ_CREATE|s3",
        "schedulers|#|OBJ_CREATE|nights",
        "wlc|locations|#|OBJ_CREATE|l1",
        "wlc|locations|l1|#|ATTR_SET|description|6f6e65",
        "wlc|locations|l1|ssids|#|OBJ_CREATE|s1|ATTR_SET|scheduler|nights",
        "wlc|locations|l1|ssids|#|OBJ_CREATE|s3",
        "wlc|locations|#|OBJ_CREATE|l2",
        "wlc|locations|l2|ssids|#|OBJ_CREATE|s3|ATTR_SET|scheduler|nights",
        "wlc|locations|l2|ssids|#|OBJ_CREATE|s1",
    });
    json const both = {{{"description", "one"}, {"location", "l1"}}, {{"description", ""}, {"location", "l2"}}};
    EXPECT_EQ(op("relationship_locations", {{"id", "s1"}}), (json{{"data", {{"s1", both}}}}));
    EXPECT_EQ(op("relationship_locations", {{"id", "s2"}}), (json{{"data", {{"s2", json::array()}}}}));
    // A profile without locations is present with an empty list and not left out.
    json all = op("relationship_locations_all")["data"];
    EXPECT_EQ(all, (json{{"s1", both}, {"s2", json::array()}, {"s3", both}}));
    EXPECT_EQ(op("relationship_locations", {{"id", "nope"}})["error"]["message"], "profile not found");

    json resp = op("relationships.edit", {{"relationships", {{{"from", "s1"}, {"to", "s2"}}}}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(resp, (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    // The name changes inside the existing entry: s2 stands where s1 stood and takes over its
    // schedule.
    EXPECT_EQ(location_ssids("l1"),
              (json{{{"ssid_profile", "s2"}, {"scheduler", "nights"}}, {{"ssid_profile", "s3"}, {"scheduler", ""}}}));
    // Here the entry that moves has no schedule, and s3 keeps the one it has.
    EXPECT_EQ(location_ssids("l2"),
              (json{{{"ssid_profile", "s3"}, {"scheduler", "nights"}}, {{"ssid_profile", "s2"}, {"scheduler", ""}}}));
    // Other audited changes are skipped; what remains are the lines that mention the SSID entries.
    texts changed;
    for (auto const& line : testing_support::audit_command_lines())
        if (line.find("ssids") != std::string::npos) changed.push_back(line);
    ASSERT_EQ(changed.size(), 2u) << "one audit line per location re-pointed";
    // The audit line gives the location's complete new list, including the entry for s3 that did
    // not change.
    EXPECT_NE(
        changed[0].find(R"(to [{"scheduler":"nights","ssid_profile":"s2"},{"scheduler":"","ssid_profile":"s3"}])"),
        std::string::npos)
        << changed[0];
    EXPECT_NE(
        changed[1].find(R"(to [{"scheduler":"nights","ssid_profile":"s3"},{"scheduler":"","ssid_profile":"s2"}])"),
        std::string::npos)
        << changed[1];
    // An empty list of changes is accepted and answered like a successful one.
    EXPECT_EQ(op("relationships.edit", {{"relationships", json::array()}}),
              (json{{"data", {{"message", "ok"}, {"status", 200}}}}));

    // Deleting a profile strips it from every location; the other entries keep their schedules.
    resp = op("delete_by_ids_list", {{"ids", {"s3"}}, {"qiv_profiles_name", "ssids"}});
    ASSERT_TRUE(last_result) << resp.dump();
    // In l1 the scheduled s2 stays; in l2 the deleted entry was the one with the schedule, and s2
    // does not inherit it.
    EXPECT_EQ(location_ssids("l1"), (json{{{"ssid_profile", "s2"}, {"scheduler", "nights"}}}));
    EXPECT_EQ(location_ssids("l2"), (json{{{"ssid_profile", "s2"}, {"scheduler", ""}}}));
}

}  // namespace
