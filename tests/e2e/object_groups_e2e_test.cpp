// Object groups end to end: the plug-in against the simulated device's
// "object-group" lists, and one read through the web-server harness.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "configuration/object-groups/object-groups.h"
#include "core/hub-rpc2.h"
#include "core/json-reflection.h"
#include "core/sock-wrapper.h"
#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/webd_device.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

// Fixture for the plug-in tests: a test seeds the simulated device, sends requests through call(),
// then compares the JSON reply, the commands the device recorded and the accounting entries.
class object_groups_e2e : public testing_support::plugin_device {
protected:
    // The page name set here reappears in the audit text, as in "deleted object g1 from page
    // Objects".
    object_groups_e2e() {
        as = testing_support::kAlice;
        breadcrumbs = "Objects";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }

    // Prefixes the short operation name, runs the request in the given edit mode and leaves the
    // whole reply in resp, so a failed call can still be examined. The return value is
    // last_result, which has to be read after call_as.
    bool call(std::string const& operation, json args, json& resp, std::string const& mode = "CA") {
        resp = call_as(in_mode(mode), "configuration.object_groups." + operation, std::move(args));
        return last_result;
    }
    // The check does not stop the test: if the call fails, the reply is printed and the caller's
    // comparison goes on with whatever "data" holds.
    json get_all(std::string const& type) {
        json resp;
        EXPECT_TRUE(call("get_all", {{"group_type", type}}, resp)) << resp.dump();
        return resp["data"];
    }
    json cfg_commands() { return device.control({{"cmd", "cfg_commands"}})["commands"]; }
    texts actions() { return testing_support::accounting_actions(device); }
};

TEST_F(object_groups_e2e, groups_are_read_created_and_found_by_their_exact_id) {
    seed({"object-group|networks|#|OBJ_CREATE|Office", "object-group|networks|Office|#|ATTR_SET|description|6c616e",
          "object-group|networks|Office|ipranges|#|OBJ_CREATE|u1 10.0.0.1-10.0.0.9",
          "object-group|networks|Office|prefixes|#|OBJ_CREATE|0 192.168.1.0/24",
          "object-group|ap-board-types|#|OBJ_CREATE|lab",
          "object-group|ap-board-types|lab|#|ATTR_SET_BF|ap-board-types|wap-tri"});
    // A type without groups reads as an empty array, not as null or an error. This is also the
    // first read of the test, which is why its command is expected at index 0 further down.
    EXPECT_EQ(get_all("macs"), json::array());
    // The unit comes back as a number, but the prefix length stays a string.
    json office = json::parse(R"({"id": "Office", "description": "lan",
        "ipranges": [{"unit": 1, "range_start": "10.0.0.1", "range_end": "10.0.0.9"}],
        "prefixes": [{"unit": 0, "ip_addr": "192.168.1.0", "prefix": "24"}]})");
    EXPECT_EQ(get_all("networks"), json::array({office}));
    // A group without a description still has the key, with an empty string, and the bit-field
    // attribute is returned as an array of names.
    EXPECT_EQ(get_all("ap-board-types"),
              json::parse(R"([{"id": "lab", "description": "", "ap_board_types": ["wap-tri"]}])"));
    EXPECT_EQ(cfg_commands()[0], "@JSON|CA|object-group|macs|#|OBJ_GET|all");

    json resp;
    EXPECT_TRUE(call("get_one", {{"group_type", "networks"}, {"id", "Office"}}, resp));
    EXPECT_EQ(resp["data"], office);
    // Differs from the seeded id only in the case of its first letter, so a case-insensitive
    // lookup would fail here.
    EXPECT_FALSE(call("get_one", {{"group_type", "networks"}, {"id", "office"}}, resp));
    EXPECT_EQ(resp["error"], (json{{"status", 400}, {"message", "object group not found"}}));
    {
        // The existence test of the changes asks get_one with a request of its own.
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        // These calls bypass call(), so the test holds the socket wrapper's mutex itself; the
        // enclosing block releases it before the next request.
        EXPECT_TRUE(is_profile_exists("Office", "networks", "CA", rpc_object_groups_get_one_by_type));
        // Ids are looked up per type: "Office" exists among the networks but not yet among the
        // macs.
        EXPECT_FALSE(is_profile_exists("Office", "macs", "CA", rpc_object_groups_get_one_by_type));
    }

    struct row {
        char const* name;
        char const* type;
        char const* id;
        std::string mode;
        json error;  // null: created
    } const rows[] = {
        {"a new group", "macs", "m1", "CA", nullptr},
        {"an id used by a group of another type", "macs", "Office", "CA", nullptr},
        {"an existing id", "networks", "Office", "CA", {{"status", 400}, {"message", "object group already created"}}},
        {"the running configuration", "macs", "m2", "RU", {{"status", 400}, {"message", "Edit Mode not enabled"}}},
    };
    // The rows share one device, so order counts: the groups created by the first two rows are
    // still there for the id list at the end.
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        bool created = call("create", {{"group_type", r.type}, {"id", r.id}}, resp, r.mode);
        EXPECT_EQ(created, r.error.is_null());
        if (created) {
            EXPECT_EQ(resp, (json{{"data", {{"status", 200}, {"message", "ok"}}}}));
            // The create must be the last command sent, for example
            // "CA|object-group|macs|#|OBJ_CREATE|m1".
            EXPECT_EQ(cfg_commands().back(), std::string("CA|object-group|") + r.type + "|#|OBJ_CREATE|" + r.id);
        } else {
            EXPECT_EQ(resp["error"], r.error);
        }
    }
    EXPECT_FALSE(call("create", {{"group_type", "macs"}, {"id", "any"}}, resp));
    // Stops the test if the reply is not the expected refusal, before the nested error list is
    // indexed.
    ASSERT_EQ(resp["error"]["status"], 400) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][0]["desc"]["type"], "TYPE_RESTRICTED_NAME_NO_ANY");
    json ids = json::array();
    for (auto const& g : get_all("macs")) ids.push_back(g["id"]);
    // "Office" precedes "m1" although it was created second, so the list is not in creation order.
    // The refused "m2" and "any" must have left nothing behind.
    EXPECT_EQ(ids, (json{"Office", "m1"}));
}

// The reads and the create of every type are the engine's: an edit mode
// that names no datastore is refused before anything is sent, and a failed
// read answers with its own error.
TEST_F(object_groups_e2e, reads_and_creates_follow_the_engines_rules) {
    for (std::string const mode : {"", "C|A"}) {
        for (char const* operation : {"get_all", "get_one", "create"}) {
            SCOPED_TRACE(std::string(operation) + " in mode '" + mode + "'");
            // The result is dropped on purpose: this read clears what was recorded earlier, so the
            // check after the call concerns that call alone.
            cfg_commands();
            json resp;
            EXPECT_FALSE(call(operation, {{"group_type", "macs"}, {"id", "m1"}}, resp, mode));
            EXPECT_EQ(resp["error"]["errors"][0]["name"], "user.edit_mode") << resp.dump();
            EXPECT_EQ(cfg_commands(), json::array());
        }
    }
    // The refusal is armed for the next command, which is the read that get_all sends; its text
    // must end up inside the error message.
    device.control({{"cmd", "cfg_refuse"}, {"nth", 1}, {"text", "busy"}});
    json resp;
    EXPECT_FALSE(call("get_all", {{"group_type", "services"}}, resp));
    EXPECT_EQ(resp["error"], (json{{"status", 500}, {"message", "invalid response from qiv ref mgr: busy"}}));
}

TEST_F(object_groups_e2e, limits_of_each_type) {
    struct row {
        char const* type;
        char const* limits;
    } const rows[] = {
        {"content-filters", R"({"max_count": 64, "vendors_max_count": 64, "categories_max_count": 500})"},
        {"ap-board-types", R"({"max_count": 64, "board_types_max_count": 30})"},
        {"networks", R"({"max_count": 500, "ipranges_max_count": 1024, "prefixes_max_count": 1024})"},
        {"urls", R"({"max_count": 31, "urls_max_count": 128, "regexps_max_count": 128})"},
        {"domain-names", R"({"max_count": 32, "domains_max_count": 32})"},
        {"unknown", "{}"},
    };
    // An unknown type is no error: the call succeeds with an empty object. Whole replies are
    // compared, so an extra limit would fail as well.
    for (auto const& r : rows) {
        json resp;
        EXPECT_TRUE(call("max_count", {{"group_type", r.type}}, resp)) << r.type;
        EXPECT_EQ(resp, (json{{"data", json::parse(r.limits)}})) << r.type;
    }
    // The device holds the same limits: the 33rd domain-name group is refused.
    texts lines;
    // Ids d0 to d31 fill the list to exactly 32. The next id, d32, is unused, so its refusal can
    // only come from the count.
    for (int i = 0; i < 32; ++i) lines.push_back("object-group|domain-names|#|OBJ_CREATE|d" + std::to_string(i));
    seed(lines);
    json resp;
    EXPECT_FALSE(call("create", {{"group_type", "domain-names"}, {"id", "d32"}}, resp));
    EXPECT_EQ(
        resp["error"],
        (json{{"status", 500}, {"message", "maximum number of elements (32) reached in 'object-group|domain-names'"}}));
}

TEST_F(object_groups_e2e, deletions_partial_audited_and_cascading) {
    // Vendors and categories live in lists of their own, keyed "group vendor" and "group vendor
    // category". Parents are seeded first because the device refuses a vendor without its group
    // and a category without its vendor.
    seed({"object-group|macs|#|OBJ_CREATE|g1", "object-group|macs|#|OBJ_CREATE|g2",
          "object-group|content-filters|#|OBJ_CREATE|cf1", "object-group|content-filters|#|OBJ_CREATE|cf2",
          "object-group|cf-vendors|#|OBJ_CREATE|cf1 acme", "object-group|cf-vendors|#|OBJ_CREATE|cf1 other",
          "object-group|cf-vendors|#|OBJ_CREATE|cf2 acme", "object-group|cf-categories|#|OBJ_CREATE|cf1 acme news",
          "object-group|cf-categories|#|OBJ_CREATE|cf1 other games",
          "object-group|cf-categories|#|OBJ_CREATE|cf2 acme news"});
    // The second group is refused: the first stays deleted and is audited.
    device.control({{"cmd", "cfg_refuse"}, {"pattern", "CA|object-group|macs|g2|#|OBJ_DEFAULT"}, {"text", "in use"}});
    json resp;
    EXPECT_FALSE(call("delete_by_ids_list", {{"group_type", "macs"}, {"ids", {"g1", "g2"}}}, resp));
    // A partial failure carries both keys: "data" names what was deleted, "error" collects the
    // refusal texts.
    EXPECT_EQ(resp, (json{{"data", {{"macs", {"g1"}}}}, {"error", {{"status", 400}, {"errors", {"in use"}}}}}));
    EXPECT_EQ(actions(), texts{"deleted object g1 from page Objects"});
    // Lifts the armed refusal so that it cannot affect the deletions that follow.
    device.control({{"cmd", "cfg_refuse"}, {"clear", true}});

    // args.macs is the list whatever the type.
    EXPECT_TRUE(
        call("delete_by_ids_list", {{"group_type", "content-filters"}, {"macs", {"cf1"}}, {"ids", {"cf2"}}}, resp));
    // The result is keyed by the group type even though the ids came in under "macs", and there is
    // no "error" key when everything was deleted.
    EXPECT_EQ(resp, (json{{"data", {{"content-filters", {"cf1"}}}}}));
    EXPECT_EQ(cfg_commands().back(), "CA|object-group|content-filters|cf1|#|OBJ_DEFAULT");
    // cf2 shares vendor "acme" and category "news" with the deleted cf1 and must keep both.
    EXPECT_EQ(get_all("content-filters"),
              json::parse(R"([{"id": "cf2", "description": "", "vendors": [{"acme": ["news"]}]}])"));
    // A removed vendor takes its categories with it: created again, it has none.
    for (char const* text :
         {"CA|object-group|cf-vendors|cf2 acme|#|OBJ_DEFAULT", "CA|object-group|cf-vendors|#|OBJ_CREATE|cf2 acme"})
        EXPECT_EQ(device.control({{"cmd", "cfg_apply"}, {"text", text}})["ok"], true) << text;
    EXPECT_EQ(get_all("content-filters"),
              json::parse(R"([{"id": "cf2", "description": "", "vendors": [{"acme": []}]}])"));
    // Clearing the whole list clears every group's vendors.
    EXPECT_EQ(device.control({{"cmd", "cfg_apply"}, {"text", "CA|object-group|content-filters|#|OBJ_DEFAULT"}})["ok"],
              true);
    EXPECT_EQ(
        device.control({{"cmd", "cfg_apply"}, {"text", "@JSON|CA|object-group|cf-vendors|#|OBJ_GET|all"}})["payload"],
        "{}");

    // Both requests would be valid in an edit mode: g3 is unused and g2 survived its refused
    // deletion. The running configuration is thus the sole reason for the refusal.
    for (auto const& [name, args] :
         std::vector<std::pair<char const*, json>>{{"create", {{"group_type", "macs"}, {"id", "g3"}}},
                                                   {"delete_by_ids_list", {{"group_type", "macs"}, {"ids", {"g2"}}}}}) {
        EXPECT_FALSE(call(name, args, resp, "RU")) << name;
        EXPECT_EQ(resp["error"], (json{{"status", 400}, {"message", "Edit Mode not enabled"}})) << name;
    }
}

TEST_F(object_groups_e2e, device_refuses_members_beyond_their_limits) {
    texts lines = {"object-group|macs|#|OBJ_CREATE|m", "object-group|content-filters|#|OBJ_CREATE|cf"};
    for (int i = 0; i < 64; ++i) {
        char mac[32];
        // i runs from 0 to 63, giving last bytes 00 to 3f. The address ending in 01:00, tried
        // below, is therefore a new one and the 65th.
        std::snprintf(mac, sizeof mac, "00:00:00:00:00:%02x", i);
        lines.push_back(std::string("object-group|macs|m|addresses|#|OBJ_CREATE|") + mac);
        lines.push_back("object-group|cf-vendors|#|OBJ_CREATE|cf v" + std::to_string(i));
    }
    seed(lines);
    // Commands are written without the "CA|" prefix, which the loop adds. An empty refusal means
    // the device must accept the command, as with the last row, which creates a group and sets its
    // description in one line.
    struct row {
        char const* command;
        char const* refusal;
    } const rows[] = {
        {"object-group|macs|m|addresses|#|OBJ_CREATE|00:00:00:00:01:00",
         "maximum number of elements (64) reached in 'object-group|macs|m|addresses'"},
        {"object-group|cf-vendors|#|OBJ_CREATE|cf v64", "maximum number of vendors (64) reached in object group 'cf'"},
        {"object-group|cf-vendors|#|OBJ_CREATE|nope v",
         "object group 'nope' not found in 'object-group|content-filters'"},
        {"object-group|cf-categories|#|OBJ_CREATE|cf v99 news",
         "vendor 'cf v99' not found in 'object-group|cf-vendors'"},
        {"object-group|ap-board-types|#|OBJ_CREATE|b|ATTR_SET|description|00", ""},
    };
    for (auto const& r : rows) {
        json out = device.control({{"cmd", "cfg_apply"}, {"text", std::string("CA|") + r.command}});
        // A reply without "ok" counts as accepted, hence the default of true.
        EXPECT_EQ(out.value("ok", true), *r.refusal == '\0') << r.command;
        if (*r.refusal != '\0') {
            EXPECT_EQ(out.value("payload", std::string()), r.refusal);
        }
    }
}

class object_groups_webd : public testing_support::webd_device {};

TEST_F(object_groups_webd, get_all_after_a_login) {
    // A fatal failure inside a helper only leaves that helper; the wrapper makes it end the test
    // here too.
    ASSERT_NO_FATAL_FAILURE(
        seed({"object-group|services|#|OBJ_CREATE|web", "object-group|services|web|portranges|#|OBJ_CREATE|80"}));
    ASSERT_NO_FATAL_FAILURE(log_in());
    auto r = web->post(json{{"method", "configuration.object_groups.get_all"}, {"args", {{"group_type", "services"}}}});
    // Must be fatal: parsing a body that is not JSON would throw and hide the status.
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(json::parse(r.body)["data"], json::parse(R"([{"id": "web", "description": "", "portranges": ["80"]}])"));
}

}  // namespace
