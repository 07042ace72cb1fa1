// Changes are made or refused, never silently ignored, and reads go only
// where a datastore can be named: the engine's rules end to end against the
// simulated device.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/plugin_device.h"
#include "support/webd_device.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// The tests share one pattern: call configuration_texts() once to empty the record of sent texts,
// make the request, then call it again to see what that request sent. last_result tells whether
// the request succeeded, and dump() taken before and after shows whether the configuration
// changed.
class change_refusals_e2e : public testing_support::plugin_device {
protected:
    void SetUp() override {
        plugin_device::SetUp();
        breadcrumbs = "Objects";
    }
    // The names of the validation errors of a 400 reply.
    static texts error_names(json const& reply) {
        // A reply without an errors list gives an empty result, so a comparison with the expected
        // names fails cleanly instead of throwing. Entries without a name are passed over.
        texts names;
        if (reply.contains("error") && reply["error"].contains("errors"))
            for (auto const& e : reply["error"]["errors"])
                if (e.is_object() && e.contains("name")) names.push_back(e["name"]);
        return names;
    }
    struct request {
        std::string method;
        json args;
    };
    // Each request, in an empty edit mode and in one that cannot stand in a
    // command, is refused on user.edit_mode before anything is sent.
    void expect_edit_mode_refused(std::vector<request> const& rows) {
        // The bar separates the parts of a command, so "C|A" would shift the parts after it; the
        // empty mode leaves no datastore to name.
        for (std::string const mode : {"", "C|A"}) {
            for (auto const& r : rows) {
                SCOPED_TRACE(r.method + " in mode '" + mode + "'");
                // Throws away what earlier calls sent; without this the check for emptiness below
                // would see their texts.
                configuration_texts();
                json const reply = call_as(in_mode(mode), r.method, r.args);
                EXPECT_FALSE(last_result);
                // Exactly one error is expected: the mode is refused alone, not in a list with
                // errors about the arguments.
                EXPECT_EQ(error_names(reply), texts{"user.edit_mode"}) << reply.dump();
                EXPECT_TRUE(configuration_texts().empty());
            }
        }
    }
};

// Builds the one entry expected in the errors list. The refused value appears as its JSON text, so
// an object is shown as a string such as {"a":"1"}.
json text_refusal(std::string const& name, json const& value, bool secret = false) {
    json desc = {{"msg", "must be a text"}, {"type", "TYPE_STRING"}};
    // For a secret the value is left out completely. The key's input mode is treated as a secret
    // too, as one row below shows.
    if (!secret) desc["value"] = value.dump();
    return json{{"name", name}, {"desc", desc}};
}

TEST_F(change_refusals_e2e, a_member_given_as_an_array_or_object_where_a_text_belongs_is_refused) {
    struct row {
        char const* name;
        std::string method;
        json args;
        // A null here means that only the status is checked; the row with two bad members uses it.
        json errors;  // the whole errors list
    };
    // Creates the objects that the rows name, so a refusal is due to the bad member and not to an
    // object that does not exist.
    seed({"wlc|ssids|#|OBJ_CREATE|corp", "wlc|radius-profiles|#|OBJ_CREATE|rad", "wlc|locations|#|OBJ_CREATE|hq",
          "radius|nases|#|OBJ_CREATE|nas1", "access-lists|#|OBJ_CREATE|web", "vlans|#|OBJ_CREATE|vlan 10",
          "bridges|#|OBJ_CREATE|bridge 2", "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 2",
          "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 7 bridge 2", "wlc|aps|#|OBJ_CREATE|00:11:22:33:44:55"});
    // Numbers and booleans inside a refused value come back as text. In the first row description
    // is sent as {"a": 1} and expected as {"a": "1"}; a switch sent as [true] is expected as
    // ["true"]. An empty array is refused as well, as the last row shows.
    std::vector<row> const rows = {
        {"an object for a description",
         "configuration.wlc.ssid_profiles.set_one",
         {{"id", "corp"}, {"description", {{"a", 1}}}},
         json::array({text_refusal("description", json{{"a", "1"}})})},
        {"an array for a plain member beside a bad value: both in one list",
         "configuration.wlc.radius_profiles.set_one",
         {{"id", "rad"}, {"auth_port", json::array({1812})}, {"acct_enable", "maybe"}},
         json()},
        {"a secret given as an array (its value never shown)",
         "configuration.wlc.radius_profiles.set_one",
         {{"id", "rad"}, {"auth_password", json::array({"x"})}, {"auth_password_input_mode", "ascii-text none"}},
         json::array({text_refusal("auth_password", json(), true)})},
        {"a secret's input mode given as an object",
         "configuration.aaa.radius_nas.set_one",
         {{"id", "nas1"}, {"key", "abc"}, {"key_input_mode", {{"m", 1}}}},
         json::array({text_refusal("key_input_mode", json(), true)})},
        {"a member of a nested settings object",
         "configuration.wlc.ap_locations.set_one",
         {{"id", "hq"}, {"wids", {{"wids_profile", json::array({"a"})}}}},
         json::array({text_refusal("wids_profile", json::array({"a"}))})},
        {"an access point's WIDS settings (the location's checks)",
         "configuration.wlc.ap_personal_settings.set_one",
         {{"mac", "00:11:22:33:44:55"}, {"wids", {{"wids_disable", json::array({true})}}}},
         json::array({text_refusal("wids_disable", json::array({"true"}))})},
        {"the controller's WIDS settings",
         "configuration.wlc.common_settings.set_one",
         {{"wids", {{"blacklist_objgroup", {{"g", "x"}}}}}},
         json::array({text_refusal("blacklist_objgroup", json{{"g", "x"}})})},
        {"a handler of its own: an access list's description",
         "configuration.acl.set_one",
         {{"id", "web"}, {"description", json::array({"x"})}},
         json::array({text_refusal("description", json::array({"x"}))})},
        {"a handler of its own: a VLAN's name",
         "configuration.network.vlans.edit",
         {{"ids", {"10"}}, {"params", {{"name", {{"n", "x"}}}}}},
         json::array({text_refusal("name", json{{"n", "x"}})})},
        {"a handler of its own: a bridge's VRRP switch (else reset)",
         "configuration.bridges.vrrp.common.set_one",
         {{"id", "bridge 2"}, {"vrrp_forward_disable", json::array({true})}},
         json::array({text_refusal("vrrp_forward_disable", json::array({"true"}))})},
        {"a handler of its own: a VRRP instance's member",
         "configuration.bridges.vrrp.set_one",
         {{"id", "bridge 2"}, {"vrrp_id", "7"}, {"group", json::array({1})}},
         json::array({text_refusal("group", json::array({"1"}))})},
        {"a handler of its own: a bridge interface's DHCP option",
         "configuration.bridges.dhcp.set_one",
         {{"id", "bridge 2"}, {"relay_action", json::array({"keep"})}},
         json::array({text_refusal("relay_action", json::array({"keep"}))})},
        {"a handler of its own: a bridge's member",
         "configuration.bridges.set_one",
         {{"id", "bridge 2"}, {"mtu", {{"v", 1500}}}},
         json::array({text_refusal("mtu", json{{"v", "1500"}})})},
        {"a bridge interface's switch",
         "configuration.bridges.set_one",
         {{"id", "bridge 2"}, {"mdns_reflector", json::array({true})}},
         json::array({text_refusal("mdns_reflector", json::array({"true"}))})},
        {"a location member the checks order names",
         "configuration.wlc.ap_locations.set_one",
         {{"id", "hq"}, {"ap_profile", json::array()}},
         json::array({text_refusal("ap_profile", json::array())})},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        std::string const before = dump();
        configuration_texts();
        json const reply = call(r.method, r.args);
        EXPECT_FALSE(last_result);
        ASSERT_TRUE(reply.contains("error")) << reply.dump();
        EXPECT_EQ(reply["error"]["status"], 400) << reply.dump();
        // The full comparison also proves that no second error was added to the list.
        if (!r.errors.is_null()) {
            EXPECT_EQ(reply["error"]["errors"], r.errors) << reply.dump();
        }
        // A handler may read from the device before it refuses, so the record need not be empty.
        // What must not appear is a text that begins with "@A|"; rfind with position 0 tests for
        // just that beginning.
        for (auto const& sent : configuration_texts()) {
            EXPECT_NE(sent.rfind("@A|", 0), 0u) << sent;
        }
        // The final proof that nothing changed, whatever texts were sent.
        EXPECT_EQ(dump(), before);
    }
    // An unknown member stays ignored.
    json const unknown = call("configuration.wlc.ssid_profiles.set_one", {{"id", "corp"}, {"no_such", {{"a", 1}}}});
    // The shape of a value is checked only for members the method knows. The object given for
    // no_such therefore causes no refusal.
    EXPECT_TRUE(last_result) << unknown.dump();
}

TEST_F(change_refusals_e2e, reads_refuse_an_edit_mode_that_names_no_datastore_before_anything_is_sent) {
    // The objects exist, so a read that ignored the mode would have something to find.
    seed({"wlc|ssids|#|OBJ_CREATE|corp", "wlc|locations|#|OBJ_CREATE|hq"});
    // Covers the different kinds of read: whole lists, one object, an object without an id, and
    // the relationships of one profile or of all of them.
    std::vector<request> const rows = {
        {"configuration.wlc.ssid_profiles.get_all", json::object()},
        {"configuration.wlc.ssid_profiles.get_one", {{"id", "corp"}}},
        {"configuration.wlc.ssid_profiles.relationship_locations", {{"id", "corp"}}},
        {"configuration.wlc.ssid_profiles.relationship_locations_all", json::object()},
        {"configuration.wlc.ap_locations.get_all", json::object()},
        {"configuration.aaa.radius_server.get_one", json::object()},
        {"configuration.wlc.radio_profiles.get_all", json::object()},
        {"configuration.wlc.radio_profiles.relationship_locations_all", json::object()},
    };
    expect_edit_mode_refused(rows);
}

// The bridges' readers of one bridge's objects refuse such an edit mode as
// the engine's reads do.
TEST_F(change_refusals_e2e, bridge_reads_refuse_an_edit_mode_that_names_no_datastore_before_anything_is_sent) {
    // The VRRP object's name holds the number and the interface: "ipv4 7 bridge 2" is what vrrp_id
    // 7 on "bridge 2" refers to in the rows below.
    seed({"bridges|#|OBJ_CREATE|bridge 2", "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 2",
          "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 7 bridge 2"});
    std::vector<request> const rows = {
        {"configuration.bridges.dhcp.get_one", {{"id", "bridge 2"}}},
        {"configuration.bridges.vrrp.get_all", {{"id", "bridge 2"}}},
        {"configuration.bridges.vrrp.get_one", {{"id", "bridge 2"}, {"vrrp_id", "7"}}},
        {"configuration.bridges.vrrp.common.get_one", {{"id", "bridge 2"}}},
    };
    expect_edit_mode_refused(rows);
}

// Creates outside the engine refuse such an edit mode as the engine's do.
TEST_F(change_refusals_e2e, creates_refuse_an_edit_mode_that_names_no_datastore_before_anything_is_sent) {
    // Nothing is seeded, since the ids are new. The refusal must come before any query about
    // whether the name is taken.
    std::vector<request> const rows = {
        {"configuration.bridges.create", {{"id", "bridge 4"}}},
        {"configuration.object_groups.create", {{"group_type", "macs"}, {"id", "lab"}}},
    };
    expect_edit_mode_refused(rows);
}

// The bridges' changes of their own refuse such an edit mode as the engine's do.
TEST_F(change_refusals_e2e, bridge_changes_refuse_an_edit_mode_that_names_no_datastore_before_anything_is_sent) {
    // The bridge, its interface and VRRP instance 7 exist, so the changes below have real targets.
    // Instance 8 is absent because one row creates it.
    seed({"bridges|#|OBJ_CREATE|bridge 2", "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 2",
          "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 7 bridge 2"});
    std::vector<request> const rows = {
        {"configuration.bridges.set_one", {{"id", "bridge 2"}, {"description", "x"}}},
        {"configuration.bridges.dhcp.set_one", {{"id", "bridge 2"}, {"reboot", "10"}}},
        {"configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", "8"}}},
        {"configuration.bridges.vrrp.set_one", {{"id", "bridge 2"}, {"vrrp_id", "7"}, {"garp_delay", "5"}}},
        {"configuration.bridges.vrrp.common.set_one", {{"id", "bridge 2"}, {"vrrp_forward_disable", "true"}}},
    };
    // Only the candidate's reads of the audit go out ("CA|...").
    for (std::string const mode : {"", "C|A"}) {
        // The shared helper does not fit here, because it demands that nothing at all is sent.
        // These methods may read the candidate before the refusal, so each text is checked for its
        // beginning instead.
        for (auto const& r : rows) {
            SCOPED_TRACE(r.method + " in mode '" + mode + "'");
            configuration_texts();
            json const reply = call_as(in_mode(mode), r.method, r.args);
            EXPECT_EQ(error_names(reply), texts{"user.edit_mode"}) << reply.dump();
            // A text built with the caller's mode would fail this: an empty mode cannot produce
            // the "CA|" beginning, and "C|A" would put a bar after the C.
            for (auto const& sent : configuration_texts()) EXPECT_EQ(sent.rfind("CA|", 0), 0u) << sent;
        }
    }
}

// The id "a|b" holds the separator of a command. Each family reports its own type for the same bad
// id, so the test expects two different type names.
TEST_F(change_refusals_e2e, a_create_whose_id_fails_its_type_answers_the_type_and_builds_nothing) {
    struct row {
        std::string method;
        std::string id;
        std::string type;
    };
    std::vector<row> const rows = {
        {"configuration.wlc.ap_locations.create", "a|b", "TYPE_DNS_NAME_LONG"},
        {"configuration.wlc.ssid_profiles.create", "a|b", "TYPE_STRING_COMMUNITY"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.method);
        configuration_texts();
        json const reply = call(r.method, {{"id", r.id}});
        EXPECT_FALSE(last_result);
        // An ASSERT, because the next line takes the first entry of the list and needs it to
        // exist.
        ASSERT_EQ(error_names(reply), texts{"id"}) << reply.dump();
        EXPECT_EQ(reply["error"]["errors"][0]["desc"]["type"], r.type) << reply.dump();
        // Not even a query went out, so the type is checked before the device is asked whether the
        // object exists.
        EXPECT_TRUE(configuration_texts().empty());
    }
}

TEST_F(change_refusals_e2e, an_id_that_is_empty_once_unquoted_is_refused_before_anything_is_sent) {
    // The source of the copy exists, so the copy can only be refused for its new_id.
    seed({"wlc|radius-profiles|#|OBJ_CREATE|rad"});
    struct row {
        std::string method;
        json args;
        // The argument that the error must name. It is not always the id: the copy is blamed on
        // new_id and the override on mac.
        std::string field;
    };
    // The value sent is two quote characters, so a plain test for an empty string passes it. It
    // becomes empty only when the quotes are taken off, and the check has to be made after that
    // step.
    std::vector<row> const rows = {
        {"configuration.wlc.radius_profiles.create", {{"id", "\"\""}}, "id"},
        {"configuration.wlc.ap_locations.create", {{"id", "\"\""}}, "id"},
        {"configuration.wlc.radius_profiles.copy", {{"id", "rad"}, {"new_id", "\"\""}}, "new_id"},
        {"configuration.wlc.ap_personal_settings.ssid_override.create", {{"mac", "\"\""}, {"id", "corp"}}, "mac"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.method);
        std::string const before = dump();
        configuration_texts();
        json const reply = call(r.method, r.args);
        EXPECT_FALSE(last_result);
        EXPECT_EQ(reply["error"]["status"], 400) << reply.dump();
        EXPECT_EQ(error_names(reply), texts{r.field}) << reply.dump();
        // With the quotes removed, a command would end in an empty name, so nothing may be sent,
        // not even a read.
        EXPECT_TRUE(configuration_texts().empty());
        EXPECT_EQ(dump(), before);
    }
}

// An input mode without a key is neither refused nor stored: set_one succeeds, and its reply
// equals what get_one gave before.
TEST_F(change_refusals_e2e, a_radius_key_input_mode_without_its_key_is_taken_as_a_key_without_its_mode) {
    seed({"radius|nases|#|OBJ_CREATE|nas1", "radius|upstream-servers|#|OBJ_CREATE|up1"});
    for (std::string const prefix : {"configuration.aaa.radius_nas", "configuration.aaa.radius_server.upstream_server"}) {
        SCOPED_TRACE(prefix);
        // Each prefix has its own seeded object: nas1 for the NAS and up1 for the upstream server.
        std::string const id = prefix == "configuration.aaa.radius_nas" ? "nas1" : "up1";
        json const before = call(prefix + ".get_one", {{"id", id}});
        ASSERT_TRUE(last_result) << before.dump();
        json const reply = call(prefix + ".set_one", {{"id", id}, {"key_input_mode", "ascii-text none"}});
        EXPECT_TRUE(last_result) << reply.dump();
        // set_one answers with the object as it now is, in the same form as get_one, so the two
        // replies can be compared whole.
        EXPECT_EQ(reply, before);
    }
}

// A client may send back everything it has read. A new location shows unset members as empty
// strings, and these must be accepted without becoming changes.
TEST_F(change_refusals_e2e, a_location_read_is_accepted_back_and_reads_the_same) {
    seed({"wlc|locations|#|OBJ_CREATE|hq"});
    json const read = call("configuration.wlc.ap_locations.get_one", {{"id", "hq"}});
    ASSERT_TRUE(last_result) << read.dump();
    // The empty string is the case of interest. The same member given as an empty array is refused
    // in the test of arrays and objects above.
    EXPECT_EQ(read["data"]["ap_profile"], "");
    std::string const before = dump();
    json const back = call("configuration.wlc.ap_locations.set_one", read["data"]);
    EXPECT_TRUE(last_result) << back.dump();
    EXPECT_EQ(back, read);
    // Equal replies could hide a value written with its default, so the stored configuration is
    // compared too.
    EXPECT_EQ(dump(), before);
}

}  // namespace

namespace {

// Every family with a get_one and a set_one: the object get_one shows, sent
// back to set_one, is accepted and reads the same afterwards.
class read_sent_back_e2e : public testing_support::plugin_device {
protected:
    // Starts the device from the demo scenario, which supplies objects that the rows below use but
    // the test does not create, such as the location "headquarters".
    read_sent_back_e2e() : plugin_device(testing_support::demo_scenario()) {}
    // The demo controller's configuration, seeded again beside each family's object.
    static texts demo_config() {
        // Reads the scenario file a second time, because the test needs the configuration lines
        // themselves to seed them together with its own.
        std::ifstream in(testing_support::demo_scenario());
        json const scenario = json::parse(in);
        return scenario["config"].get<texts>();
    }
};

TEST_F(read_sent_back_e2e, every_family_accepts_its_own_read_back_unchanged) {
    // The demo lines come first and the test's own are appended, so an added line can build on a
    // demo object, as the SSID override does on an access point.
    texts lines = demo_config();
    // Parents stand before their children in this list: the virtual server vs1 is created before
    // the SSID profile under it, and the bridge before its interface and VRRP instance.
    for (std::string const line : {"wlc|radius-profiles|#|OBJ_CREATE|rad", "wlc|portal-profiles|#|OBJ_CREATE|portal",
          "wlc|ssids|#|OBJ_CREATE|corp", "schedulers|#|OBJ_CREATE|night",
          "wlc|skyloom-profiles|#|OBJ_CREATE|rrm", "wlc|wids-profiles|#|OBJ_CREATE|wp",
          "wlc|policy-profiles-ap|#|OBJ_CREATE|pol", "wlc|radio-2g-profiles|#|OBJ_CREATE|r2",
          "wlc|radio-5g-profiles|#|OBJ_CREATE|r5", "radius|nases|#|OBJ_CREATE|nas1",
          "radius|upstream-servers|#|OBJ_CREATE|up1", "radius|upstream-pools|#|OBJ_CREATE|pool1",
          "access-lists|#|OBJ_CREATE|web", "bridges|#|OBJ_CREATE|bridge 2",
          "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 2", "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 7 bridge 2",
          "object-group|macs|#|OBJ_CREATE|staff",
          "wlc|aps|e0:d9:e3:10:00:01|ssid-profiles-override|#|OBJ_CREATE|corp",
          "radius|virtual-servers|#|OBJ_CREATE|vs1", "radius|virtual-servers|vs1|ssid-profiles|#|OBJ_CREATE|corp"})
        lines.push_back(line);
    // One seed with the full list, made before the loop. The rows share this configuration, so a
    // set_one that altered something could also disturb a later row.
    seed(lines);
    struct row {
        std::string get_one;
        std::string set_one;
        // An empty object stands for settings that exist once and need no name.
        json key;  // what names the object (get_one's own arguments)
    };
    std::string const W = "configuration.wlc.", R = "configuration.aaa.radius_server", B = "configuration.bridges";
    // Some methods appear more than once because they serve different objects: r2 is a 2g radio
    // profile and r5 a 5g one, and three access points are read, the first of them with an SSID
    // override. For object groups the type is an argument of get_one but part of the set_one
    // method's name.
    std::vector<row> const rows = {
        {W + "radius_profiles.get_one", W + "radius_profiles.set_one", {{"id", "rad"}}},
        {W + "portal_profiles.get_one", W + "portal_profiles.set_one", {{"id", "portal"}}},
        {W + "ssid_profiles.get_one", W + "ssid_profiles.set_one", {{"id", "corp"}}},
        {W + "schedulers_ssid.get_one", W + "schedulers_ssid.set_one", {{"id", "night"}}},
        {W + "skyloom_profiles.get_one", W + "skyloom_profiles.set_one", {{"id", "rrm"}}},
        {W + "wids_profiles.get_one", W + "wids_profiles.set_one", {{"id", "wp"}}},
        {W + "policy_profiles.get_one", W + "policy_profiles.set_one", {{"id", "pol"}}},
        {W + "update_manager.get_one", W + "update_manager.set_one", json::object()},
        {W + "common_settings.get_one", W + "common_settings.set_one", json::object()},
        {W + "ap_locations.get_one", W + "ap_locations.set_one", {{"id", "headquarters"}}},
        {W + "ap_profiles.get_one", W + "ap_profiles.set_one", {{"id", "branch"}}},
        {W + "ap_profiles.wlc_connections.get_one",
         W + "ap_profiles.wlc_connections.set_one",
         {{"profile_id", "branch"}, {"id", "192.0.2.1"}}},
        {W + "radio_profiles.get_one", W + "radio_profiles.set_one", {{"id", "r2"}}},
        {W + "radio_profiles.get_one", W + "radio_profiles.set_one", {{"id", "r5"}}},
        {W + "ap_personal_settings.get_one", W + "ap_personal_settings.set_one", {{"mac", "e0:d9:e3:10:00:01"}}},
        {W + "ap_personal_settings.get_one", W + "ap_personal_settings.set_one", {{"mac", "e0:d9:e3:10:00:02"}}},
        {W + "ap_personal_settings.get_one", W + "ap_personal_settings.set_one", {{"mac", "e0:d9:e3:10:00:03"}}},
        {W + "ap_personal_settings.ssid_override.get_one",
         W + "ap_personal_settings.ssid_override.set_one",
         {{"mac", "e0:d9:e3:10:00:01"}, {"id", "corp"}}},
        {R + ".get_one", R + ".set_one", json::object()},
        {R + ".virtual_server.get_one", R + ".virtual_server.set_one", {{"id", "vs1"}}},
        {R + ".virtual_server.ssid_profile.get_one",
         R + ".virtual_server.ssid_profile.set_one",
         {{"vserver_id", "vs1"}, {"id", "corp"}}},
        {"configuration.aaa.radius_nas.get_one", "configuration.aaa.radius_nas.set_one", {{"id", "nas1"}}},
        {R + ".upstream_server.get_one", R + ".upstream_server.set_one", {{"id", "up1"}}},
        {R + ".userver_pool.get_one", R + ".userver_pool.set_one", {{"id", "pool1"}}},
        {B + ".get_one", B + ".set_one", {{"id", "bridge 2"}}},
        {B + ".dhcp.get_one", B + ".dhcp.set_one", {{"id", "bridge 2"}}},
        {B + ".vrrp.get_one", B + ".vrrp.set_one", {{"id", "bridge 2"}, {"vrrp_id", "7"}}},
        {B + ".vrrp.common.get_one", B + ".vrrp.common.set_one", {{"id", "bridge 2"}}},
        {"configuration.acl.get_one", "configuration.acl.set_one", {{"id", "web"}}},
        {"configuration.object_groups.get_one",
         "configuration.object_groups.macs.set_one",
         {{"id", "staff"}, {"group_type", "macs"}}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.set_one + " " + r.key.dump());
        json const read = call(r.get_one, r.key);
        // An ASSERT, since the next lines use the data of this reply; a failed read ends the whole
        // test at that row.
        ASSERT_TRUE(last_result) << read.dump();
        // Data that is not an object cannot be sent back as members, so set_one then gets the key
        // alone.
        json args = read["data"].is_object() ? read["data"] : json::object();
        // The reply need not repeat all that names the object, for example the profile_id of a
        // connection, so the key is added to the members. Where both have a name, the key's value
        // wins.
        for (auto const& [name, value] : r.key.items()) args[name] = value;
        json const back = call(r.set_one, args);
        EXPECT_TRUE(last_result) << back.dump();
        // The object is read afresh instead of relying on the reply of set_one, so the comparison
        // shows what was really stored.
        json const again = call(r.get_one, r.key);
        EXPECT_EQ(again, read);
    }
}

}  // namespace
