// AP locations end to end: the plug-in against the simulated device, whose
// configuration manager holds the locations with their SSID entries,
// schedules and WIDS settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/devsim.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using testing_support::devsim_process;
using testing_support::temp_root;
using texts = std::vector<std::string>;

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

class ap_locations_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.ready()) << device.output();
        syslog_flags_set(93, 8, true);
        json r = device.control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", kSeed}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
        clear_log();
    }

    bool call(std::string const& method, json args, json& resp, std::string const& mode = "CA") {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", mode}, {"sid", 7}};
        args["breadcrumbs"] = "Locations";
        json req = {{"method", "configuration.wlc.ap_locations." + method}, {"args", args}};
        resp = json::object();
        return hubrpc2_rpc_query(&req, &resp);
    }
    json reply(std::string const& method, json args, std::string const& mode = "CA") {
        json resp;
        call(method, std::move(args), resp, mode);
        return resp;
    }
    std::string dump() { return device.control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"]; }
    json commands() { return device.control({{"cmd", "cfg_commands"}})["commands"]; }
    json counts() { return device.control({{"cmd", "cfg_counts"}})["counts"]; }
    void clear_log() { device.control({{"cmd", "cfg_log_clear"}}); }
    texts ids(json const& list) {
        texts out;
        for (auto const& l : list) out.push_back(l["id"]);
        return out;
    }
    texts actions() { return testing_support::accounting_actions(device); }
    texts audit_lines() { return testing_support::audit_command_lines(); }
    static json error(std::string const& message, int status = 400) {
        return json{{"error", {{"message", message}, {"status", status}}}};
    }

    temp_root root;
    devsim_process device;
};

TEST_F(ap_locations_e2e, seeded_locations_read_in_both_forms_and_counted) {
    json one = reply("get_one", {{"id", "l1"}});
    json const entries = {{{"ssid_profile", "s1"}, {"scheduler", "nights"}},
                          {{"ssid_profile", "s2"}, {"scheduler", ""}}};
    ASSERT_TRUE(one.contains("data")) << one.dump();
    EXPECT_EQ(one["data"].size(), 11u);
    EXPECT_EQ(one["data"]["description"], "lobby");
    EXPECT_EQ(one["data"]["timezone"], "+03");
    EXPECT_EQ(one["data"]["ssids"], entries);
    EXPECT_EQ(one["data"]["wids"]["wids_disable"], true);
    // The list and l1's entries; l2's are not read.
    EXPECT_EQ(counts(), (json{{"OBJ_GET_BY_FILTER", 2}})) << counts().dump();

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
    EXPECT_EQ(reply("relationships.get_by_id", json::object()), error("undefined field `args.id`"));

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
    EXPECT_EQ(commands(), (json{"CA|wlc|locations|#|OBJ_GET_BY_FILTER|all",
                                "@A|CA|wlc|locations|#|OBJ_CREATE|hall\n"
                                "wlc|locations|hall|#|ATTR_SET|skyloom-profile|default_skyloom"}));
    EXPECT_EQ(reply("get_one", {{"id", "hall"}})["data"]["skyloom_profile"], "default_skyloom");
    EXPECT_EQ(actions(), (texts{"created object hall from page Locations"}));
    EXPECT_EQ(audit_lines().size(), 1u);

    device.control(
        {{"cmd", "cfg_refuse"}, {"pattern", "*|skyloom-profile|default_skyloom"}, {"text", "no such skyloom profile"}});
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
    json bad_copy = reply("copy", {{"id", "l1"}, {"new_id", "with space"}});
    ASSERT_EQ(bad_copy["error"]["errors"].size(), 1u) << bad_copy.dump();
    EXPECT_EQ(bad_copy["error"]["errors"][0]["desc"]["type"], "TYPE_STRING_COMMUNITY");
    EXPECT_EQ(reply("create", {{"id", "hall"}}, "RU"), ru);
    EXPECT_EQ(reply("copy", {{"id", "l1"}, {"new_id", "l3"}}, "RU"), ru);
    EXPECT_EQ(commands(), json::array()) << "nothing reads or changes the device";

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
    // Each existence test is one read of the list, without the entries.
    EXPECT_EQ(counts(), (json{{"OBJ_GET_BY_FILTER", 5}})) << counts().dump();
    EXPECT_TRUE(actions().empty());
}

TEST_F(ap_locations_e2e, copy_answers_the_whole_list_in_the_form_asked_for) {
    json resp;
    ASSERT_TRUE(call("copy", {{"id", "l1"}, {"new_id", "l3"}}, resp)) << resp.dump();
    EXPECT_EQ(ids(resp["data"]), (texts{"l1", "l2", "l3"}));
    EXPECT_EQ(resp["data"][2]["ssids"], resp["data"][0]["ssids"]);
    EXPECT_EQ(resp["data"][2].size(), 11u);
    EXPECT_EQ(commands()[2], "CA|wlc|locations|#|OBJ_COPY|l1|l3");

    ASSERT_TRUE(call("copy", {{"id", "l1"}, {"new_id", "l4"}, {"only_relationships", true}}, resp)) << resp.dump();
    EXPECT_EQ(ids(resp["data"]), (texts{"l1", "l2", "l3", "l4"}));
    EXPECT_EQ(resp["data"][3].size(), 9u);
    EXPECT_EQ(actions(),
              (texts{"copied object l1 to l3 from page Locations", "copied object l1 to l4 from page Locations"}));
}

}  // namespace
