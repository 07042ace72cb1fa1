// Changes of one access point's personal settings end to end: the plug-in's
// transaction taken by the simulated configuration manager (attributes,
// radio overrides with their value lists, WIDS overrides and the shared key),
// the device's own refusals, and the audit lines of a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plugin_device.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// Used in the seeded paths and as the default mac of set_one(). It has to stand above kSeed, which
// is built from it when the program starts.
std::string const kAp = "e0:d9:e3:10:00:01";

// Old values for the change to replace. The audit lines expected below quote them: channel 11 and
// 149, eirp 20, the profile wp, the hostname and the location hall. The second location, attic,
// exists because the device refuses one it does not know.
texts const kSeed = {
    "wlc|locations|#|OBJ_CREATE|hall",
    "wlc|locations|#|OBJ_CREATE|attic",
    "wlc|aps|#|OBJ_CREATE|" + kAp,
    "wlc|aps|" + kAp + "|#|ATTR_SET|location|hall",
    "wlc|aps|" + kAp + "|#|ATTR_SET|hostname|ap-hall-1",
    "wlc|aps|" + kAp + "|radio-2g-override|#|ATTR_SET|enable|false",
    "wlc|aps|" + kAp + "|radio-2g-override|#|ATTR_SET|tx-power|5",
    "wlc|aps|" + kAp + "|radio-2g-override|limit-channels|#|OBJ_CREATE|11",
    "wlc|aps|" + kAp + "|radio-5g-override|#|ATTR_SET|eirp|20",
    "wlc|aps|" + kAp + "|radio-5g-override|limit-channels|#|OBJ_CREATE|149",
    "wlc|aps|" + kAp + "|radio-5g-override|supported-rates|#|OBJ_CREATE|60",
    "wlc|aps|" + kAp + "|wids-override|#|ATTR_SET|wids-profile|wp",
};

class ap_settings_changes_e2e : public testing_support::plugin_device {
protected:
    // The page name becomes part of every audit line expected below, "from page AP settings".
    ap_settings_changes_e2e() { breadcrumbs = "AP settings"; }
    void SetUp() override {
        plugin_device::SetUp();
        control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", kSeed}});
        // Reading the texts also empties the list, so the result is dropped here to keep the
        // set-up out of later counts.
        configuration_texts();
    }
    json set_one(json args) {
        // Filled in only if absent, so a test can still address another access point.
        if (!args.contains("mac")) args["mac"] = kAp;
        return call("configuration.wlc.ap_personal_settings.set_one", std::move(args));
    }
    json get_one() { return call("configuration.wlc.ap_personal_settings.get_one", {{"mac", kAp}}); }
};

TEST_F(ap_settings_changes_e2e, a_change_is_taken_read_back_and_audited) {
    // Numbers and booleans are sent both as strings and as native values, and both must be
    // understood. For 2.4 GHz is_radio_enable is "false", which drops that override as a whole:
    // the tx_power of "9" sent with it is not stored.
    json const resp = set_one({{"hostname", "ap-attic-1"},
                               {"location", "attic"},
                               {"skyloom_disable", true},
                               {"override_2g", {{"is_radio_enable", "false"}, {"tx_power", "9"}}},
                               {"override_5g",
                                {{"is_radio_enable", true},
                                 {"work_mode", "anacax"},
                                 {"bandwidth", "80"},
                                 {"country_code", "US"},
                                 {"enable", true},
                                 {"channel", 36},
                                 {"limit_channels", {36, 40}},
                                 {"basic_rates", {60, 240}},
                                 {"supported_rates", json::array()},
                                 {"tx_power", 10}}},
                               {"wids",
                                {{"wids_disable", "true"},
                                 {"wids_profile", ""},
                                 {"shared_key", "secret-key-1"},
                                 {"shared_key_input_mode", "ascii-text none"}}}});
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    json const& d = resp["data"];
    EXPECT_EQ(d["hostname"], "ap-attic-1");
    EXPECT_EQ(d["location"], "attic");
    EXPECT_EQ(d["skyloom_disable"], true);
    // The 2.4 GHz override is back to its defaults, channel limits included.
    EXPECT_EQ(d["override_2g"]["enable"], "");
    EXPECT_EQ(d["override_2g"]["limit_channels"], json::array());
    // The seed had 5 and the request 9, yet -1, the value for not set, is expected.
    EXPECT_EQ(d["override_2g"]["tx_power"], -1);
    json const& o5 = d["override_5g"];
    EXPECT_EQ(o5["work_mode"], "anacax");
    EXPECT_EQ(o5["bandwidth"], "80");
    EXPECT_EQ(o5["country_code"], "US");
    EXPECT_EQ(o5["enable"], "true");
    EXPECT_EQ(o5["channel"], 36);
    // The request holds no channel_mode; "static" is shown once a channel, here 36, is given.
    EXPECT_EQ(o5["channel_mode"], "static");
    EXPECT_EQ(o5["limit_channels"], (json{36, 40}));
    EXPECT_EQ(o5["basic_rates"], (json{60, 240}));
    // The empty list removes the rate 60 that was seeded.
    EXPECT_EQ(o5["supported_rates"], json::array());
    EXPECT_EQ(o5["tx_power"], 10);
    // Seeded as 20 and absent from the request, but reset all the same. One of the audit lines
    // below records it.
    EXPECT_EQ(o5["eirp"], -1);
    EXPECT_EQ(d["wids"]["wids_disable"], true);
    EXPECT_EQ(d["wids"]["wids_profile"], "");
    std::string const key = d["wids"]["shared_key"];
    EXPECT_FALSE(key.empty());
    EXPECT_EQ(key.find("secret-key-1"), std::string::npos);
    // The reply to the change must equal a separate read, so it shows the device's state and does
    // not merely echo the request.
    EXPECT_EQ(get_one(), resp);

    std::string const who = "user admin with IP 10.0.0.5 from page AP settings set attr ";
    // Strings are quoted, numbers and booleans are not, and a cleared string is written as NONE.
    // The two limit_channels lines belong to the two radios: [11] to [] for 2.4 GHz, [149] to
    // [36,40] for 5 GHz. The key appears only as asterisks.
    for (std::string const line :
         {"hostname from \"ap-hall-1\" to \"ap-attic-1\"", "location from \"hall\" to \"attic\"",
          "skyloom_disable from false to true", "enable from \"false\" to \"NONE\"", "limit_channels from [11] to []",
          "limit_channels from [149] to [36,40]", "channel from 0 to 36", "eirp from 20 to -1",
          "wids_profile from \"wp\" to \"NONE\"", "shared_key ascii-text encrypted from NONE to ********"})
        EXPECT_EQ(logged(who + line), 1u) << line;
    EXPECT_EQ(logged("secret-key-1"), 0u);
    // The stored form of the key must stay out of the log just like the clear one.
    EXPECT_EQ(logged(key), 0u);
}

TEST_F(ap_settings_changes_e2e, refusals_change_nothing) {
    json const before = get_one();
    // Without this check two equal error replies, before and after, would pass for unchanged
    // settings.
    ASSERT_TRUE(before.contains("data")) << before.dump();

    // The device decides whether a location exists: the whole transaction is refused.
    json resp = set_one({{"hostname", "other"}, {"location", "cellar"}});
    ASSERT_TRUE(resp.contains("error")) << resp.dump();
    // A refusal by the device is answered with 500, those of the plug-in below with 400. The valid
    // hostname in the same request must not be stored either.
    EXPECT_EQ(resp["error"]["status"], 500);
    EXPECT_NE(resp["error"]["message"].get<std::string>().find("location cellar does not exist"), std::string::npos)
        << resp.dump();

    EXPECT_EQ(
        call_as(in_mode("RU"), "configuration.wlc.ap_personal_settings.set_one", {{"mac", kAp}, {"hostname", "other"}}),
        (json{{"error", {{"message", "Edit Mode not enabled"}, {"status", 400}}}}));
    EXPECT_EQ(set_one({{"mac", "e0:d9:e3:10:00:09"}, {"hostname", "other"}}),
              (json{{"error", {{"message", "ap settings not found"}, {"status", 400}}}}));
    // The bar separates the parts of a device command, so a value that holds one is refused under
    // the name of its field.
    resp = set_one({{"board_type", "wap|tri"}});
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "board_type") << resp.dump();

    EXPECT_EQ(get_one(), before);
    EXPECT_EQ(logged("set attr hostname"), 0u);
    // Only the refused transaction reached the device beside the reads.
    size_t changes = 0;
    // rfind() with position 0 tests the start of the text only, and the comparison adds 0 or 1.
    // The transaction refused for its location begins with "@A|"; plain reads do not. A second
    // match would mean that one of the other refusals had reached the device.
    for (auto const& t : configuration_texts()) changes += t.rfind("@A|", 0) == 0;
    EXPECT_EQ(changes, 1u);
}

}  // namespace
