// Personal settings of access points end to end: the plug-in against the
// simulated device, whose configuration manager holds the settings with their
// radio overrides and whose operational information lists the connected
// access points the suggestions come from.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration/ap-personal-settings/ap-personal-settings.h"
#include "core/core.h"
#include "core/sock-wrapper.h"
#include "support/plugin_device.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// kAp is the access point with seeded settings. kOther has none, so it serves as the target of
// creations and as the missing source of a copy.
std::string const kAp = "e0:d9:e3:10:00:01";
std::string const kOther = "e0:d9:e3:10:00:02";

// Order matters: the location and the profile exist before the settings refer to them, and the
// settings object before its attributes. The channel limits 11, 1 and the rates 24, 6 are
// deliberately out of numeric order, to show that reads keep the order of creation. The
// description is seeded in encoded form and expected back as "lobby".
texts const kPersonalSettingsSeed = {
    "wlc|locations|#|OBJ_CREATE|hall",
    "wlc|approfiles|#|OBJ_CREATE|outdoor",
    "wlc|aps|#|OBJ_CREATE|" + kAp,
    "wlc|aps|" + kAp + "|#|ATTR_SET|description|6c6f626279",
    "wlc|aps|" + kAp + "|#|ATTR_SET|location|hall",
    "wlc|aps|" + kAp + "|#|ATTR_SET|ap-profile-override|outdoor",
    "wlc|aps|" + kAp + "|#|ATTR_SET|hostname|ap-hall-1",
    "wlc|aps|" + kAp + "|#|ATTR_SET|skyloom-disable|true",
    "wlc|aps|" + kAp + "|radio-2g-override|#|ATTR_SET|enable|false",
    "wlc|aps|" + kAp + "|radio-2g-override|#|ATTR_SET|tx-power|-1",
    "wlc|aps|" + kAp + "|radio-2g-override|limit-channels|#|OBJ_CREATE|11",
    "wlc|aps|" + kAp + "|radio-2g-override|limit-channels|#|OBJ_CREATE|1",
    "wlc|aps|" + kAp + "|radio-5g-override|#|ATTR_SET|channel|36",
    "wlc|aps|" + kAp + "|radio-5g-override|basic-rates|#|OBJ_CREATE|24",
    "wlc|aps|" + kAp + "|radio-5g-override|basic-rates|#|OBJ_CREATE|6",
    "wlc|aps|" + kAp + "|radio-6g-override|#|ATTR_SET|tx-power|9",
    "wlc|aps|" + kAp + "|radio-6g-override|supported-rates|#|OBJ_CREATE|54",
    "wlc|aps|" + kAp + "|wids-override|#|ATTR_SET|wids-profile|wp",
};

// Seeds one access point's settings in both datastores and drops the log of doing so, so that each
// test sees just its own configuration traffic. Most calls go through ap(), which reaches the
// plug-in's methods; a few tests call the plug-in's functions directly and then hold the socket
// mutex themselves.
class ap_settings_e2e : public testing_support::plugin_device {
protected:
    ap_settings_e2e() { breadcrumbs = "AP settings"; }
    void SetUp() override {
        plugin_device::SetUp();
        control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", kPersonalSettingsSeed}});
        configuration_texts();
    }
    json ap(std::string const& method, json args = json::object()) {
        return call("configuration.wlc.ap_personal_settings." + method, std::move(args));
    }
    // Builds the whole reply of a failed call, so a comparison with it also shows that no "data"
    // came along. Refused requests use the default 400, failed reads pass 500.
    static json error(std::string const& message, int status = 400) {
        return json{{"error", {{"message", message}, {"status", status}}}};
    }
};

TEST_F(ap_settings_e2e, seeded_settings_read_with_their_limits_and_rates) {
    json const one = ap("get_one", {{"mac", kAp}});
    ASSERT_TRUE(one.contains("data")) << one.dump();
    json const& d = one["data"];
    EXPECT_EQ(d["description"], "lobby");
    EXPECT_EQ(d["location"], "hall");
    EXPECT_EQ(d["ap_profile"], "outdoor");
    EXPECT_EQ(d["hostname"], "ap-hall-1");
    EXPECT_EQ(d["skyloom_disable"], true);
    EXPECT_EQ(d["wids"]["wids_profile"], "wp");
    // Channel limits are numbers in the order they were created, not sorted.
    EXPECT_EQ(d["override_2g"]["limit_channels"], (json{11, 1}));
    // The mode is derived, not stored: 2g has limits but no channel and reads "auto", while 5g has
    // channel 36 set and reads "static".
    EXPECT_EQ(d["override_2g"]["channel_mode"], "auto");
    EXPECT_EQ(d["override_2g"]["enable"], "false");
    EXPECT_EQ(d["override_2g"]["tx_power"], -1);
    EXPECT_EQ(d["override_5g"]["channel_mode"], "static");
    EXPECT_EQ(d["override_5g"]["basic_rates"], (json{24, 6}));
    // An attribute that was not seeded reads as an empty text, which differs from the "false" of
    // 2g.
    EXPECT_EQ(d["override_5g"]["enable"], "");
    EXPECT_EQ(d["override_6g"]["tx_power"], 9);
    EXPECT_EQ(d["override_6g"]["supported_rates"], (json{54}));
    // One list read and the nine sub-lists of the asked access point.
    EXPECT_EQ(configuration_texts().size(), 10u);

    // Reading works in RU mode too, and the mode becomes the first field of the text sent to the
    // configuration manager.
    json const all = call_as(in_mode("RU"), "configuration.wlc.ap_personal_settings.get_all");
    ASSERT_TRUE(all.contains("data")) << all.dump();
    ASSERT_EQ(all["data"].size(), 1u);
    // Reading all settings sends the one list query and leaves the sub-lists unread. The limits
    // are therefore empty here although 11 and 1 are stored, and the mode is "" where get_one
    // gives "auto". Only get_one gives the full picture.
    EXPECT_EQ(all["data"][0]["override_2g"]["limit_channels"], json::array());
    EXPECT_EQ(all["data"][0]["override_2g"]["channel_mode"], "");
    EXPECT_EQ(configuration_texts(), texts{"RU|wlc|aps|#|OBJ_GET_BY_FILTER|all"});

    // MACs are compared as exact text, so the same address in capitals is not found.
    EXPECT_EQ(ap("get_one", {{"mac", "E0:D9:E3:10:00:01"}}), error("ap settings not found"));
    // An argument the method does not use is ignored.
    EXPECT_EQ(ap("max_count", {{"anything", 1}}), (json{{"data", {{"max_count", 500}}}}));
}

// The refusals run first, while kAp alone has settings. The later part builds on its own results:
// a created object, then a copy, then the deletion of both.
TEST_F(ap_settings_e2e, create_copy_and_delete_with_their_refusals) {
    struct row {
        char const* what;
        std::string mode;
        char const* method;
        json args;
        json expected;  // null: only the error's shape is looked at
    } const rows[] = {
        {"create in RU", "RU", "create", {{"mac", kOther}}, error("Edit Mode not enabled")},
        {"copy in RU", "RU", "copy", {{"mac", kAp}, {"new_id", kOther}}, error("Edit Mode not enabled")},
        {"delete in RU", "RU", "delete_by_macs_list", {{"macs", {kAp}}}, error("Edit Mode not enabled")},
        {"create of no MAC", "CA", "create", {{"mac", "hall"}}, json()},
        {"second create", "CA", "create", {{"mac", kAp}}, error("ApSettingsAlreadyCreated")},
        {"copy onto settings",
         "CA",
         "copy",
         {{"mac", kAp}, {"new_id", kAp}},
         error("ap personal settings already created")},
        {"copy of none",
         "CA",
         "copy",
         {{"mac", kOther}, {"new_id", "e0:d9:e3:10:00:03"}},
         error("ap personal settings being copied does not exist")},
    };
    for (auto const& r : rows) {
        json const resp =
            call_as(in_mode(r.mode), std::string("configuration.wlc.ap_personal_settings.") + r.method, r.args);
        // For a MAC of the wrong form, the field and the expected type are checked instead of the
        // complete reply.
        if (r.expected.is_null()) {
            ASSERT_TRUE(resp.contains("error")) << r.what;
            EXPECT_EQ(resp["error"]["errors"][0]["name"], "mac") << r.what << resp.dump();
            EXPECT_EQ(resp["error"]["errors"][0]["desc"]["type"], "TYPE_MAC_ADDR") << r.what;
        } else {
            EXPECT_EQ(resp, r.expected) << r.what;
        }
        // Every text sent must be a list read, that is, its first "#" must be the one before
        // OBJ_GET_BY_FILTER. In "CA|wlc|aps|#|OBJ_GET_BY_FILTER|all" both searches give 11; a
        // creation would give npos and 11 and fail.
        for (auto const& t : configuration_texts())
            EXPECT_EQ(t.find("#|OBJ_GET_BY_FILTER"), t.find('#')) << r.what << ": " << t;
    }

    EXPECT_EQ(ap("create", {{"mac", kOther}}), (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    json const copied = ap("copy", {{"mac", kAp}, {"new_id", "e0:d9:e3:10:00:03"}});
    ASSERT_TRUE(copied.contains("data")) << copied.dump();
    // A copy answers with the whole list: kAp, kOther created just above, and the new object at
    // the end.
    ASSERT_EQ(copied["data"].size(), 3u);
    EXPECT_EQ(copied["data"][2]["mac"], "e0:d9:e3:10:00:03");
    EXPECT_EQ(copied["data"][2]["location"], "hall");

    // The copied limits need get_one, since list reads leave them empty. They arrive in the
    // source's order.
    json const one = ap("get_one", {{"mac", "e0:d9:e3:10:00:03"}});
    EXPECT_EQ(one["data"]["override_2g"]["limit_channels"], (json{11, 1})) << one.dump();

    // The list deleted from is the family's whatever list the request names.
    json const deleted =
        ap("delete_by_macs_list", {{"macs", {kOther, "e0:d9:e3:10:00:03"}}, {"qiv_profiles_name", "ssids"}});
    EXPECT_EQ(deleted, (json{{"data", {{"aps", {kOther, "e0:d9:e3:10:00:03"}}}}}));
    // One audit entry for each deleted object, not one for the request.
    EXPECT_EQ(logged("deleted object " + kOther), 1u);
    EXPECT_EQ(logged("deleted object e0:d9:e3:10:00:03"), 1u);
    json const left = ap("get_all");
    ASSERT_EQ(left["data"].size(), 1u);
    EXPECT_EQ(left["data"][0]["mac"], kAp);
    // Exactly one entry, although the same source was named in refused copies before.
    EXPECT_EQ(logged("copied object " + kAp + " to e0:d9:e3:10:00:03"), 1u);
}

// kAp is connected but has seeded settings, so it is left out of the suggestions; the other two
// remain in table order.
TEST_F(ap_settings_e2e, suggested_macs_are_connected_aps_without_settings) {
    json aps = json::array();
    for (auto const& mac : {kAp, kOther, std::string("e0:d9:e3:10:00:03")}) aps.push_back({{"mac", mac}});
    control({{"cmd", "oi_scenario"}, {"replace", {{"aps", aps}}}});
    EXPECT_EQ(ap("get_macs"), (json{{"data", {kOther, "e0:d9:e3:10:00:03"}}}));
    // With no access point connected the answer is an empty list, not an error.
    control({{"cmd", "oi_scenario"}, {"replace", {{"aps", json::array()}}}});
    EXPECT_EQ(ap("get_macs"), (json{{"data", json::array()}}));
}

// The rows build on each other, so their order matters. "36,40," gives two values. "40,44," adds
// only 44, as 40 is already there. OBJ_DEFAULT in front empties the list first, leaving 149 and
// 153. "52,x," is refused as a whole, so 52 is not kept. The last three name a location and a
// profile that do not exist, and remove a location still in use.
TEST_F(ap_settings_e2e, device_value_lists_take_the_comma_form_and_references_must_exist) {
    std::string const limits = "CA|wlc|aps|" + kAp + "|radio-5g-override|limit-channels|#|";
    struct row {
        std::string command;
        bool accepted;
        json limits;  // the 5 GHz channel limits afterwards
    } const rows[] = {
        {limits + "OBJ_CREATE|36,40,", true, {36, 40}},
        {limits + "OBJ_CREATE|40,44,", true, {36, 40, 44}},
        {limits + "OBJ_DEFAULT|OBJ_CREATE|149,153,", true, {149, 153}},
        {limits + "OBJ_CREATE|52,x,", false, {149, 153}},
        {"CA|wlc|aps|" + kAp + "|#|ATTR_SET|location|attic", false, {149, 153}},
        {"CA|wlc|aps|" + kAp + "|#|ATTR_SET|ap-profile-override|indoor", false, {149, 153}},
        {"CA|wlc|locations|hall|#|OBJ_DEFAULT", false, {149, 153}},
    };
    for (auto const& r : rows) {
        {
            // The command is applied directly, not through ap(), so the test takes the socket
            // mutex itself. The block releases it before the following read goes through the
            // plug-in.
            std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
            json resp;
            EXPECT_EQ(apply_command(r.command, resp), r.accepted) << r.command << " " << resp.dump();
        }
        // Read back after refused commands too, since a refusal must leave both the limits and the
        // location as they were.
        json const one = ap("get_one", {{"mac", kAp}});
        EXPECT_EQ(one["data"]["override_5g"]["limit_channels"], r.limits) << r.command;
        EXPECT_EQ(one["data"]["location"], "hall") << r.command;
    }
}

TEST_F(ap_settings_e2e, failed_reads) {
    // Just one sub-list read is refused. The list itself and the other sub-lists still answer, yet
    // get_one must report the error and not return settings with a gap.
    control({{"cmd", "cfg_refuse"},
             {"pattern", "CA|wlc|aps|" + kAp + "|radio-6g-override|basic-rates|#|OBJ_GET_BY_FILTER|all"},
             {"text", "no such list"}});
    EXPECT_EQ(ap("get_one", {{"mac", kAp}}), error("invalid response from qiv ref mgr: no such list", 500));
    control({{"cmd", "cfg_refuse"}, {"clear", true}});
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        bool exists = false;
        json read_error;
        // The return value tells whether the read worked, and exists holds the answer. A caller
        // must look at the first before using the second.
        EXPECT_TRUE(is_ap_personal_settings_exists(kAp, exists, read_error));
        EXPECT_TRUE(exists);
    }

    control({{"cmd", "offline"}, {"target", 3}, {"value", true}});
    EXPECT_EQ(ap("get_all"), error("no reply from the configuration manager", 500));
    EXPECT_EQ(ap("get_one", {{"mac", kAp}}), error("no reply from the configuration manager", 500));
    // Held to the end of the test, so no call through ap() may be added below it.
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    // A read that fails is its error, not an absence.
    bool exists = false;
    json read_error;
    EXPECT_FALSE(is_ap_personal_settings_exists(kAp, exists, read_error));
    EXPECT_EQ(read_error, (json{{"message", "no reply from the configuration manager"}, {"status", 500}}));
}

}  // namespace
