// WIDS profiles end to end: the plug-in against the simulated device's
// configuration manager, with the AP locations, access points and common
// settings that name a profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

std::string const kPrefix = "configuration.wlc.wids_profiles.";
std::string const kAp = "e0:d9:e3:10:00:01";
// The four paths end in the marker after which a command follows. The scan, brute-force and DoS
// settings are objects of their own below the profile, while the wips members are attributes of
// the profile itself.
std::string const kP = "wlc|wids-profiles|corp|#|";
std::string const kScan = "wlc|wids-profiles|corp|scan|#|";
std::string const kBrute = "wlc|wids-profiles|corp|bruteforce-detection|#|";
std::string const kDos = "wlc|wids-profiles|corp|dos-detection|#|";

// Listed in the order in which the commands are expected. The names are those of the JSON members
// without "threshold_"; the test derives the device's attribute names from them.
char const* const kThresholds[] = {
    "leap",         "assoc",   "reassoc", "disassoc", "probe", "beacon", "blockack",
    "blockack_req", "ps_poll", "auth",    "deauth",   "rts",   "cts",
};

class wids_profiles_e2e : public testing_support::plugin_device {
protected:
    // Set in the constructor, so the caller is in place before any set-up code runs.
    wids_profiles_e2e() {
        as = testing_support::kAlice;
        breadcrumbs = "Wireless";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);  // the gate of the audit lines
    }
    json op(std::string const& name, json args = json::object()) { return call(kPrefix + name, std::move(args)); }
    // "?" stands for a missing member, which keeps it apart from the empty text of a location that
    // names no profile.
    std::string location_profile(std::string const& id) {
        json r = call("configuration.wlc.ap_locations.get_one", {{"id", id}});
        return r["data"]["wids"].value("wids_profile", std::string("?"));
    }
    // Keeps the order and the duplicates of the reported errors, as the tests compare both.
    static json names(json const& errors) {
        json out = json::array();
        for (auto const& e : errors) out.push_back(e["name"]);
        return out;
    }
};

// Used for failure messages; the newline goes between lines and not before the first.
std::string join(texts const& lines) {
    std::string out;
    for (auto const& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
}

TEST_F(wids_profiles_e2e, set_one_sends_the_members_in_the_device_order) {
    seed({"wlc|wids-profiles|#|OBJ_CREATE|corp"});
    // The object and the expected commands are built side by side. Each threshold gets a value of
    // its own, from 200 for leap to 212 for cts, so two swapped members cannot go unnoticed.
    json dos = {{"enable", true}, {"interval", 10}, {"trap_send_period", 30}};
    texts dos_commands{kDos + "ATTR_SET|interval|10", kDos + "ATTR_SET|trap-send-period|30"};
    int value = 200;
    for (char const* t : kThresholds) {
        std::string const name = std::string("threshold_") + t;
        // Attribute names use hyphens: threshold_ps_poll becomes threshold-ps-poll.
        std::string attr = name;
        for (char& c : attr)
            if (c == '_') c = '-';
        dos[name] = value;
        // The increment belongs to this line, after the object took the value, so both sides carry
        // the same number.
        dos_commands.push_back(kDos + "ATTR_SET|" + attr + "|" + std::to_string(value++));
    }
    // For the DoS settings, enable is expected after the interval, the trap period and the
    // thresholds, unlike the brute-force settings, where it comes near the front.
    dos_commands.push_back(kDos + "ATTR_SET|enable|true");
    // The members are written in another order than the commands below: sentry_time leads here but
    // ends the scan commands. The order sent must come from the plug-in and not from the request.
    json const full = {
        {"description", "one"},
        {"wips", {{"attack_stats_trap_send_period", 120}, {"prevention_mode", "rogue"}}},
        {"scan",
         {{"sentry_time", 20},
          {"passive_time", 50},
          {"passive_interval", 30},
          {"interface", "5"},
          {"mode", "passive"}}},
        {"bruteforce_detection",
         {{"mac_ban_timeout", 600}, {"interval", 30}, {"threshold", 5}, {"enable", true}, {"mac_ban_enable", true}}},
        {"dos_detection", dos},
    };
    // Descriptions travel as the hex of their bytes, so "one" is 6f6e65.
    texts full_commands{kP + "ATTR_SET|description|6f6e65",
                        kP + "ATTR_SET|prevention-mode|rogue",
                        kP + "ATTR_SET|attack-stats-trap-send-period|120",
                        kScan + "ATTR_SET|mode|passive",
                        kScan + "ATTR_SET|interface|5",
                        kScan + "ATTR_SET|passive-interval|30",
                        kScan + "ATTR_SET|passive-time|50",
                        kScan + "ATTR_SET|sentry-time|20",
                        kBrute + "ATTR_SET|mac-ban-enable|true",
                        kBrute + "ATTR_SET|enable|true",
                        kBrute + "ATTR_SET|threshold|5",
                        kBrute + "ATTR_SET|interval|30",
                        kBrute + "ATTR_SET|mac-ban-timeout|600"};
    full_commands.insert(full_commands.end(), dos_commands.begin(), dos_commands.end());

    // The cases build on each other, as they all change the same profile. The values read back at
    // the end are those of the full case, except for the flag that the last case turns off.
    struct {
        char const* what;
        json args;
        texts commands;
    } const cases[] = {
        {"one scan member", {{"scan", {{"mode", "passive"}}}}, {kScan + "ATTR_SET|mode|passive"}},
        {"description alone", {{"description", "lobby"}}, {kP + "ATTR_SET|description|6c6f626279"}},
        {"every member", full, full_commands},
        {"a boolean made text", {{"bruteforce_detection", {{"enable", false}}}}, {kBrute + "ATTR_SET|enable|false"}},
    };
    for (auto const& c : cases) {
        json args = c.args;
        args["id"] = "corp";
        json resp = op("set_one", args);
        ASSERT_TRUE(last_result) << c.what << ": " << resp.dump();
        // One transaction holding just the given members: those left out are neither reset nor
        // repeated.
        EXPECT_EQ(transactions(), std::vector<texts>{c.commands}) << c.what;
    }
    // "one" replaced the "lobby" of an earlier case, and the brute-force flag is false from the
    // last case while its neighbours keep their values.
    json corp = op("get_one", {{"id", "corp"}})["data"];
    EXPECT_EQ(corp["description"], "one");
    EXPECT_EQ(corp["wips"], full["wips"]);
    EXPECT_EQ(corp["scan"]["interface"], "5");
    EXPECT_EQ(corp["scan"]["sentry_time"], 20);
    EXPECT_EQ(corp["bruteforce_detection"]["enable"], false);
    EXPECT_EQ(corp["bruteforce_detection"]["mac_ban_enable"], true);
    EXPECT_EQ(corp["bruteforce_detection"]["mac_ban_timeout"], 600);
    EXPECT_EQ(corp["dos_detection"], dos);
}

TEST_F(wids_profiles_e2e, bad_members_are_all_reported_and_nothing_is_sent) {
    seed({"wlc|wids-profiles|#|OBJ_CREATE|corp"});
    json const not_object = {{"msg", "scan must be object"}, {"type", "TYPE_OBJECT_WEB"}};
    // The expected names follow the order wips, scan, bruteforce_detection, dos_detection,
    // whatever the order in the request. A bad value is reported under its bare member name, so
    // two sub-objects can both report "interval"; a sub-object of the wrong type is reported under
    // its own name.
    struct {
        char const* what;
        json args;
        json names;
    } const cases[] = {
        {"a sub-object as text beside other faults",
         {{"scan", "passive"}, {"wips", {{"prevention_mode", "block"}}}, {"bruteforce_detection", {{"threshold", 0}}}},
         {"prevention_mode", "scan", "threshold"}},
        {"the same member name in two sub-objects",
         {{"bruteforce_detection", {{"interval", 0}}}, {"dos_detection", {{"interval", 99999}}}},
         {"interval", "interval"}},
        {"an empty flag", {{"dos_detection", {{"enable", ""}}}}, {"enable"}},
        {"a sub-object's member given as an array or an object",
         {{"scan", {{"mode", json::array({"passive"})}}}, {"dos_detection", {{"interval", {{"n", 5}}}}}},
         {"mode", "interval"}},
        {"every sub-object no object",
         {{"wips", 1}, {"scan", json::array()}, {"bruteforce_detection", true}, {"dos_detection", "x"}},
         {"wips", "scan", "bruteforce_detection", "dos_detection"}},
    };
    for (auto const& c : cases) {
        json args = c.args;
        args["id"] = "corp";
        json resp = op("set_one", args);
        EXPECT_FALSE(last_result) << c.what;
        EXPECT_EQ(resp["error"]["status"], 400) << c.what << ": " << resp.dump();
        EXPECT_EQ(names(resp["error"]["errors"]), c.names) << c.what << ": " << resp.dump();
        // Checking is complete before sending starts, so a refused request leaves no part of
        // itself on the device.
        EXPECT_TRUE(transactions().empty()) << c.what;
    }
    // The names above do not show the reason, so the full description is compared here for a
    // sub-object given as text.
    json resp = op("set_one", {{"id", "corp"}, {"scan", "passive"}});
    EXPECT_EQ(resp["error"]["errors"], (json{{{"name", "scan"}, {"desc", not_object}}}));
    resp = op("set_one", {{"id", "corp"}, {"dos_detection", {{"enable", ""}}}});
    EXPECT_EQ(resp["error"]["errors"][0]["desc"]["msg"], "invalid value") << resp.dump();
}

TEST_F(wids_profiles_e2e, new_profile_read_and_sent_back_changes_nothing) {
    json created = op("create", {{"id", "corp"}});
    ASSERT_TRUE(last_result) << created.dump();
    json corp = op("get_one", {{"id", "corp"}})["data"];
    // The id, the description and the four sub-objects.
    ASSERT_EQ(corp.size(), 6u) << corp.dump();
    // Thirteen thresholds plus enable, interval and trap_send_period.
    EXPECT_EQ(corp["dos_detection"].size(), 16u);
    std::string const before = dump();
    // The answer of get_one is passed on as it is, id included. Each value that can be read must
    // therefore also be accepted, defaults among them, and writing it must leave the configuration
    // text the same.
    json resp = op("set_one", corp);
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(resp["data"], corp);

    EXPECT_EQ(op("max_count"), (json{{"data", {{"max_count", 100}}}}));
    json copied = op("copy", {{"id", "corp"}, {"new_id", "branch"}});
    ASSERT_TRUE(last_result) << copied.dump();
    // The answer to a copy lists both profiles, with the new one second.
    ASSERT_EQ(copied["data"].size(), 2u) << copied.dump();
    EXPECT_EQ(copied["data"][1]["id"], "branch");
}

TEST_F(wids_profiles_e2e, locations_access_points_and_common_settings_that_name_a_profile) {
    // Corp is named in three places: by location l1, by the access point and by the common
    // settings. Location l2 names no profile, and guest is not used by anything yet.
    seed({"wlc|wids-profiles|#|OBJ_CREATE|corp", "wlc|wids-profiles|#|OBJ_CREATE|guest",
          "wlc|locations|#|OBJ_CREATE|l1", "wlc|locations|l1|#|ATTR_SET|description|6f6e65",
          "wlc|locations|l1|wids|#|ATTR_SET|wids-profile|corp", "wlc|locations|#|OBJ_CREATE|l2",
          "wlc|aps|#|OBJ_CREATE|" + kAp, "wlc|aps|" + kAp + "|#|ATTR_SET|description|6c6f626279",
          "wlc|aps|" + kAp + "|wids-override|#|ATTR_SET|wids-profile|corp", "wlc|wids|#|ATTR_SET|wids-profile|corp"});
    json const l1 = {{{"description", "one"}, {"location", "l1"}}};
    // The answer is keyed by the profile's id. The variant for all profiles also lists unused
    // ones, with an empty array.
    EXPECT_EQ(op("relationship_locations", {{"id", "corp"}}), (json{{"data", {{"corp", l1}}}}));
    EXPECT_EQ(op("relationship_locations_all"), (json{{"data", {{"corp", l1}, {"guest", json::array()}}}}));
    json const ap = {{{"ap_personal_settings", kAp}, {"description", "lobby"}}};
    EXPECT_EQ(op("relationship_ap_settings", {{"id", "corp"}}), (json{{"data", {{"corp", ap}}}}));
    EXPECT_EQ(op("relationship_ap_settings_all"), (json{{"data", {{"corp", ap}, {"guest", json::array()}}}}));
    EXPECT_EQ(op("relationship_common_settings", {{"id", "corp"}}),
              (json{{"data", {{"is_used_in_common_settings", true}}}}));
    EXPECT_EQ(op("relationship_common_settings", {{"id", "guest"}}),
              (json{{"data", {{"is_used_in_common_settings", false}}}}));
    EXPECT_EQ(op("relationship_common_settings", {{"id", "nope"}})["error"]["message"], "profile not found");

    // Only the locations move, each change audited.
    size_t const audited = testing_support::audit_command_lines().size();
    // Moves the locations from one profile to the other. L2 named neither and must stay empty,
    // while the access point and the common settings go on naming corp.
    json resp = op("relationships.edit", {{"relationships", {{{"from", "corp"}, {"to", "guest"}}}}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(location_profile("l1"), "guest");
    EXPECT_EQ(location_profile("l2"), "");
    EXPECT_EQ(op("relationship_ap_settings", {{"id", "corp"}})["data"]["corp"], ap);
    EXPECT_EQ(op("relationship_common_settings", {{"id", "corp"}})["data"]["is_used_in_common_settings"], true);
    texts moved;
    texts const lines = testing_support::audit_command_lines();
    // Further audit lines may come from the same edit, so those that mention the profile member
    // are picked out. One location moved, hence one line, with the old and the new name in it.
    for (size_t i = audited; i < lines.size(); ++i)
        if (lines[i].find("wids_profile") != std::string::npos) moved.push_back(lines[i]);
    ASSERT_EQ(moved.size(), 1u) << join(lines);
    EXPECT_NE(moved[0].find("\"corp\" to \"guest\""), std::string::npos) << moved[0];

    // A deleted profile stays named by whatever named it.
    resp = op("delete_by_ids_list", {{"ids", {"guest"}}, {"qiv_profiles_name", "wids-profiles"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(location_profile("l1"), "guest");
}

}  // namespace
