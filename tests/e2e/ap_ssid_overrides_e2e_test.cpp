// Per-AP SSID overrides end to end: the plug-in against the simulated
// device, whose configuration manager keeps the overrides under the per-AP
// settings and checks that a schedule named exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plugin_device.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// Must be defined before the two constants below, which are built from it in this order.
std::string const kOverrideAp = "e0:d9:e3:10:00:01";
// Path of the override list on the device, shared by the expected texts, the refusal patterns and
// the commands sent directly.
std::string const kOverrideList = "wlc|aps|" + kOverrideAp + "|ssid-profiles-override";

// The schedule is seeded because the device accepts an override only if the schedule it names
// exists. The access point starts without overrides.
texts const kOverrideSeed = {
    "schedulers|#|OBJ_CREATE|night",
    "wlc|aps|#|OBJ_CREATE|" + kOverrideAp,
};

// Fixture with two ways to the device: overrides() goes through the plug-in, device_accepts() past
// it.
class ssid_overrides_e2e : public testing_support::plugin_device {
protected:
    ssid_overrides_e2e() { breadcrumbs = "AP settings"; }
    void SetUp() override {
        plugin_device::SetUp();
        control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", kOverrideSeed}});
        // Empties the recorded texts, so that a test compares only what its own calls send.
        configuration_texts();
    }
    // Calls one override method, for the seeded access point unless the arguments name another
    // mac.
    json overrides(std::string const& method, json args = json::object()) {
        if (!args.contains("mac")) args["mac"] = kOverrideAp;
        return call("configuration.wlc.ap_personal_settings.ssid_override." + method, std::move(args));
    }
    // What the device's configuration manager makes of a change it is sent.
    bool device_accepts(std::string const& text) {
        // Goes straight to the configuration manager, so the answer shows its own rules without
        // the plug-in's checks in front. An accepted text does change the configuration.
        return control({{"cmd", "cfg_apply"}, {"text", text}})["ok"].get<bool>();
    }
    // The complete error reply. Comparing with it also proves that no data came along.
    static json error(std::string const& message, int status = 400) {
        return json{{"error", {{"message", message}, {"status", status}}}};
    }
};

// An override created with enable false and nothing else. The optional booleans are strings with
// three states, "true", "false" and "" for not set; unset numbers are 0.
json const kFresh = {{"id", "corp"},        {"enable", "false"},     {"scheduler", ""},     {"check_signal", ""},
                     {"w802_11r", ""},      {"w802_11kv", ""},       {"minimal_signal", 0}, {"check_signal_timeout", 0},
                     {"roaming_signal", 0}, {"bands", json::array()}};

TEST_F(ssid_overrides_e2e, created_changed_and_read_back) {
    // enable is sent as a boolean and comes back as the string "false".
    EXPECT_EQ(overrides("create", {{"id", "corp"}, {"enable", false}}), (json{{"data", kFresh}}));
    EXPECT_EQ(overrides("get_one", {{"id", "corp"}}), (json{{"data", kFresh}}));
    // Drops the texts of the two calls above, so the next comparison sees the second create alone.
    configuration_texts();
    EXPECT_EQ(overrides("create", {{"id", "corp"}}), error("WEB_SSID_ALREADY_CREATED_FOR_AP"));
    // The duplicate is found by reading the list; no create command is sent for it.
    EXPECT_EQ(configuration_texts(), texts{"CA|" + kOverrideList + "|#|OBJ_GET_BY_FILTER|all"});

    // Taken before the change, so that only the lines it adds are counted.
    size_t const before = logged("set attr");
    // Two signals are sent as strings and come back as numbers. The bands keep the order in which
    // they were sent, 6g before 2g.
    json const changed = overrides("set_one", {{"id", "corp"},
                                               {"enable", "true"},
                                               {"scheduler", "night"},
                                               {"check_signal", "true"},
                                               {"minimal_signal", "-75"},
                                               {"check_signal_timeout", 30},
                                               {"roaming_signal", "-80"},
                                               {"w802_11kv", "false"},
                                               {"bands", {"6g", "2g"}}});
    json expected = {
        {"id", "corp"},          {"enable", "true"},     {"scheduler", "night"},  {"check_signal", "true"},
        {"w802_11r", ""},        {"w802_11kv", "false"}, {"minimal_signal", -75}, {"check_signal_timeout", 30},
        {"roaming_signal", -80}, {"bands", {"6g", "2g"}}};
    EXPECT_EQ(changed, (json{{"data", expected}}));
    // One audit line per changed attribute.
    EXPECT_EQ(logged("set attr") - before, 8u);
    EXPECT_EQ(logged("set attr bands from [] to [\"6g\",\"2g\"]"), 1u);

    // Back to unset: the optional booleans and the bands.
    json const cleared = overrides("set_one", {{"id", "corp"}, {"enable", ""}, {"bands", json::array()}});
    // Only enable and bands were sent, so only they change here; the other values must survive the
    // partial change.
    expected["enable"] = "";
    expected["bands"] = json::array();
    EXPECT_EQ(cleared, (json{{"data", expected}}));

    // The device keeps its own rules: a schedule named exists (and stays),
    // at most three bands of the three names, signals in their ranges.
    std::string const at = "CA|" + kOverrideList + "|corp|#|";
    // The rows rely on the state reached above. corp names the schedule night, which is why night
    // cannot be reset, and its bands are empty, so 7g is refused for its name and not for being a
    // fourth band. The values -101 and 301 are refused, while -1 is accepted.
    struct row {
        std::string text;
        bool accepted;
    } const rows[] = {
        {"CA|schedulers|night|#|OBJ_DEFAULT", false},
        {"@A|CA|" + kOverrideList + "|#|OBJ_CREATE|corp|ATTR_SET|scheduler|day", false},
        {"CA|" + kOverrideList + "|corp|bands|#|OBJ_CREATE|7g", false},
        {at + "ATTR_SET|minimal-signal|-101", false},
        {at + "ATTR_SET|check-signal-timeout|301", false},
        {at + "ATTR_SET|w802-11r|maybe", false},
        {at + "ATTR_SET|roaming-signal|-1", true},
    };
    for (auto const& r : rows) EXPECT_EQ(device_accepts(r.text), r.accepted) << r.text;
    // Set past the plug-in by the last row, where -80 stood before: the plug-in reads the device
    // afresh.
    EXPECT_EQ(overrides("get_one", {{"id", "corp"}})["data"]["roaming_signal"], -1);
}

TEST_F(ssid_overrides_e2e, deletions_one_by_one) {
    for (char const* id : {"a", "b", "c"}) ASSERT_TRUE(overrides("create", {{"id", id}}).contains("data"));
    // Makes the device refuse the deletion of a alone, so that one request both fails and
    // succeeds.
    control({{"cmd", "cfg_refuse"}, {"pattern", "CA|" + kOverrideList + "|a|#|OBJ_DEFAULT"}, {"text", "in use"}});
    size_t const before = logged("deleted object");
    json const resp = overrides("delete_by_ids_list", {{"ids", {"a", "b"}}, {"qiv_profiles_name", "overrides"}});
    // A partial success carries data and error together. The name sent as qiv_profiles_name
    // becomes the key under which the deleted ids are listed.
    EXPECT_EQ(resp["data"], (json{{"overrides", {"b"}}})) << resp.dump();
    ASSERT_TRUE(resp.contains("error")) << resp.dump();
    EXPECT_EQ(resp["error"]["status"], 400);
    EXPECT_EQ(resp["error"]["errors"].size(), 1u);
    // One line although two ids were sent: the refused deletion is not logged as done.
    EXPECT_EQ(logged("deleted object") - before, 1u);
    EXPECT_EQ(logged("deleted object b"), 1u);
    // The error line and its debug line.
    EXPECT_EQ(logged("removing overrides \"a\" is failed"), 2u);
    control({{"cmd", "cfg_refuse"}, {"clear", true}});

    // An id that cannot stand in a command deletes nothing.
    configuration_texts();
    // The good id stands first on purpose. If the ids were checked one at a time while deleting, c
    // would be gone before the bad one was met.
    json const bad = overrides("delete_by_ids_list", {{"ids", {"c", "a\nb"}}, {"qiv_profiles_name", "overrides"}});
    ASSERT_TRUE(bad.contains("error")) << bad.dump();
    // The index counts from zero, so ids.1 is the second id.
    EXPECT_EQ(bad["error"]["errors"][0]["name"], "ids.1");
    EXPECT_EQ(configuration_texts(), texts{});
    json const left = overrides("get_all");
    // Two are left: a, whose deletion was refused, and c from the list that was turned down.
    ASSERT_EQ(left["data"].size(), 2u) << left.dump();
    EXPECT_EQ(left["data"][1]["id"], "c");
}

TEST_F(ssid_overrides_e2e, refusals_and_failed_reads) {
    ASSERT_TRUE(overrides("create", {{"id", "corp"}}).contains("data"));
    configuration_texts();
    // One set of arguments serves all five methods. The mac with a bar in it is reported first in
    // each case, and the empty list of texts after the loop shows that none of them reached the
    // device.
    for (char const* op : {"get_all", "get_one", "create", "set_one", "delete_by_ids_list"}) {
        json const resp =
            overrides(op, {{"mac", kOverrideAp + "|x"}, {"id", "corp"}, {"ids", {"corp"}}, {"qiv_profiles_name", "o"}});
        ASSERT_TRUE(resp.contains("error")) << op;
        EXPECT_EQ(resp["error"]["errors"][0]["name"], "mac") << op << resp.dump();
    }
    EXPECT_EQ(configuration_texts(), texts{});

    // Settings that do not exist hold no overrides.
    json const none = overrides("create", {{"mac", "e0:d9:e3:10:00:09"}, {"id", "corp"}});
    EXPECT_EQ(none["error"]["status"], 500) << none.dump();

    // Only the read of corp's bands is refused. get_all then fails as a whole instead of returning
    // the override without its bands.
    control({{"cmd", "cfg_refuse"},
             {"pattern", "CA|" + kOverrideList + "|corp|bands|#|OBJ_GET_BY_FILTER|all"},
             {"text", "no such list"}});
    EXPECT_EQ(overrides("get_all"), error("invalid response from qiv ref mgr: no such list"));
    // The same message as from get_all, but with status 500 instead of 400.
    EXPECT_EQ(overrides("get_one", {{"id", "corp"}}), error("invalid response from qiv ref mgr: no such list", 500));
    // Lifted before the next part, which expects a missing reply and not this refusal.
    control({{"cmd", "cfg_refuse"}, {"clear", true}});

    // Kept for the end of the test, since nothing here brings the target back. With no reply at
    // all both reads answer 500.
    control({{"cmd", "offline"}, {"target", 3}, {"value", true}});
    EXPECT_EQ(overrides("get_all"), error("no reply from the configuration manager", 500));
    EXPECT_EQ(overrides("get_one", {{"id", "corp"}}), error("no reply from the configuration manager", 500));
}

}  // namespace
