// Radio profiles end to end: the plug-in against the simulated device's
// three radio-profile lists and its AP locations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration/radio-profiles/radio-profiles.h"
#include "core/hub-rpc2.h"
#include "support/devsim.h"
#include "support/plugin_device.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

// Runs the operations on whole profiles against this seed: list, create, copy, delete, and the
// moving of locations from one profile to another. The tests clear the command log, make a call,
// and then compare the answer with the commands, the locations and the audit lines it left.
// Profile names are shared by the three bands, so the operations have to know every list even when
// a request concerns one band. In the seed, l1 and l2 use the 5g profile a, l2 also names a as its
// 2g profile, where no such profile exists, and l3 uses none.
texts const kSeed = {
    "wlc|radio-2g-profiles|#|OBJ_CREATE|two",
    "wlc|radio-2g-profiles|two|#|ATTR_SET|dhcp-opt-custom-cid-template|ssid ap-mac",
    "wlc|radio-2g-profiles|two|#|ATTR_SET|limit-channels|1,6,11",
    "wlc|radio-5g-profiles|#|OBJ_CREATE|a",
    "wlc|radio-5g-profiles|a|#|ATTR_SET|dfs|forced",
    "wlc|radio-6g-profiles|#|OBJ_CREATE|six",
    "wlc|locations|#|OBJ_CREATE|l1",
    "wlc|locations|l1|#|ATTR_SET|radio-5g-profile|a",
    "wlc|locations|#|OBJ_CREATE|l2",
    "wlc|locations|l2|#|ATTR_SET|radio-5g-profile|a",
    "wlc|locations|l2|#|ATTR_SET|radio-2g-profile|a",
    "wlc|locations|#|OBJ_CREATE|l3",
};

class radio_profiles_e2e : public testing_support::plugin_device {
protected:
    radio_profiles_e2e() {
        as = testing_support::kAlice;
        breadcrumbs = "Radio";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
        seed(kSeed);
    }
    // Adds the common prefix to the operation and runs it as the fixture's caller. The answer
    // replaces whatever resp held, and the result tells success, which lets a test wrap the call
    // in ASSERT_TRUE or EXPECT_FALSE.
    bool call(std::string const& op, json args, json& resp) {
        resp = call_as(*as, "configuration.wlc.radio_profiles." + op, std::move(args));
        return last_result;
    }
    json ids(json const& list) {
        json out = json::array();
        for (auto const& o : list) out.push_back(o["id"]);
        return out;
    }
    // Returns the logged commands with the reads among them. A test that wants to prove nothing
    // was changed therefore lets OBJ_GET commands pass and fails on the rest.
    json commands() { return device.control({{"cmd", "cfg_commands"}})["commands"]; }
    static texts audit_lines() { return testing_support::audit_command_lines(); }
    // Reads a location through the hub directly, with the edit mode given in the arguments, so
    // that a test sees the stored members and not just what the operation answered.
    json location(std::string const& id) {
        json req = {{"method", "configuration.wlc.ap_locations.get_one"},
                    {"args", {{"id", id}, {"user", {{"edit_mode", "CA"}}}}}};
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp["data"];
    }
};

TEST_F(radio_profiles_e2e, listed_by_band_and_created_with_full_power) {
    json resp;
    ASSERT_TRUE(call("get_all", json::object(), resp)) << resp;
    // The bands come in the order 2g, 5g, 6g, whatever the names are.
    EXPECT_EQ(ids(resp["data"]), json({"two", "a", "six"}));
    EXPECT_EQ(resp["data"][0]["dhcp_opt_custom_cid_template"], "ssid ap-mac");
    // Seeded as the text 1,6,11 and answered as an array of numbers.
    EXPECT_EQ(resp["data"][0]["limit_channels"], json({1, 6, 11}));
    EXPECT_EQ(resp["data"][1]["dfs"], "forced");

    device.control({{"cmd", "cfg_log_clear"}});
    ASSERT_TRUE(call("create", {{"id", "office"}, {"radio_band", "2g"}}, resp)) << resp;
    EXPECT_EQ(resp, (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    // Reads are dropped, since the number of lookups before a create is not what is tested here.
    json sent = json::array();
    for (auto const& c : commands())
        if (c.get<std::string>().find("OBJ_GET") == std::string::npos) sent.push_back(c);
    // The array has one element: the create and its three power attributes are lines of a single
    // transaction, under one @A|CA| prefix. A new profile thus cannot come into being without its
    // power limits.
    EXPECT_EQ(sent, json({"@A|CA|wlc|radio-2g-profiles|#|OBJ_CREATE|office\n"
                          "wlc|radio-2g-profiles|office|#|ATTR_SET|tx-power|maximal\n"
                          "wlc|radio-2g-profiles|office|#|ATTR_SET|tx-power-min|minimal\n"
                          "wlc|radio-2g-profiles|office|#|ATTR_SET|tx-power-max|maximal"}));
    ASSERT_TRUE(call("get_one", {{"id", "office"}}, resp)) << resp;
    EXPECT_EQ(resp["data"]["band"], "2g");
    EXPECT_EQ(resp["data"]["tx_power"], "maximal");
    EXPECT_EQ(resp["data"]["tx_power_min"], "minimal");
    EXPECT_EQ(resp["data"]["tx_power_max"], "maximal");

    ASSERT_TRUE(call("max_count", json::object(), resp));
    EXPECT_EQ(resp["data"], (json{{"max_count_2g", 400}, {"max_count_5g", 400}, {"max_count_6g", 400}}));
}

TEST_F(radio_profiles_e2e, create_and_copy_refusals) {
    struct row {
        std::string op;
        json args;
        json error;  // its message, or null for a validation error on radio_band
    };
    // The name a exists only in the 5g list and six only in the 6g list, yet neither is free for a
    // new 2g profile. The band 7g is refused as a validation error, in the errors array, and the
    // other cases with a plain message.
    row const rows[] = {
        {"create", {{"id", "n"}, {"radio_band", "7g"}}, nullptr},
        {"copy", {{"id", "two"}, {"new_id", "n"}, {"radio_band", "7g"}}, nullptr},
        {"create", {{"id", "a"}, {"radio_band", "2g"}}, "profile already created"},
        {"copy", {{"id", "two"}, {"new_id", "six"}, {"radio_band", "2g"}}, "profile already created"},
        {"copy", {{"id", "none"}, {"new_id", "n"}, {"radio_band", "2g"}}, "profile being copied does not exist"},
    };
    for (auto const& r : rows) {
        // Cleared for each row, so the check at the end of the loop sees the commands of this row
        // only.
        device.control({{"cmd", "cfg_log_clear"}});
        json resp;
        EXPECT_FALSE(call(r.op, r.args, resp)) << r.args;
        EXPECT_EQ(resp["error"]["status"], 400) << resp;
        if (r.error.is_null())
            EXPECT_EQ(resp["error"]["errors"][0]["name"], "radio_band") << resp;
        else
            EXPECT_EQ(resp["error"]["message"], r.error) << resp;
        // Looking up the names is allowed and needed for a refusal. Any other command would mean
        // that something was sent before the decision.
        for (auto const& c : commands())
            EXPECT_NE(c.get<std::string>().find("OBJ_GET"), std::string::npos) << "sent: " << c;
    }
    json resp;
    ASSERT_TRUE(call("copy", {{"id", "two"}, {"new_id", "three"}, {"radio_band", "2g"}}, resp)) << resp;
    // A copy answers with the new listing. The profile three stands behind two, at the end of its
    // own band and not at the end of the whole list.
    EXPECT_EQ(ids(resp["data"]), json({"two", "three", "a", "six"}));
}

TEST_F(radio_profiles_e2e, delete_clears_the_locations_and_relations_follow_the_band) {
    json resp;
    ASSERT_TRUE(call("relationship_locations_all", json::object(), resp)) << resp;
    // l2 names "a" also as its 2g profile: only the member of a's band counts.
    EXPECT_EQ(resp["data"]["a"],
              json::parse(R"([{"description":"","location":"l1"},{"description":"","location":"l2"}])"));
    // A profile that no location uses is still present, with an empty array.
    EXPECT_EQ(resp["data"]["two"], json::array());
    ASSERT_TRUE(call("relationship_locations", {{"id", "six"}}, resp)) << resp;
    EXPECT_EQ(resp["data"], (json{{"six", json::array()}}));

    // Earlier lines and records may exist, so the checks below count from here.
    size_t before = audit_lines().size();
    size_t const records_before = control({{"cmd", "accounting"}})["records"].size();
    // A partial success: a is deleted although missing is not found. The call fails as a whole,
    // and the answer carries data and error side by side.
    EXPECT_FALSE(call("delete_by_ids_list", {{"ids", {"a", "missing"}}}, resp));
    // Each band's list has its key, even when nothing was deleted from it.
    EXPECT_EQ(resp["data"], (json{{"radio-2g-profiles", json::array()},
                                  {"radio-5g-profiles", {"a"}},
                                  {"radio-6g-profiles", json::array()}}));
    EXPECT_EQ(resp["error"], (json{{"errors", {"object 'missing' not found"}}, {"status", 400}}));
    EXPECT_EQ(location("l1")["radio_5g_profile"], "");
    EXPECT_EQ(location("l2")["radio_5g_profile"], "");
    // The same name in the 2g member stays, because a is a 5g profile.
    EXPECT_EQ(location("l2")["radio_2g_profile"], "a");
    texts const lines = audit_lines();
    ASSERT_EQ(lines.size(), before + 3) << json(lines);
    // The order shows the sequence of the work: the locations let go of the profile first, and the
    // object is deleted last. The two kinds of line also quote the user and the address
    // differently.
    EXPECT_EQ(texts(lines.end() - 3, lines.end()),
              (texts{"user 'alice' with IP '198.51.100.7' from page Radio deleted profile a from location \"l1\"",
                     "user 'alice' with IP '198.51.100.7' from page Radio deleted profile a from location \"l2\"",
                     "user alice with IP 198.51.100.7 from page Radio deleted object a"}));
    // Each line has its accounting record, for the caller, in the same order.
    json const records = control({{"cmd", "accounting"}})["records"];
    ASSERT_EQ(records.size(), records_before + 3) << records.dump();
    json const flags = {1, 1, 1, 1};
    auto record = [&](std::string const& action) {
        return json{{"action", action}, {"address", "198.51.100.7"}, {"flags", flags}, {"service", "web"}, {"user", "alice"}};
    };
    // The record texts are worded for themselves and end with the page, so they are compared in
    // full and not derived from the audit lines.
    EXPECT_EQ(json(std::vector<json>(records.end() - 3, records.end())),
              json({record("deleted profile a from location \"l1\" on page Radio"),
                    record("deleted profile a from location \"l2\" on page Radio"),
                    record("deleted object a from page Radio")}));

    // An element that cannot stand in a command deletes nothing.
    device.control({{"cmd", "cfg_log_clear"}});
    // The number 5 spoils the whole request, so even two, which exists, is kept.
    EXPECT_FALSE(call("delete_by_ids_list", {{"ids", {"two", 5}}}, resp));
    EXPECT_EQ(resp["error"]["status"], 400);
    // Not even a read is logged, which shows that the elements are checked before the device is
    // asked for anything.
    EXPECT_TRUE(commands().empty()) << commands();
}

TEST_F(radio_profiles_e2e, relationships_edit_moves_locations_within_a_band) {
    json resp;
    ASSERT_TRUE(call("create", {{"id", "b"}, {"radio_band", "5g"}}, resp)) << resp;
    // An empty list of relationships is a valid request that has nothing to do.
    ASSERT_TRUE(call("relationships.edit", {{"relationships", json::array()}}, resp)) << resp;
    EXPECT_EQ(resp, (json{{"data", {{"message", "ok"}, {"status", 200}}}}));

    // Refused: a profile of another band, a to in no band (once per location
    // of a), a from in no band. Nothing is changed.
    device.control({{"cmd", "cfg_log_clear"}});
    json const refused = {
        {{"from", "a"}, {"to", "two"}}, {{"from", "a"}, {"to", "none"}}, {{"from", "nope"}, {"to", "b"}}};
    EXPECT_FALSE(call("relationships.edit", {{"relationships", refused}}, resp));
    EXPECT_EQ(resp["error"]["status"], 400) << resp;
    // Three pairs give four errors: the move from a to none is reported for l1 and again for l2.
    // The list mixes objects and bare texts, and its order follows the request.
    EXPECT_EQ(resp["error"]["errors"],
              (json{{{"message", "profile 'two' of band 2g cannot replace profile 'a' of band 5g"}, {"status", 400}},
                    "profile none doesn't exists",
                    "profile none doesn't exists",
                    {{"message", "profile not found"}, {"status", 400}}}));
    for (auto const& c : commands())
        EXPECT_NE(c.get<std::string>().find("OBJ_GET"), std::string::npos) << "sent: " << c;
    EXPECT_EQ(location("l1")["radio_5g_profile"], "a");
    EXPECT_EQ(location("l2")["radio_2g_profile"], "a");

    size_t const before = audit_lines().size();
    ASSERT_TRUE(call("relationships.edit", {{"relationships", {{{"from", "a"}, {"to", "b"}}}}}, resp)) << resp;
    EXPECT_EQ(resp, (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    EXPECT_EQ(location("l1")["radio_5g_profile"], "b");
    EXPECT_EQ(location("l2")["radio_5g_profile"], "b");
    // The move follows the band of the profile named in from, so a location's member of another
    // band keeps its value even if the name is equal.
    EXPECT_EQ(location("l2")["radio_2g_profile"], "a") << "the 2g member is not a's";
    EXPECT_EQ(location("l3")["radio_5g_profile"], "");
    texts const lines = audit_lines();
    // One line for each location moved, l1 and l2. l3 had no 5g profile and leaves no line.
    ASSERT_EQ(lines.size(), before + 2) << json(lines);
    // Starting at the old count leaves out the lines written before this call.
    for (size_t i = before; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find("radio_5g_profile from \"a\" to \"b\""), std::string::npos) << lines[i];
}

// A band that cannot be read ends every change with that read's error, as
// the list answers it, before anything is sent.
TEST_F(radio_profiles_e2e, a_failed_band_read_ends_every_change_with_its_error) {
    // Only the read of the 5g list is refused, with the text busy. The lists of the other two
    // bands can still be read.
    control({{"cmd", "cfg_refuse"}, {"pattern", "CA|wlc|radio-5g-profiles|#|OBJ_GET_BY_FILTER|*"}, {"text", "busy"}});
    json listed;
    // The error is taken from the listing and not written out here, so the rows below prove that
    // every change answers exactly the same one.
    ASSERT_FALSE(call("get_all", json::object(), listed)) << listed;
    ASSERT_TRUE(listed.contains("error")) << listed;
    struct row {
        std::string op;
        json args;
    };
    // Several rows concern only 2g and 6g profiles, such as the copy of two into the 2g list. They
    // must fail as well, because without the 5g list it is not known whether a name is taken or
    // which band it belongs to.
    row const rows[] = {
        {"create", {{"id", "n"}, {"radio_band", "2g"}}},
        {"copy", {{"id", "two"}, {"new_id", "n"}, {"radio_band", "2g"}}},
        {"set_one", {{"id", "six"}, {"description", "lab"}}},
        {"relationships.edit", {{"relationships", {{{"from", "a"}, {"to", "two"}}}}}},
        {"relationships.edit", {{"relationships", {{{"from", "two"}, {"to", "six"}}}}}},
        {"delete_by_ids_list", {{"ids", {"two", "six"}}}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.op + " " + r.args.dump());
        device.control({{"cmd", "cfg_log_clear"}});
        json resp;
        EXPECT_FALSE(call(r.op, r.args, resp));
        EXPECT_EQ(resp, (json{{"error", listed["error"]}}));
        // The reads before the failing one may appear in the log, but no change may.
        for (auto const& c : commands())
            EXPECT_NE(c.get<std::string>().find("OBJ_GET"), std::string::npos) << "sent: " << c;
    }
    EXPECT_EQ(location("l2")["radio_2g_profile"], "a");
}

// Calls two helper functions directly, without the fixture or a device. A band must match exactly:
// 2G and a leading blank are unknown, and an unknown band gives an empty name and no error.
TEST(radio_profiles, list_names_and_words) {
    for (auto const& [band, list] : std::vector<std::pair<std::string, std::string>>{{"2g", "radio-2g-profiles"},
                                                                                     {"5g", "radio-5g-profiles"},
                                                                                     {"6g", "radio-6g-profiles"},
                                                                                     {"2G", ""},
                                                                                     {"", ""},
                                                                                     {"7g", ""},
                                                                                     {" 2g", ""}})
        EXPECT_EQ(radio_profile_list_name(band), list) << band;
    // Any run of white space is one separator, including vertical tab, carriage return and form
    // feed. White space at either end yields no empty word, so a text made only of it gives an
    // empty list.
    for (auto const& [text, words] :
         std::vector<std::pair<std::string, texts>>{{"ssid  ap-mac", {"ssid", "ap-mac"}},
                                                    {"", {}},
                                                    {" \t\n", {}},
                                                    {"\vssid\r\fvlan-id ", {"ssid", "vlan-id"}}})
        EXPECT_EQ(split_words(text), words) << text;
}

}  // namespace
