// Deleting and copying configuration objects end to end: the plug-in against
// the simulated device, whose configuration manager holds the profiles and
// the AP locations that refer to them.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "configuration/ap-location/ap-location.h"
#include "core/hub-rpc2.h"
#include "core/json-reflection.h"
#include "core/object-family.h"
#include "core/sock-wrapper.h"
#include "support/plugin_device.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

class family_delete_e2e : public testing_support::plugin_device {
protected:
    // These two values reach the audit texts, as "user 'alice'" and "from page Wireless"; changing
    // them breaks the expected lines below.
    family_delete_e2e() {
        as = testing_support::kAlice;
        breadcrumbs = "Wireless";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }

    // Returns whether the method succeeded and leaves its answer in resp. The list is fixed to
    // "ssids", so a test of another list has to use call() directly.
    bool delete_ssids(json const& ids, json& resp, std::string const& mode = "CA") {
        resp = call_as(in_mode(mode), "configuration.wlc.ssid_profiles.delete_by_ids_list",
                       {{"ids", ids}, {"qiv_profiles_name", "ssids"}});
        return last_result;
    }
    json locations() {
        json out;
        // This calls the plug-in's reader directly, so it takes the socket mutex itself. The mutex
        // isn't recursive: don't call this or names() while holding it.
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        EXPECT_TRUE(get_all_locations(out, "CA", false)) << out.dump();
        return out;
    }
    texts names(std::string const& list) {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        texts out;
        // For "ssids" the query is CA|wlc|ssids|#|OBJ_GET_ELEM_NAMES, read from the same datastore
        // that delete_ssids() edits by default.
        for (auto const& n : get_objects_names_list(("CA|wlc|" + list + "|#|OBJ_GET_ELEM_NAMES").c_str(), ""))
            out.push_back(n.get<std::string>());
        return out;
    }
    // Deletions leave two trails, the accounting records read here and the command lines of
    // audit_lines(), and their wording differs.
    texts actions() { return testing_support::accounting_actions(device); }
    static texts audit_lines() { return testing_support::audit_command_lines(); }
    json cfg_commands() { return device.control({{"cmd", "cfg_commands"}})["commands"]; }
};

// Location l1 refers to s1, s2 and s3, with scheduler w1 on s2 only; l2 refers to s1 alone, with
// scheduler w2. Descriptions are given in hexadecimal: 6c32 is read back as "l2".
texts const kSeed = {
    "wlc|ssids|#|OBJ_CREATE|s1",
    "wlc|ssids|#|OBJ_CREATE|s2",
    "wlc|ssids|#|OBJ_CREATE|s3",
    "wlc|locations|#|OBJ_CREATE|l1",
    "wlc|locations|l1|ssids|#|OBJ_CREATE|s1",
    "wlc|locations|l1|ssids|#|OBJ_CREATE|s2|ATTR_SET|scheduler|w1",
    "wlc|locations|l1|ssids|#|OBJ_CREATE|s3",
    "wlc|locations|#|OBJ_CREATE|l2",
    "wlc|locations|l2|ssids|#|OBJ_CREATE|s1|ATTR_SET|scheduler|w2",
    "wlc|locations|l2|#|ATTR_SET|description|6c32",
};

TEST_F(family_delete_e2e, deleted_ssid_profile_leaves_no_location_pointing_at_it) {
    seed(kSeed);
    json resp;
    ASSERT_TRUE(delete_ssids({"s1"}, resp)) << resp.dump();
    EXPECT_EQ(resp, (json{{"data", {{"ssids", {"s1"}}}}}));
    EXPECT_EQ(names("ssids"), (texts{"s2", "s3"}));

    json all = locations();
    ASSERT_EQ(all.size(), 2u) << all.dump();
    EXPECT_EQ(all[0]["id"], "l1");
    // The remaining references keep their order and their schedulers, and one without a scheduler
    // reads back as an empty string.
    EXPECT_EQ(all[0]["ssids"],
              (json{{{"ssid_profile", "s2"}, {"scheduler", "w1"}}, {{"ssid_profile", "s3"}, {"scheduler", ""}}}));
    // s1 was the only reference of l2, so its list becomes empty but stays present.
    EXPECT_EQ(all[1]["ssids"], json::array());
    EXPECT_EQ(all[1]["description"], "l2") << "the rest of a location is untouched";

    std::string const who = "user 'alice' with IP '198.51.100.7' from page Wireless ";
    // The removals from the locations are audited before the deletion of the profile itself. The
    // two kinds of line quote the user and address differently.
    EXPECT_EQ(audit_lines(),
              (texts{who + "deleted profile s1 from location \"l1\"", who + "deleted profile s1 from location \"l2\"",
                     "user alice with IP 198.51.100.7 from page Wireless deleted object s1"}));
    EXPECT_EQ(actions(), (texts{"deleted profile s1 from location \"l1\" on page Wireless",
                                "deleted profile s1 from location \"l2\" on page Wireless",
                                "deleted object s1 from page Wireless"}));
}

TEST_F(family_delete_e2e, refused_element_in_the_middle) {
    seed(kSeed);
    json resp;
    // "nope" stands between two existing profiles to show that a refused element doesn't stop the
    // ones after it: s3 is still deleted, yet the call as a whole reports failure.
    EXPECT_FALSE(delete_ssids({"s2", "nope", "s3"}, resp));
    // Only the ids really deleted are returned, even when the answer also carries an error.
    EXPECT_EQ(resp["data"], (json{{"ssids", {"s2", "s3"}}}));
    ASSERT_EQ(resp["error"]["status"], 400) << resp.dump();
    ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
    // The wording of the message is left open; it only has to be a non-empty string.
    EXPECT_TRUE(resp["error"]["errors"][0].is_string());
    EXPECT_FALSE(resp["error"]["errors"][0].get<std::string>().empty());
    EXPECT_EQ(names("ssids"), (texts{"s1"}));
    EXPECT_EQ(locations()[0]["ssids"], (json{{{"ssid_profile", "s1"}, {"scheduler", ""}}}));

    // The two deleted are audited, with their removals from l1.
    EXPECT_EQ(actions(), (texts{"deleted profile s2 from location \"l1\" on page Wireless",
                                "deleted profile s3 from location \"l1\" on page Wireless",
                                "deleted object s2 from page Wireless", "deleted object s3 from page Wireless"}));
}

TEST_F(family_delete_e2e, refused_requests_change_nothing) {
    seed(kSeed);
    json resp;
    // The same request succeeds in mode CA, so the mode alone is the reason for this refusal.
    EXPECT_FALSE(delete_ssids({"s1"}, resp, "RU"));
    EXPECT_EQ(resp["error"]["message"], "Edit Mode not enabled");

    resp = call("configuration.wlc.ssid_profiles.delete_by_ids_list",
                {{"ids", {"l1"}}, {"qiv_profiles_name", "locations"}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["error"]["message"],
              "parameter 'qiv_profiles_name' has invalid value 'locations'. Valid values: [ssids]");

    // An empty id refuses the whole request, s1 included, unlike an unknown name, which is refused
    // by itself.
    EXPECT_FALSE(delete_ssids({"s1", ""}, resp));
    EXPECT_EQ(resp["error"]["status"], 400);

    // Read before names() puts a query of its own to the configuration manager. An empty list
    // shows that the requests were turned down before any command was sent.
    EXPECT_EQ(cfg_commands(), json::array());
    EXPECT_EQ(names("ssids"), (texts{"s1", "s2", "s3"}));
    EXPECT_TRUE(actions().empty());
}

// Each family whose profiles a location names takes the references away
// when it deletes a profile; a location naming another kind of profile of
// the same name keeps it.
TEST_F(family_delete_e2e, a_deleted_profile_returns_the_locations_naming_it_to_their_default) {
    // One row for each kind of profile. The three radio lists share one family, and its rows pass
    // no list name, only the ids.
    struct row {
        char const* family;
        char const* list;
        char const* member;  // the location member
        json args;           // of the deletion, beside the ids
    };
    row const rows[] = {
        {"skyloom_profiles", "skyloom-profiles", "skyloom_profile", {{"qiv_profiles_name", "skyloom-profiles"}}},
        {"ap_profiles", "approfiles", "ap_profile", {{"qiv_profiles_name", "approfiles"}}},
        {"radio_profiles", "radio-2g-profiles", "radio_2g_profile", json::object()},
        {"radio_profiles", "radio-5g-profiles", "radio_5g_profile", json::object()},
        {"radio_profiles", "radio-6g-profiles", "radio_6g_profile", json::object()},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.list);
        // The location's attribute is the member name with hyphens: radio_2g_profile becomes
        // radio-2g-profile.
        std::string const attribute = [&] {
            std::string a = r.member;
            for (auto& c : a)
                if (c == '_') c = '-';
            return a;
        }();
        // A second kind of profile for l1 to name, chosen so that it always differs from the one
        // being deleted: skyloom-profile for the ap_profile row, ap-profile for the others.
        std::string const other = std::string(r.member) == "ap_profile" ? "skyloom-profile" : "ap-profile";
        // Both attributes name k1, but the profile is created in the list under test only. A
        // deletion that matched on the name alone would clear both.
        seed({std::string("wlc|") + r.list + "|#|OBJ_CREATE|k1", "wlc|locations|#|OBJ_CREATE|l1",
              "wlc|locations|l1|#|ATTR_SET|" + attribute + "|k1", "wlc|locations|l1|#|ATTR_SET|" + other + "|k1"});
        // The accounting records pile up over the rows, so the count before the call marks where
        // this row's two entries begin.
        size_t const audited = actions().size();
        json args = r.args;
        args["ids"] = {"k1"};
        json const resp = call(std::string("configuration.wlc.") + r.family + ".delete_by_ids_list", args);
        ASSERT_TRUE(last_result) << resp.dump();
        json const l1 = locations()[0];
        // A cleared reference reads back as an empty string.
        EXPECT_EQ(l1[r.member], "");
        EXPECT_EQ(l1[other == "ap-profile" ? "ap_profile" : "skyloom_profile"], "k1")
            << "another kind of profile of the same name stays";
        texts const all = actions();
        EXPECT_EQ(texts(all.begin() + static_cast<long>(audited), all.end()),
                  (texts{"deleted profile k1 from location \"l1\" on page Wireless",
                         "deleted object k1 from page Wireless"}));
    }
}

TEST_F(family_delete_e2e, copy_checks_the_new_name_before_the_source) {
    seed(kSeed);
    // Gives copy_profiles() the profiles in the form the location reader has, a list of objects
    // with an "id". It takes no lock, because copy below already holds the mutex while this runs.
    std::function<bool(json&, char const*)> ssids = [](json& out, char const* mode) {
        out = json::array();
        for (auto const& n :
             get_objects_names_list((std::string(mode) + "|wlc|ssids|#|OBJ_GET_ELEM_NAMES").c_str(), ""))
            out.push_back({{"id", n}});
        return true;
    };
    // Calls copy_profiles() directly, without the plug-in's method dispatch, so the user and
    // breadcrumbs are added by hand. The arguments are taken by value so that they can be added
    // to.
    auto copy = [&](json args, bool locations_form, json& resp) {
        args["user"] = as->to_json();
        args["breadcrumbs"] = breadcrumbs;
        json req = {{"method", "x.copy"}, {"args", args}};
        // Emptied each time, so that an error from the previous copy can't satisfy the next check.
        resp = json::object();
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        // Both forms run the same function with another list and reader; the refusals then speak
        // of a "location" or a "profile".
        return locations_form ? copy_profiles(req, resp, "locations", get_all_locations, true)
                              : copy_profiles(req, resp, "ssids", ssids, true);
    };
    json resp;
    // Both names are wrong here: the source is missing and s2 is taken. The message therefore
    // shows which check comes first; with the free name s9 the missing source is reported.
    EXPECT_FALSE(copy({{"id", "nope"}, {"new_id", "s2"}}, false, resp));
    EXPECT_EQ(resp["error"]["message"], "profile already created");
    EXPECT_FALSE(copy({{"id", "nope"}, {"new_id", "s9"}}, false, resp));
    EXPECT_EQ(resp["error"]["message"], "profile being copied does not exist");
    EXPECT_FALSE(copy({{"id", "nope"}, {"new_id", "l2"}}, true, resp));
    EXPECT_EQ(resp["error"]["message"], "location already created");

    EXPECT_TRUE(copy({{"id", "s1"}, {"new_id", "s9"}}, false, resp)) << resp.dump();
    EXPECT_EQ(names("ssids"), (texts{"s1", "s2", "s3", "s9"}));
    EXPECT_TRUE(copy({{"id", "l2"}, {"new_id", "l3"}}, true, resp)) << resp.dump();
    json all = locations();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]["id"], "l3");
    // The copy brings the references along: like l2, the new l3 names s1 with scheduler w2.
    EXPECT_EQ(all[2]["ssids"], all[1]["ssids"]);
}

// The simulated device's location records, read back through the plug-in's reader.
class locations_e2e : public family_delete_e2e {};

TEST_F(locations_e2e, every_field_of_the_simulated_records) {
    std::string const name(235, 'n');  // the longest name a record keeps
    // One record with a value for every field. The description 466c6f6f722031 is hexadecimal for
    // "Floor 1", and the shared key 6b6579 for "key", which is what the search below looks for.
    seed({"wlc|locations|#|OBJ_CREATE|" + name, "wlc|locations|" + name + "|#|ATTR_SET|description|466c6f6f722031",
          "wlc|locations|" + name + "|#|ATTR_SET|mode-tunnel|true",
          "wlc|locations|" + name + "|#|ATTR_SET|skyloom-profile|k",
          "wlc|locations|" + name + "|#|ATTR_SET|ap-profile|a",
          "wlc|locations|" + name + "|#|ATTR_SET|radio-2g-profile|r2",
          "wlc|locations|" + name + "|#|ATTR_SET|radio-5g-profile|r5",
          "wlc|locations|" + name + "|#|ATTR_SET|radio-6g-profile|r6",
          "wlc|locations|" + name + "|#|ATTR_SET|timezone|+03",
          "wlc|locations|" + name + "|wids|#|ATTR_SET|wids-disable|true",
          "wlc|locations|" + name + "|wids|#|ATTR_SET|wids-profile|wp",
          "wlc|locations|" + name + "|wids|#|ATTR_SET|whitelist-objgroup|white",
          "wlc|locations|" + name + "|wids|#|ATTR_SET|blacklist-objgroup|black",
          "wlc|locations|" + name + "|wids|#|ATTR_SET|shared-key|ascii-text none 6b6579",
          "wlc|locations|" + name + "|ssids|#|OBJ_CREATE|s1|ATTR_SET|scheduler|w1"});
    json all = locations();
    ASSERT_EQ(all.size(), 1u) << all.dump();
    // A copy, so that the key can be taken out and the rest compared as a whole.
    json l = all[0];
    std::string key = l["wids"]["shared_key"];
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(key.find("key"), std::string::npos) << "the key is shown in its encrypted form only";
    // The encrypted form isn't known in advance, so it is checked on its own above and removed
    // before the comparison.
    l["wids"].erase("shared_key");
    // Whole objects are compared, so an extra field fails as surely as a missing one. The key was
    // entered with "none" but its mode reads back as "ascii-text encrypted".
    EXPECT_EQ(l, (json{{"id", name},
                       {"description", "Floor 1"},
                       {"mode_tunnel", true},
                       {"skyloom_profile", "k"},
                       {"ap_profile", "a"},
                       {"radio_2g_profile", "r2"},
                       {"radio_5g_profile", "r5"},
                       {"radio_6g_profile", "r6"},
                       {"timezone", "+03"},
                       {"ssids", {{{"ssid_profile", "s1"}, {"scheduler", "w1"}}}},
                       {"wids",
                        {{"wids_disable", true},
                         {"wids_profile", "wp"},
                         {"whitelist_objgroup", "white"},
                         {"blacklist_objgroup", "black"},
                         {"shared_key_input_mode", "ascii-text encrypted"}}}}));
}

}  // namespace
