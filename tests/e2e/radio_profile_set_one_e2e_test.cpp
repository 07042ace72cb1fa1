// A radio profile changed end to end: the plug-in against the simulated
// device's radio-profile lists, the band taken from the stored profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "support/plugin_device.h"
#include "support/radio_profile_change.h"
#include "support/temp_root.h"
#include "support/webd_device.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

// Changes radio profiles of the three bands and checks a change in up to three places: the
// commands of the transaction, the answer read back, and the audit lines. The tests take a set of
// arguments for a band from this function, then overwrite or erase single members to get the case
// they want. The fixture seeds one profile per band, named two, a and six, and its helpers add the
// id to a request and hand back the commands it caused. The last test makes such a change through
// the web server, on a profile it has created there.
json valid(std::string const& band) { return testing_support::radio_profile_change(band); }

class radio_profile_set_one_e2e : public testing_support::plugin_device {
protected:
    radio_profile_set_one_e2e() {
        as = testing_support::caller{"alice", "198.51.100.7", "CA", 7};
        breadcrumbs = "Radio";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
        json r = device.control({{"cmd", "cfg_seed"},
                                 {"datastore", "both"},
                                 {"lines",
                                  {"wlc|radio-2g-profiles|#|OBJ_CREATE|two", "wlc|radio-5g-profiles|#|OBJ_CREATE|a",
                                   "wlc|radio-6g-profiles|#|OBJ_CREATE|six"}}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
        // The log starts empty for each test, whatever the seeding left in it.
        device.control({{"cmd", "cfg_log_clear"}});
    }
    // The id is written last, so it replaces one that the arguments may already carry.
    json set_one(std::string const& id, json args) {
        args["id"] = id;
        return call("configuration.wlc.radio_profiles.set_one", std::move(args));
    }
    // The commands of the one transaction sent since the last look.
    texts sent() {
        auto const all = transactions();
        // Any count but one comes back as a single text such as "transactions: 0", so the caller's
        // comparison fails with a readable reason instead of indexing an empty list.
        if (all.size() != 1) return {"transactions: " + std::to_string(all.size())};
        return all[0];
    }
};

TEST_F(radio_profile_set_one_e2e, a_5g_change_in_one_transaction_read_back) {
    json args = valid("5g");
    args["description"] = "abc";
    // Given as text here, it must go out as off and come back as a real boolean.
    args["obss_coexistence"] = "false";
    args["limit_channels"] = {36, 40};
    args["dhcp_opt_custom_rid_template"] = "ssid ap-mac";
    args["dhcp_opt_custom_rid"] = "rid-1";
    args["dfs"] = "forced";
    json resp = set_one("a", args);
    ASSERT_TRUE(last_result) << resp.dump();
    std::string const p = "wlc|radio-5g-profiles|a|#|";
    // The comparison covers the order as well as the commands. Free text goes out as the hex of
    // its bytes, so abc becomes 616263 and rid-1 becomes 7269642d31, while the template stays
    // plain. The channel list is first reset with ATTR_DEFAULT and then set, with a comma after
    // each element: 36,40,. The two rate lists get the reset alone.
    EXPECT_EQ(
        sent(),
        (texts{p + "ATTR_SET|description|616263", p + "ATTR_SET|obss-coexistence|off", p + "ATTR_DEFAULT|eirp",
               p + "ATTR_DEFAULT|eirp-min", p + "ATTR_DEFAULT|eirp-max", p + "ATTR_SET|tx-power|high",
               p + "ATTR_SET|tx-power-min|low", p + "ATTR_SET|tx-power-max|maximal", p + "ATTR_SET|work-mode|anacax",
               p + "ATTR_SET|bandwidth|20", p + "ATTR_SET|country-code|RU", p + "ATTR_SET|dhcp-opt-action|keep",
               p + "ATTR_SET|dhcp-opt-custom-rid-template|ssid ap-mac", p + "ATTR_SET|dhcp-opt-custom-rid|7269642d31",
               p + "ATTR_SET|dfs|forced", p + "ATTR_DEFAULT|limit-channels", p + "ATTR_SET|limit-channels|36,40,",
               p + "ATTR_DEFAULT|supported-rates", p + "ATTR_DEFAULT|basic-rates"}));
    json const& o = resp["data"];
    EXPECT_EQ(o["band"], "5g");
    EXPECT_EQ(o["description"], "abc");
    EXPECT_EQ(o["obss_coexistence"], false);
    EXPECT_EQ(o["limit_channels"], json({36, 40}));
    EXPECT_EQ(o["dhcp_opt_custom_rid_template"], "ssid ap-mac");
    EXPECT_EQ(o["dhcp_opt_custom_rid"], "rid-1");
    EXPECT_EQ(o["tx_power"], "high");
    EXPECT_EQ(o["dfs"], "forced");
    EXPECT_EQ(o["work_mode"], "anacax");

    // The audit: one line per attribute that changed (bandwidth 20 did not).
    texts changed;
    for (auto const& line : testing_support::audit_command_lines())
        if (line.find("set attr") != std::string::npos) changed.push_back(line);
    // Nineteen commands leave only eleven lines, because a command that does not change its
    // attribute is not audited. The reset and the set of limit-channels together give one line, as
    // the loop below confirms.
    EXPECT_EQ(changed.size(), 11u) << json(changed).dump(1);
    for (char const* member : {"description", "obss_coexistence", "limit_channels", "work_mode", "dfs"}) {
        size_t n = 0;
        // Audit lines spell a member with underscores, unlike the device's commands. The blank
        // after the name keeps a longer name with the same beginning from being counted.
        for (auto const& line : changed)
            if (line.find(std::string("set attr ") + member + " ") != std::string::npos) ++n;
        EXPECT_EQ(n, 1u) << member;
    }
}

TEST_F(radio_profile_set_one_e2e, what_each_member_sends) {
    struct row {
        char const* what;
        std::string id, band;
        json changes;
        texts present, absent;  // commands (after the path) that are sent, and that are not
    };
    // The 6g row passes the value maybe for a switch and must still succeed, since such members
    // are neither checked nor sent for that band. The rates row mixes the number 10 with the text
    // "20", and both end up in 10,20,.
    row const rows[] = {
        {"a boolean obss", "two", "2g", {{"obss_coexistence", true}}, {"ATTR_SET|obss-coexistence|on"}, {}},
        {"an empty power keeps the limits",
         "two",
         "2g",
         {{"tx_power", ""}},
         {"ATTR_DEFAULT|tx-power"},
         {"ATTR_DEFAULT|eirp"}},
        {"2g switches", "two", "2g", {{"arp_suppression_enable", true}}, {"ATTR_SET|arp-suppression-enable|true"}, {}},
        {"6g: no switches, no dfs",
         "six",
         "6g",
         {{"arp_suppression_enable", true}, {"dhcp_replication_mode", "maybe"}, {"dfs", "forced"}},
         {"ATTR_SET|work-mode|ax"},
         {"ATTR_SET|arp-suppression-enable|true", "ATTR_SET|dfs|forced"}},
        {"rates as a list", "two", "2g", {{"supported_rates", {10, "20"}}}, {"ATTR_SET|supported-rates|10,20,"}, {}},
    };
    for (auto const& r : rows) {
        json args = valid(r.band);
        // A change replaces the whole member, so a row states only what it is about.
        for (auto const& [key, value] : r.changes.items()) args[key] = value;
        json resp = set_one(r.id, args);
        EXPECT_TRUE(last_result) << r.what << ": " << resp.dump();
        // Taken once per row and kept, because a second look would no longer find this
        // transaction.
        texts const commands = sent();
        // The band picks the list in the path, for example wlc|radio-2g-profiles|two|#| for the
        // profile two.
        std::string const p = "wlc|radio-" + r.band + "-profiles|" + r.id + "|#|";
        // Whole commands are compared, so a value that merely begins with the wanted one does not
        // pass.
        auto has = [&commands](std::string const& c) {
            for (auto const& s : commands)
                if (s == c) return true;
            return false;
        };
        for (auto const& c : r.present) EXPECT_TRUE(has(p + c)) << r.what << ": " << c;
        for (auto const& c : r.absent) EXPECT_FALSE(has(p + c)) << r.what << ": " << c;
    }
    // The 2g rows all work on the profile two, so this read sees what they left together. The rate
    // given as the text "20" comes back as a number.
    json two = call("configuration.wlc.radio_profiles.get_one", {{"id", "two"}})["data"];
    EXPECT_EQ(two["supported_rates"], json({10, 20}));
    EXPECT_EQ(two["obss_coexistence"], true);
}

TEST_F(radio_profile_set_one_e2e, refusals_send_nothing) {
    struct row {
        char const* what;
        std::string id;
        json args;
        json error;  // its status and message, or the names of its errors
    };
    json six = valid("6g");
    six["country_code"] = "US";
    // A bad switch value must add no error on a 6g profile: the row below expects country_code
    // alone.
    six["arp_suppression_enable"] = "maybe";
    json no_dfs = valid("5g");
    no_dfs.erase("dfs");
    json bad_template = valid("2g");
    bad_template["dhcp_opt_custom_cid_template"] = "ssid\nap-mac";
    row const rows[] = {
        {"unknown id", "nope", valid("2g"), {{"message", "profile not found"}, {"status", 400}}},
        {"6g in the US", "six", six, {{"country_code"}}},
        {"5g without dfs", "a", no_dfs, {{"dfs"}}},
        {"a line break in a template", "two", bad_template, {{"dhcp_opt_custom_cid_template"}}},
    };
    for (auto const& r : rows) {
        json resp = set_one(r.id, r.args);
        EXPECT_FALSE(last_result) << r.what;
        // A braced list of name and value pairs becomes a JSON object, and a list of bare names
        // stays an array. That difference tells the two kinds of expected error apart.
        if (r.error.is_object()) {
            EXPECT_EQ(resp, (json{{"error", r.error}})) << r.what;
        } else {
            ASSERT_EQ(resp["error"]["status"], 400) << r.what << ": " << resp.dump();
            json names = json::array();
            for (auto const& e : resp["error"]["errors"]) names.push_back(e["name"]);
            // The doubled braces of the row give an array within an array, such as [["dfs"]], so
            // the names to compare with are its element 0. Equality also rules out further errors.
            EXPECT_EQ(names, r.error[0]) << r.what << ": " << resp.dump();
            EXPECT_FALSE(resp.contains("data")) << r.what;
        }
        // Checked for each row, so a refused change cannot leave a transaction for the next row to
        // find.
        EXPECT_TRUE(transactions().empty()) << r.what;
    }
    // A caller in mode RU gets the refusal for the mode even though the arguments hold nothing but
    // an id.
    json resp = call_as(in_mode("RU"), "configuration.wlc.radio_profiles.set_one", {{"id", "two"}});
    EXPECT_EQ(resp["error"]["message"], "Edit Mode not enabled");
}

TEST_F(radio_profile_set_one_e2e, a_refused_transaction_is_the_device_text) {
    // The check takes any length; the device holds 52 bytes.
    json args = valid("2g");
    args["dhcp_opt_custom_cid"] = std::string(100, 'a');
    json resp = set_one("two", args);
    EXPECT_FALSE(last_result);
    // The status is 500 here, where the refusals made before sending answer 400.
    EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
    // The device's text names the attribute in its own spelling, with hyphens.
    EXPECT_NE(resp["error"]["message"].get<std::string>().find("dhcp-opt-custom-cid"), std::string::npos)
        << resp.dump();
    // A different member is read on purpose: it still has its old value, so the commands that were
    // sent along with the refused one did not take effect either.
    EXPECT_EQ(call("configuration.wlc.radio_profiles.get_one", {{"id", "two"}})["data"]["tx_power"], "middle")
        << "nothing of the transaction applied";
}

// Through the web server after a login, as the front-end does it.
class radio_profile_set_one_webd : public testing_support::webd_device {};

TEST_F(radio_profile_set_one_webd, created_then_changed) {
    // A failed ASSERT inside log_in would only leave log_in itself. The macro makes it end this
    // test too, before web is used.
    ASSERT_NO_FATAL_FAILURE(log_in(true));
    auto created = web->post(
        json{{"method", "configuration.wlc.radio_profiles.create"}, {"args", {{"id", "hall"}, {"radio_band", "6g"}}}});
    ASSERT_EQ(created.json()["data"]["status"], 200) << created.body;
    json args = valid("6g");
    args["id"] = "hall";
    args["bandwidth"] = "320L";
    args["basic_rates"] = {60, 120};
    auto changed = web->post(json{{"method", "configuration.wlc.radio_profiles.set_one"}, {"args", args}});
    json const o = changed.json()["data"];
    EXPECT_EQ(o["band"], "6g") << changed.body;
    EXPECT_EQ(o["bandwidth"], "320L");
    EXPECT_EQ(o["basic_rates"], json({60, 120}));
    EXPECT_EQ(o["tx_power"], "high");
}

}  // namespace
