// The virtual server's per-SSID overrides end to end (the plug-in against the
// simulated configuration manager): the SSIDs still offered for an override,
// create, change and delete with the device's refusals, and where upstream
// pools and servers are used; one request through the web-server harness.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// Calls the override methods through on_vs1(), which fills in the server, and compares the replies
// with the simulator's command log. Except for the upstream-server test, the fixture's tests begin
// with seed(), which leaves three SSID profiles, the server vs1 and an empty log. Device errors
// are either the simulator's own or planted with refuse(), and a planted one stays until
// clear_refusals(). The log is also used to count reads, so that a list fetched more than once is
// noticed. The last test repeats one request over the web server after login and edit mode.
std::string const kOverride = "configuration.aaa.radius_server.virtual_server.ssid_profile.";
std::string const kOverrides = "CA|radius|virtual-servers|vs1|ssid-profiles";

// Gives the form in which the configuration holds an SSID, two lowercase digits for each byte:
// "Net A" becomes 4e65742041.
std::string hex(std::string const& text) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    // The byte must be unsigned: where char is signed, a value above 7f would be negative and
    // index before the table.
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class radius_vserver_overrides_e2e : public testing_support::plugin_device {
protected:
    // The page name ends up in the audit text: the delete test expects "deleted object A from page
    // RADIUS server".
    radius_vserver_overrides_e2e() { breadcrumbs = "RADIUS server"; }

    // Unlike on_vs1(), which returns the whole reply, this expects success and returns only the
    // "data" member.
    json data(std::string const& method, json args = json::object()) {
        json resp = call(method, std::move(args));
        EXPECT_TRUE(last_result) << method << ": " << resp.dump();
        return resp["data"];
    }
    // Sets vserver_id itself, replacing one already in args. Success is not checked, so the same
    // helper serves the calls that must be refused.
    json on_vs1(std::string const& method, json args = json::object()) {
        args["vserver_id"] = "vs1";
        return call(kOverride + method, std::move(args));
    }
    void apply(std::string const& text) {
        json const r = control({{"cmd", "cfg_apply"}, {"text", text}});
        EXPECT_EQ(r["ok"], true) << text << ": " << r.dump();
    }
    // From here on a command that fits the pattern is answered with the text as its error. Tests
    // that go on to calls which must succeed have to call clear_refusals() first.
    void refuse(std::string const& pattern, std::string const& text) {
        control({{"cmd", "cfg_refuse"}, {"pattern", pattern}, {"text", text}});
    }
    void clear_refusals() { control({{"cmd", "cfg_refuse"}, {"clear", true}}); }
    void clear_log() { control({{"cmd", "cfg_log_clear"}}); }
    // Leaves out the reads, so an empty result means that no change went out, not that nothing was
    // sent.
    texts changes() {
        texts out;
        json const commands = control({{"cmd", "cfg_commands"}})["commands"];
        for (auto const& c : commands)
            if (c.get<std::string>().find("|OBJ_GET") == std::string::npos) out.push_back(c);
        return out;
    }
    // Counts over the whole log, reads included. A text that contains the part twice still counts
    // once.
    size_t sent(std::string const& part) {
        size_t n = 0;
        json const commands = control({{"cmd", "cfg_commands"}})["commands"];
        for (auto const& c : commands)
            if (c.get<std::string>().find(part) != std::string::npos) ++n;
        return n;
    }

    // WLAN SSID profiles A, B and C broadcasting "Net A" ... and virtual server vs1.
    void seed() {
        for (std::string const& id : texts{"A", "B", "C"}) {
            apply("CA|wlc|ssids|#|OBJ_CREATE|" + id);
            apply("CA|wlc|ssids|" + id + "|#|ATTR_SET|ssid|" + hex("Net " + id));
        }
        // The server is created through the plug-in, whose commands are logged, hence the clearing
        // that follows.
        data("configuration.aaa.radius_server.virtual_server.create", {{"id", "vs1"}});
        clear_log();
    }
};

TEST_F(radius_vserver_overrides_e2e, offered_ssids_are_those_without_an_override) {
    seed();
    // Kept whole because the later check, once B has an override, expects its first and third
    // elements.
    json const all = {
        {{"id", "A"}, {"ssid", "Net A"}}, {{"id", "B"}, {"ssid", "Net B"}}, {{"id", "C"}, {"ssid", "Net C"}}};
    EXPECT_EQ(on_vs1("get_not_overrided"), (json{{"data", all}}));

    json const created = on_vs1("create", {{"id", "B"}});
    // A create is a plain command without the "@A|" prefix that set_one uses.
    EXPECT_EQ(changes(), texts{kOverrides + "|#|OBJ_CREATE|B"}) << "one command on the user's datastore";
    EXPECT_EQ(created, (json{{"data",
                              {{"id", "B"},
                               {"ssid", "Net B"},
                               {"mode", "local"},
                               {"proxy_pool", ""},
                               {"server_type", ""},
                               {"nas_object_group", ""},
                               {"nas_ip_address", ""},
                               {"displayed_nas_ip_address", ""}}}}));
    // B has left the offer; A and C stay in their order.
    EXPECT_EQ(on_vs1("get_not_overrided"), (json{{"data", {all[0], all[2]}}}));

    // A list that cannot be read gives its read's error, never a wrong offer.
    struct refused_read {
        std::string query;
        std::string list_method;
    };
    // The offer is the SSID profiles less those with an override, so it needs both lists. Each
    // round makes one of the two reads fail.
    for (auto const& c : std::vector<refused_read>{
             {kOverrides + "|#|OBJ_GET_BY_FILTER|all", kOverride + "get_all"},
             {"CA|wlc|ssids|#|OBJ_GET_BY_FILTER|all", "configuration.wlc.ssid_profiles.get_all"},
         }) {
        SCOPED_TRACE(c.query);
        refuse(c.query, "list busy");
        json const refused = on_vs1("get_not_overrided");
        ASSERT_TRUE(refused.contains("error")) << refused.dump();
        EXPECT_NE(refused["error"].value("message", "").find("list busy"), std::string::npos) << refused.dump();
        // The error must be the very reply of the method that reads the list by itself. The
        // planted refusal therefore has to stand until both calls are done.
        EXPECT_EQ(refused, call(c.list_method, {{"vserver_id", "vs1"}}));
        // Left in place, the first refusal would still be active in the second round and hide the
        // one being tested.
        clear_refusals();
    }
    // Although it only reads, this method needs edit mode, unlike the virtual server's get_all.
    EXPECT_EQ(call_as(in_mode("RU"), kOverride + "get_not_overrided", {{"vserver_id", "vs1"}}),
              (json{{"error", {{"message", "Edit Mode not enabled"}, {"status", 400}}}}));
}

TEST_F(radius_vserver_overrides_e2e, created_once_and_only_for_ssid_profiles) {
    seed();
    // No SSID profile Z exists, and that is the device's to say, so the status is 500. The
    // duplicate of A below gets 400, and no change is sent for it.
    EXPECT_EQ(on_vs1("create", {{"id", "Z"}}),
              (json{{"error", {{"message", "ssid profile Z does not exist"}, {"status", 500}}}}));
    on_vs1("create", {{"id", "A"}});
    clear_log();
    EXPECT_EQ(on_vs1("create", {{"id", "A"}}),
              (json{{"error", {{"message", "ssid profile already created"}, {"status", 400}}}}));
    EXPECT_TRUE(changes().empty());
    // C does exist as a WLAN SSID profile. What is not found is its override.
    EXPECT_EQ(on_vs1("get_one", {{"id", "C"}}),
              (json{{"error", {{"message", "ssid profile not found"}, {"status", 400}}}}));
    EXPECT_EQ(on_vs1("set_one", {{"id", "C"}, {"mode", "proxy"}}),
              (json{{"error", {{"message", "ssid profile not found"}, {"status", 400}}}}));
    EXPECT_EQ(call_as(in_mode("RU"), kOverride + "create", {{"id", "B"}, {"vserver_id", "vs1"}})["error"]["message"],
              "Edit Mode not enabled");
    EXPECT_EQ(call(kOverride + "max_count", json::object()), (json{{"data", {{"max_count", 100}}}}));
    EXPECT_EQ(on_vs1("get_all")["data"].size(), 1u);
    // The log was last cleared before the second create of A, so this covers the refused calls
    // after it as well.
    EXPECT_TRUE(changes().empty());
}

TEST_F(radius_vserver_overrides_e2e, separators_in_the_server_are_refused_before_anything_is_sent) {
    seed();
    // The result is dropped on purpose: the call takes up what seed() left, so that the calls
    // below can expect an empty list.
    configuration_texts();
    for (char const* op : {"get_all", "get_one", "create", "set_one", "delete_by_ids_list", "get_not_overrided"}) {
        // In a command text "|" separates the parts of a path, "#" ends it and a newline starts
        // the next command, so each of these names would alter the command. The empty name would
        // leave a gap in the path.
        for (std::string const server : {"vs1|x", "vs1#x", "vs1\nx", ""}) {
            // dump() escapes the newline in the third name, which keeps the trace on one line.
            SCOPED_TRACE(std::string(op) + " " + json(server).dump());
            // One set of arguments serves all six methods. Its other values are well formed, so
            // the server name is the only thing to object to.
            json const resp = call(kOverride + op, {{"vserver_id", server},
                                                    {"id", "A"},
                                                    {"ids", {"A"}},
                                                    {"qiv_profiles_name", "ssid-profiles"},
                                                    {"mode", "local"}});
            ASSERT_TRUE(resp.contains("error")) << resp.dump();
            EXPECT_EQ(resp["error"]["status"], 400);
            // Guards the index below, since element 0 of an empty list must not be read.
            ASSERT_FALSE(resp["error"]["errors"].empty()) << resp.dump();
            EXPECT_EQ(resp["error"]["errors"][0]["name"], "vserver_id");
            EXPECT_EQ(configuration_texts(), texts{});
        }
    }
    // max_count names no server and reads nothing: whatever the argument, its constant.
    EXPECT_EQ(call(kOverride + "max_count", {{"vserver_id", "vs1|x"}}), (json{{"data", {{"max_count", 100}}}}));
    EXPECT_EQ(configuration_texts(), texts{});
}

TEST_F(radius_vserver_overrides_e2e, set_one_sends_what_is_given_and_places_group_refusals) {
    seed();
    apply("CA|object-group|networks|#|OBJ_CREATE|good");
    apply("CA|object-group|networks|good|ipranges|#|OBJ_CREATE|u1 10.0.0.5");
    apply("CA|object-group|networks|#|OBJ_CREATE|empty");
    apply("CA|radius|upstream-pools|#|OBJ_CREATE|p1");
    apply("CA|radius|upstream-pools|p1|#|ATTR_SET|server-type|acct");
    on_vs1("create", {{"id", "B"}});
    clear_log();

    json shown = on_vs1("set_one", {{"id", "B"}, {"nas_object_group", "good"}});
    // Even a single attribute goes out as a transaction with the "@A|" prefix.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|virtual-servers|vs1|ssid-profiles|B|#|ATTR_SET|nas-object-group|good"});
    EXPECT_EQ(shown["data"]["nas_object_group"], "good");
    EXPECT_EQ(shown["data"]["displayed_nas_ip_address"], "10.0.0.5");

    clear_log();
    shown = on_vs1("set_one", {{"id", "B"}, {"proxy_pool", "p1"}, {"mode", "proxy"}, {"nas_ip_address", "192.0.2.9"}});
    // The request names the pool first, yet mode is sent first and the pool last. Only the first
    // line has the prefix, as with the server's own set_one.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|virtual-servers|vs1|ssid-profiles|B|#|ATTR_SET|mode|proxy\n"
                               "radius|virtual-servers|vs1|ssid-profiles|B|#|ATTR_SET|nas-ip-address|192.0.2.9\n"
                               "radius|virtual-servers|vs1|ssid-profiles|B|#|ATTR_SET|proxy-pool|p1"});
    // The type was not part of the request: it is read from pool p1, which the override now names.
    EXPECT_EQ(shown["data"]["server_type"], "acct");
    EXPECT_EQ(shown["data"]["mode"], "proxy");

    clear_log();
    shown = on_vs1("set_one", {{"id", "B"}, {"proxy_pool", ""}});
    EXPECT_EQ(changes(), texts{"@A|CA|radius|virtual-servers|vs1|ssid-profiles|B|#|ATTR_DEFAULT|proxy-pool"});
    EXPECT_EQ(shown["data"]["proxy_pool"], "");
    // The type goes with the pool: with no pool named there is nothing to read it from.
    EXPECT_EQ(shown["data"]["server_type"], "");

    // The group "empty" has no address range. The device's refusal is turned into the same field
    // error as for the server's own group.
    EXPECT_EQ(on_vs1("set_one", {{"id", "B"}, {"nas_object_group", "empty"}}),
              (json{{"error",
                     {{"status", 400},
                      {"errors",
                       {{{"name", "nas_object_group"},
                         {"desc",
                          {{"msg", "must contain ip range and number of ip ranges must not exceed 1"},
                           {"type", "TYPE_NAS_OBJECT_GROUP_EACH_UNIT"}}}}}}}}}));

    // Every bad member in one reply, nothing sent.
    clear_log();
    json const refused =
        on_vs1("set_one", {{"id", "B"}, {"mode", "both"}, {"nas_ip_address", "x"}, {"nas_object_group", "any"}});
    ASSERT_TRUE(refused.contains("error")) << refused.dump();
    texts named;
    for (auto const& e : refused["error"]["errors"]) named.push_back(e["name"]);
    // The errors come in the order of the checks, which differs from the order in which the
    // commands are sent.
    EXPECT_EQ(named, (texts{"nas_ip_address", "mode", "nas_object_group"}));
    EXPECT_TRUE(changes().empty());
}

TEST_F(radius_vserver_overrides_e2e, deleted_one_by_one_with_the_refusal_beside_them) {
    seed();
    on_vs1("create", {{"id", "A"}});
    on_vs1("create", {{"id", "B"}});
    // The two creates may have been audited already, so the delete is measured against this count.
    size_t const audited = testing_support::accounting_actions(device).size();
    clear_log();

    // A name that cannot stand in a command deletes nothing.
    json const bad = on_vs1("delete_by_ids_list", {{"ids", {"A", "B|x"}}, {"qiv_profiles_name", "ssid-profiles"}});
    ASSERT_TRUE(bad.contains("error")) << bad.dump();
    EXPECT_EQ(bad["error"]["status"], 400);
    // The name carries the zero-based position in the list: "B|x" is the second id. A is valid but
    // is not deleted either, because the whole list is checked before the first command.
    EXPECT_EQ(bad["error"]["errors"][0]["name"], "ids.1");
    EXPECT_TRUE(changes().empty());

    // Only B's delete is refused, so one request has one success and one failure.
    refuse(kOverrides + "|B|#|OBJ_DEFAULT", "override in use");
    EXPECT_EQ(
        on_vs1("delete_by_ids_list", {{"ids", {"A", "B"}}, {"qiv_profiles_name", "ssid-profiles"}}),
        (json{{"data", {{"ssid-profiles", {"A"}}}}, {"error", {{"status", 400}, {"errors", {"override in use"}}}}}));
    // Each delete is a command of its own, so B's refusal does not undo A's. The refused command
    // is in the log too.
    EXPECT_EQ(changes(), (texts{kOverrides + "|A|#|OBJ_DEFAULT", kOverrides + "|B|#|OBJ_DEFAULT"}));
    texts const actions = testing_support::accounting_actions(device);
    ASSERT_EQ(actions.size(), audited + 1) << "the deleted override alone";
    EXPECT_EQ(actions.back(), "deleted object A from page RADIUS server");
    clear_refusals();
    EXPECT_EQ(on_vs1("get_all")["data"][0]["id"], "B");
}

TEST_F(radius_vserver_overrides_e2e, pools_named_by_the_server_and_its_overrides) {
    seed();
    for (std::string const& pool : texts{"both", "ovr", "idle"}) apply("CA|radius|upstream-pools|#|OBJ_CREATE|" + pool);
    // The server names "both" itself, as do the overrides A and B; C names "ovr", and "idle" is
    // named by nobody yet.
    apply("CA|radius|virtual-servers|vs1|#|ATTR_SET|proxy-pool|both");
    for (std::string const& id : texts{"A", "B", "C"}) apply(kOverrides + "|#|OBJ_CREATE|" + id);
    apply(kOverrides + "|A|#|ATTR_SET|proxy-pool|both");
    apply(kOverrides + "|B|#|ATTR_SET|proxy-pool|both");
    apply(kOverrides + "|C|#|ATTR_SET|proxy-pool|ovr");

    std::string const method = "configuration.aaa.radius_server.userver_pool.relationships";
    struct pool_case {
        char const* pool;
        json users;
    };
    // There is one row for each override that names the pool. Its virtual_server is filled only
    // when the server names the same pool: "vs1" for "both", empty for "ovr".
    for (auto const& c : std::vector<pool_case>{
             {"both",
              {{{"ssid_profile", "A"}, {"virtual_server", "vs1"}}, {{"ssid_profile", "B"}, {"virtual_server", "vs1"}}}},
             {"ovr", {{{"ssid_profile", "C"}, {"virtual_server", ""}}}},
             {"idle", json::array()},
         }) {
        SCOPED_TRACE(c.pool);
        EXPECT_EQ(call(method, {{"id", c.pool}}), (json{{"data", {{c.pool, c.users}}}}));
    }
    apply("CA|radius|virtual-servers|vs1|#|ATTR_SET|proxy-pool|idle");
    // Now the server has moved from "both" to "idle". No override names that pool, so the single
    // row has no ssid_profile member at all.
    EXPECT_EQ(call(method, {{"id", "idle"}}), (json{{"data", {{"idle", {{{"virtual_server", "vs1"}}}}}}}));
    EXPECT_EQ(call(method, {{"id", "gone"}}),
              (json{{"error", {{"message", "upstream servers pool not found"}, {"status", 400}}}}));
    // The set-up lines applied after seed() do not show up either, as the log holds no texts sent
    // with cfg_apply.
    EXPECT_TRUE(changes().empty()) << "reads only";
}

TEST_F(radius_vserver_overrides_e2e, pools_that_hold_an_upstream_server) {
    for (std::string const& s : texts{"s1", "s2", "s3"}) apply("CA|radius|upstream-servers|#|OBJ_CREATE|" + s);
    for (std::string const& p : texts{"p1", "p2", "p3"}) apply("CA|radius|upstream-pools|#|OBJ_CREATE|" + p);
    // Membership is an object below the pool: p1 holds s1 and s2, p3 holds s2, and p2 stays empty.
    // So s2 has two pools and s3 none.
    apply("CA|radius|upstream-pools|p1|upstream-servers|#|OBJ_CREATE|s1");
    apply("CA|radius|upstream-pools|p1|upstream-servers|#|OBJ_CREATE|s2");
    apply("CA|radius|upstream-pools|p3|upstream-servers|#|OBJ_CREATE|s2");

    std::string const method = "configuration.aaa.radius_server.upstream_server.relationships";
    EXPECT_EQ(call(method, {{"id", "s2"}}),
              (json{{"data", {{"s2", {{{"upstream_pool", "p1"}}, {{"upstream_pool", "p3"}}}}}}}));
    EXPECT_EQ(call(method, {{"id", "s3"}}), (json{{"data", {{"s3", json::array()}}}}));
    EXPECT_EQ(call(method, {{"id", "s9"}}),
              (json{{"error", {{"message", "upstream server not found"}, {"status", 400}}}}));
    // Without an id only the presence of an error is checked, not its wording.
    json const missing = call(method, json::object());
    ASSERT_TRUE(missing.contains("error")) << missing.dump();
}

// The virtual server's get_all and its overrides' get_all read each list
// once, however many of their objects name the same network group and pool.
TEST_F(radius_vserver_overrides_e2e, list_reads_go_out_once_with_twenty_overrides) {
    seed();
    apply("CA|object-group|networks|#|OBJ_CREATE|nas");
    apply("CA|object-group|networks|nas|ipranges|#|OBJ_CREATE|u1 10.0.0.5");
    apply("CA|radius|upstream-pools|#|OBJ_CREATE|p1");
    apply("CA|radius|virtual-servers|vs1|#|ATTR_SET|nas-object-group|nas");
    // With the server itself, 21 objects name the group "nas" and 20 name the pool p1. A read for
    // each object would show up as repeated texts.
    for (int i = 0; i < 20; ++i) {
        std::string const id = "s" + std::to_string(i);
        apply("CA|wlc|ssids|#|OBJ_CREATE|" + id);
        apply(kOverrides + "|#|OBJ_CREATE|" + id);
        apply(kOverrides + "|" + id + "|#|ATTR_SET|nas-object-group|nas");
        apply(kOverrides + "|" + id + "|#|ATTR_SET|proxy-pool|p1");
    }
    struct row {
        std::string method;
        json args;
    } const rows[] = {
        {"configuration.aaa.radius_server.virtual_server.get_all", json::object()},
        {kOverride + "get_all", {{"vserver_id", "vs1"}}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.method);
        clear_log();
        json const shown = data(r.method, r.args);
        // Makes sure that the group was really resolved; otherwise a reply that skipped the read
        // could pass the counts below.
        EXPECT_NE(shown.dump().find("10.0.0.5"), std::string::npos) << shown.dump();
        json const commands = control({{"cmd", "cfg_commands"}})["commands"];
        std::map<std::string, int> times;
        // Counted by full text, so a query sent twice gives 2 and the failure prints which one it
        // was.
        for (auto const& c : commands) ++times[c.get<std::string>()];
        for (auto const& t : times) EXPECT_EQ(t.second, 1) << t.first;
        EXPECT_EQ(sent("|ipranges|"), 1u);
    }
}

// A pool's relationships read the pool (its list and its members) and the
// virtual server once, which reads every pool with its members for the
// overrides' server types: the pool's own reads are the same texts, so each
// list goes out once, 1 + 10 pool queries with 10 pools.
TEST_F(radius_vserver_overrides_e2e, pool_relationships_read_each_list_once) {
    seed();
    for (int i = 0; i < 10; ++i) apply("CA|radius|upstream-pools|#|OBJ_CREATE|p" + std::to_string(i));
    // The override names no pool, so p3 has no users and the reply is an empty list, while the
    // overrides still have to be read.
    on_vs1("create", {{"id", "A"}});
    clear_log();
    ASSERT_EQ(call("configuration.aaa.radius_server.userver_pool.relationships", {{"id", "p3"}}),
              (json{{"data", {{"p3", json::array()}}}}));
    EXPECT_EQ(sent("CA|radius|upstream-pools|#|OBJ_GET_BY_FILTER|all"), 1u);
    // The part matches the member query of any pool, p0 to p9. A separate read of p3's members for
    // the request itself would make it 11.
    EXPECT_EQ(sent("|upstream-servers|#|OBJ_GET_BY_FILTER|all"), 10u);
    EXPECT_EQ(sent("CA|radius|virtual-servers|#|OBJ_GET_BY_FILTER|all"), 1u);
    EXPECT_EQ(sent("CA|radius|virtual-servers|vs1|ssid-profiles|#|OBJ_GET_BY_FILTER|all"), 1u);
}

// Through the harness, after a login and with the edit mode taken.
TEST(radius_vserver_overrides_webd, ssids_offered_after_a_login) {
    testing_support::temp_root root;
    testing_support::devsim_process device;
    ASSERT_TRUE(device.ready());
    // Sent before the web server starts. The replies are not checked, so a refused line would only
    // show in the final comparison.
    device.control({{"cmd", "cfg_apply"}, {"text", "CA|wlc|ssids|#|OBJ_CREATE|A"}});
    device.control({{"cmd", "cfg_apply"}, {"text", "CA|wlc|ssids|A|#|ATTR_SET|ssid|" + hex("Net A")}});
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    // Both the create and the offer below need edit mode.
    auto r = web.post(json{{"method", "configuration.edit_mode.enable"}, {"args", json::object()}});
    ASSERT_EQ(r.json()["data"]["status"], "configuration edit mode enabled") << r.body;
    r = web.post(json{{"method", "configuration.aaa.radius_server.virtual_server.create"}, {"args", {{"id", "vs1"}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    r = web.post(json{{"method", kOverride + "get_not_overrided"}, {"args", {{"vserver_id", "vs1"}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    // The server is new and has no override, so A is offered, with its SSID turned back from hex
    // into text.
    EXPECT_EQ(r.json()["data"], (json{{{"id", "A"}, {"ssid", "Net A"}}})) << r.body;
}

}  // namespace
