// Skyloom profiles end to end: the plug-in against the simulated device's
// configuration manager, with the AP locations that use a profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

std::string const kSkyloomProfilesPrefix = "configuration.wlc.skyloom_profiles.";

class skyloom_profiles_e2e : public testing_support::plugin_device {
protected:
    skyloom_profiles_e2e() {
        as = testing_support::kAlice;
        // This page name ends up in the accounting records, as in "from page Wireless".
        breadcrumbs = "Wireless";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }
    json op(std::string const& name, json args = json::object()) { return call(kSkyloomProfilesPrefix + name, std::move(args)); }
    // Keeps only commands that begin with "@A|"; rfind with position 0 can match nowhere but at
    // the start. An empty result therefore means that no such transaction reached the device.
    texts sent_transactions() {
        texts out;
        for (auto const& c : received())
            if (c.rfind("@A|", 0) == 0) out.push_back(c);
        return out;
    }
    texts actions() { return testing_support::accounting_actions(device); }
    // The "?" default tells a missing member from an empty profile name, which is what a location
    // shows after its profile is deleted. A reply without data makes value() throw, as it needs an
    // object.
    std::string location_profile(std::string const& id) {
        json r = call("configuration.wlc.ap_locations.get_one", {{"id", id}});
        return r["data"].value("skyloom_profile", std::string("?"));
    }
};

std::string const kPath = "wlc|skyloom-profiles|p1|#|";

// The arguments name the flag or mode first, yet the threshold or time must be sent first, so the
// order comes from the plug-in and not from the caller. Both settings travel in one transaction,
// separated by a newline. An empty description is sent as ATTR_DEFAULT, not as a set with no
// value.
TEST_F(skyloom_profiles_e2e, set_one_sends_members_in_the_device_order) {
    seed({"wlc|skyloom-profiles|#|OBJ_CREATE|p1"});
    struct {
        char const* what;
        json args;
        std::string transaction;
    } const cases[] = {
        {"threshold before flag",
         {{"dca_disable", true}, {"dca_threshold", 40}},
         "@A|CA|" + kPath + "ATTR_SET|dca-threshold|40\n" + kPath + "ATTR_SET|dca-disable|true"},
        {"time before mode",
         {{"optimization_mode", "time"}, {"optimization_time", "02:30"}},
         "@A|CA|" + kPath + "ATTR_SET|optimization-time|02:30\n" + kPath + "ATTR_SET|optimization-mode|time"},
        {"empty description alone", {{"description", ""}}, "@A|CA|" + kPath + "ATTR_DEFAULT|description"},
    };
    for (auto const& c : cases) {
        // Without this the second case would also see the transaction of the first.
        device.control({{"cmd", "cfg_log_clear"}});
        json args = c.args;
        args["id"] = "p1";
        json resp = op("set_one", args);
        ASSERT_TRUE(last_result) << c.what << ": " << resp.dump();
        EXPECT_EQ(sent_transactions(), texts{c.transaction}) << c.what;
    }
    // The cases change the same profile and none undoes another, so one read at the end sees all
    // their values. The threshold sent as text comes back as the number 40.
    json p1 = op("get_one", {{"id", "p1"}})["data"];
    EXPECT_EQ(p1["dca_threshold"], 40);
    EXPECT_EQ(p1["dca_disable"], true);
    EXPECT_EQ(p1["optimization_time"], "02:30");
    EXPECT_EQ(p1["optimization_mode"], "time");
}

// Only hd_mode is reported, so the threshold and description are acceptable by themselves; they
// are still held back, because the members are checked before anything is sent.
TEST_F(skyloom_profiles_e2e, bad_member_refuses_the_whole_change) {
    seed({"wlc|skyloom-profiles|#|OBJ_CREATE|p1"});
    json resp = op("set_one", {{"id", "p1"}, {"hd_mode", "maybe"}, {"dca_threshold", 10}, {"description", "x"}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
    ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "hd_mode");
    EXPECT_TRUE(sent_transactions().empty());
}

TEST_F(skyloom_profiles_e2e, new_profile_read_and_sent_back_changes_nothing) {
    json created = op("create", {{"id", "p1"}});
    ASSERT_TRUE(last_result) << created.dump();
    json p1 = op("get_one", {{"id", "p1"}})["data"];
    EXPECT_EQ(p1.size(), 35u) << p1.dump();
    // The device's configuration is compared rather than its traffic, so the test holds whether or
    // not set_one sends anything.
    std::string const before = dump();
    json resp = op("set_one", p1);
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(resp["data"], p1);

    // The outer parentheses are needed: the preprocessor splits macro arguments at commas inside
    // braces.
    EXPECT_EQ(op("max_count"), (json{{"data", {{"max_count", 100}}}}));
    json copied = op("copy", {{"id", "p1"}, {"new_id", "p2"}});
    ASSERT_TRUE(last_result) << copied.dump();
    texts ids;
    // The copy replies with the whole profile list, including default_skyloom, which the test
    // never created.
    for (auto const& p : copied["data"]) ids.push_back(p["id"]);
    EXPECT_EQ(ids, (texts{"default_skyloom", "p1", "p2"}));
}

TEST_F(skyloom_profiles_e2e, locations_of_a_profile_are_listed_moved_and_reset) {
    // The description of l1 is seeded as 6f6e65 and listed as "one"; l2 has none and is listed
    // with an empty text.
    seed({"wlc|skyloom-profiles|#|OBJ_CREATE|p1", "wlc|skyloom-profiles|#|OBJ_CREATE|p2",
          "wlc|locations|#|OBJ_CREATE|l1", "wlc|locations|l1|#|ATTR_SET|skyloom-profile|p1",
          "wlc|locations|l1|#|ATTR_SET|description|6f6e65", "wlc|locations|#|OBJ_CREATE|l2",
          "wlc|locations|l2|#|ATTR_SET|skyloom-profile|p1"});
    json const both = {{{"description", "one"}, {"location", "l1"}}, {{"description", ""}, {"location", "l2"}}};
    EXPECT_EQ(op("relationship_locations", {{"id", "p1"}}), (json{{"data", {{"p1", both}}}}));
    json all = op("relationship_locations_all")["data"];
    EXPECT_EQ(all["p1"], both);
    // A profile that no location uses is still listed, with an empty array.
    EXPECT_EQ(all["p2"], json::array());
    json missing = op("relationship_locations", {{"id", "nope"}});
    EXPECT_EQ(missing["error"]["message"], "profile not found") << missing.dump();

    // Unlike a bad member in set_one, a bad pair does not stop the others: p1 to p2 is carried out
    // for both locations, and the unknown profile adds one error to a reply with status 400.
    json resp = op("relationships.edit",
                   {{"relationships", {{{"from", "p1"}, {"to", "p2"}}, {{"from", "nope"}, {"to", "p2"}}}}});
    EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"], (json{{{"message", "profile not found"}, {"status", 400}}}));
    EXPECT_EQ(location_profile("l1"), "p2");
    EXPECT_EQ(location_profile("l2"), "p2");
    std::string const moved = "set attr skyloom_profile from \"p1\" to \"p2\" from page Wireless";
    EXPECT_EQ(actions(), (texts{moved, moved})) << "one record per location moved";
    texts moved_lines;
    for (auto const& line : testing_support::audit_command_lines())
        if (line.find("skyloom_profile") != std::string::npos) moved_lines.push_back(line);
    ASSERT_EQ(moved_lines.size(), 2u);
    EXPECT_NE(moved_lines[0].find("\"p1\" to \"p2\""), std::string::npos) << moved_lines[0];

    // Deleting a profile in use is allowed: its locations are left with no profile, and do not
    // return to p1.
    resp = op("delete_by_ids_list", {{"ids", {"p2"}}, {"qiv_profiles_name", "skyloom-profiles"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(location_profile("l1"), "");
    EXPECT_EQ(location_profile("l2"), "");
    texts const all_actions = actions();
    // Records pile up over the test and the first two are the moves above. The size check keeps
    // begin() + 2 within the list.
    ASSERT_GE(all_actions.size(), 2u);
    texts const after_delete(all_actions.begin() + 2, all_actions.end());
    // Each location's record comes before that of the deleted profile itself.
    EXPECT_EQ(after_delete, (texts{"deleted profile p2 from location \"l1\" on page Wireless",
                                   "deleted profile p2 from location \"l2\" on page Wireless",
                                   "deleted object p2 from page Wireless"}));
}

}  // namespace
