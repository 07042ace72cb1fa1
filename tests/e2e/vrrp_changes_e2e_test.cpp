// VRRP instances created, changed and deleted end to end: the plug-in
// against the simulated device; what the configuration manager received is
// checked text by text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "support/temp_root.h"
#include "support/webd_device.h"
#include "syslog_lib.h"

namespace {

using json = nlohmann::json;
using testing_support::error_400;
using texts = std::vector<std::string>;

// The path of instance 7 on bridge 2, which its commands begin with. It has to stay above
// kConfiguration, whose initializer uses it: objects in one source file are initialized in the
// order of their definition.
std::string const P = "ip-interfaces|vrrps|ipv4 7 bridge 2";

// Parents come before what hangs on them: the bridge, its interface, the instance, then the
// attributes and list entries. Instance 7 has a primary address, two units and two virtual
// addresses for the tests to change; instance 3 has nothing set.
texts const kConfiguration = {
    "bridges|#|OBJ_CREATE|bridge 2",
    "ip-interfaces|ifaces|#|OBJ_CREATE|bridge 2",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 7 bridge 2",
    P + "|#|ATTR_SET|primary-virtual-ip|10.0.0.1/24",
    P + "|priorities|#|OBJ_CREATE|u1",
    P + "|priorities|u1|#|ATTR_SET|priority|110",
    P + "|priorities|#|OBJ_CREATE|u7",
    P + "|priorities|u7|#|ATTR_SET|priority|70",
    P + "|virtual-ips|#|OBJ_CREATE|10.0.0.10/24",
    P + "|virtual-ips|#|OBJ_CREATE|10.0.0.11/32",
    "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 3 bridge 2",
};

// Each test starts from kConfiguration, changes it through the dispatcher and compares the
// commands of each transaction with the expected ones.
class vrrp_changes_e2e : public testing_support::plugin_device {
protected:
    vrrp_changes_e2e() { breadcrumbs = "Network"; }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);  // accounting records of the audit
        seed();
    }
    // This name hides the seed of the base class, so the base's one has to be called with its
    // qualifier.
    void seed() { plugin_device::seed(kConfiguration); }
    // Takes the arguments by value and adds the bridge and instance 7, so that the tests list just
    // the members they change.
    json set_one(json args) {
        args["id"] = "bridge 2";
        args["vrrp_id"] = "7";
        return call("configuration.bridges.vrrp.set_one", args);
    }
    json instance(std::string const& vrrp_id = "7") {
        return call("configuration.bridges.vrrp.get_one", {{"id", "bridge 2"}, {"vrrp_id", vrrp_id}});
    }
    // Returns all the records the device holds, not those since an earlier call, so a test
    // compares it with everything audited so far.
    texts accounting() {
        texts actions;
        json const records = control({{"cmd", "accounting"}})["records"];
        for (auto const& r : records) actions.push_back(r["action"]);
        return actions;
    }
};

TEST_F(vrrp_changes_e2e, create_adds_an_empty_instance_once) {
    EXPECT_EQ(call("configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", "8"}}), testing_support::kOk);
    // One entry for each transaction, holding its commands. Reading them also takes them away, so
    // the check after the second create sees that call alone.
    EXPECT_EQ(transactions(), (std::vector<texts>{{"ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 8 bridge 2"}}));
    EXPECT_EQ(instance("8")["data"]["priorities"], json::array());

    // Found by the read before anything is sent...
    EXPECT_EQ(call("configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", "8"}}),
              error_400("vrrp already created"));
    EXPECT_TRUE(transactions().empty());
    // ...or, when the read shows no instance, by the device's refusal.
    control({{"cmd", "script"}, {"target", 3}, {"replies", {{{"status", 0}, {"payload", ""}}}}});
    // The scripted empty answer makes the instance look absent, so the create is sent and the
    // device refuses it as a duplicate. The caller gets the same reply on both ways.
    EXPECT_EQ(call("configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", "8"}}),
              error_400("vrrp already created"));

    // A bridge the device does not have is its refusal.
    json resp = call("configuration.bridges.vrrp.create", {{"id", "bridge 9"}, {"vrrp_id", "8"}});
    // A status of 500 marks the device's own refusal, unlike the 400 for an instance that already
    // exists.
    EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
}

TEST_F(vrrp_changes_e2e, create_takes_the_canonical_vrrp_id_only) {
    // "07" and "+7" would both read as 7 but are other texts than the one in the instance's path,
    // so they are refused instead of converted. 0 and 256 lie just outside the range of 1 to 255.
    for (std::string const id : {"07", "x", "+7", "0", "256", ""}) {
        json resp = call("configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", id}});
        ASSERT_EQ(resp["error"]["status"], 400) << id << ": " << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], "vrrp_id") << id;
        EXPECT_EQ(resp["error"]["errors"][0]["desc"]["type"], "TYPE_INT_1_255") << id;
    }
    EXPECT_TRUE(transactions().empty());
}

TEST_F(vrrp_changes_e2e, set_one_commands) {
    // The two lists of the instance have paths of their own below it. Their entries are created
    // and removed one by one, not set as an attribute.
    std::string const priorities = P + "|priorities";
    std::string const vips = P + "|virtual-ips";
    // A row is one set_one call on the freshly seeded instance, with the commands expected in
    // exactly this order.
    struct row {
        char const* name;
        // Numbers and booleans may come as JSON values or as text: version 3 and garp_repeat "3"
        // are both accepted.
        json args;
        // Empty when the request changes nothing. The transaction is still sent then, so one
        // without commands is expected, not none at all.
        texts commands;
    };
    // The order of the commands is fixed and not taken from the request: force-up comes first and
    // enable last. A false enable resets its attribute, while a false force_up is set. The key
    // "secret" goes out as 736563726574. For the priorities, units 1 and 7 are held, so both are
    // cleared before 0 and 7 are created, and unit 7 is thus built anew. Old addresses are
    // likewise removed before new ones are added.
    std::vector<row> const rows = {
        {"a clear key goes hexadecimal after its mode, then the algorithm",
         {{"authentication_key", "secret"},
          {"authentication_key_input_mode", "ascii-text none"},
          {"authentication_algorithm", "md5"}},
         {P + "|#|ATTR_SET|authentication-key|ascii-text none 736563726574",
          P + "|#|ATTR_SET|authentication-algorithm|md5"}},
        {"an empty key resets the algorithm, then the key",
         {{"authentication_key", ""}, {"authentication_key_input_mode", "ascii-text none"}},
         {P + "|#|ATTR_DEFAULT|authentication-algorithm", P + "|#|ATTR_DEFAULT|authentication-key"}},
        {"no key: neither key nor algorithm, no priorities, no addresses",
         {{"authentication_algorithm", "cleartext"}},
         {}},
        {"plain members in their fixed order",
         {{"source_ip", "10.0.0.3"},
          {"group", ""},
          {"enable", false},
          {"version", 3},
          {"nopreempt", true},
          {"garp_refresh", ""},
          {"preempt_delay", 10},
          {"garp_repeat", "3"},
          {"garp_refresh_repeat", 4},
          {"garp_delay", 2},
          {"adversity", 3},
          {"force_up", false}},
         {P + "|#|ATTR_SET|force-up|false", P + "|#|ATTR_SET|adversity|3", P + "|#|ATTR_SET|garp-delay|2",
          P + "|#|ATTR_DEFAULT|garp-refresh", P + "|#|ATTR_SET|garp-refresh-repeat|4", P + "|#|ATTR_SET|garp-repeat|3",
          P + "|#|ATTR_SET|nopreempt|true", P + "|#|ATTR_SET|preempt-delay|10", P + "|#|ATTR_SET|version|3",
          P + "|#|ATTR_DEFAULT|group", P + "|#|ATTR_SET|source-ip|10.0.0.3", P + "|#|ATTR_DEFAULT|enable"}},
        {"the stored primary address is not sent again", {{"primary_virtual_ip", "10.0.0.1/24"}}, {}},
        {"another primary address",
         {{"primary_virtual_ip", "10.0.0.9"}},
         {P + "|#|ATTR_SET|primary-virtual-ip|10.0.0.9"}},
        {"a disabled instance may have no primary address",
         {{"primary_virtual_ip", ""}, {"enable", "false"}},
         {P + "|#|ATTR_DEFAULT|primary-virtual-ip", P + "|#|ATTR_DEFAULT|enable"}},
        {"the units held now are cleared, the requested ones created",
         {{"priorities", {{{"id", "0"}, {"unit", 0}, {"priority", 120}}, {{"unit", "7"}, {"priority", "90"}}}}},
         {priorities + "|#|OBJ_DEFAULT_BY_FILTER|units 1", priorities + "|#|OBJ_DEFAULT_BY_FILTER|units 7",
          priorities + "|#|OBJ_CREATE|u0", priorities + "|u0|#|ATTR_SET|priority|120", priorities + "|#|OBJ_CREATE|u7",
          priorities + "|u7|#|ATTR_SET|priority|90"}},
        {"an empty list of addresses removes every address",
         {{"virtual_ips", json::array()}},
         {vips + "|10.0.0.10/24|#|OBJ_DEFAULT", vips + "|10.0.0.11/32|#|OBJ_DEFAULT"}},
        {"addresses replaced",
         {{"virtual_ips", {{{"id", "0"}, {"addr", "10.0.0.12/24"}}}}},
         {vips + "|10.0.0.10/24|#|OBJ_DEFAULT", vips + "|10.0.0.11/32|#|OBJ_DEFAULT",
          vips + "|#|OBJ_CREATE|10.0.0.12/24"}},
    };
    for (auto const& r : rows) {
        // Seeded again for each row, because the rows expect the stored units, addresses and
        // primary address that an earlier row may have changed.
        seed();
        json resp = set_one(r.args);
        ASSERT_TRUE(resp.contains("data")) << r.name << ": " << resp.dump();
        EXPECT_EQ(transactions(), std::vector<texts>{r.commands}) << r.name;
        // This also proves that the reply comes from a read after the change and does not repeat
        // the request.
        EXPECT_EQ(resp, instance()) << r.name << ": the reply is the instance read again";
    }

    // A unit outside 0 to 4 is cleared again by a later change.
    seed();
    set_one({{"priorities", {{{"unit", "7"}, {"priority", "90"}}}}});
    // Throws away the commands of the setup change, so the next check sees the clearing alone.
    transactions();
    // The entry's id is "0" while its unit is 7, so the id must not be used in place of the unit.
    EXPECT_EQ(instance()["data"]["priorities"], (json{{{"id", "0"}, {"unit", 7}, {"priority", 90}}}));
    set_one({{"priorities", json::array()}});
    // The unit to clear is taken from what the device holds, since the empty request names none.
    EXPECT_EQ(transactions(), (std::vector<texts>{{priorities + "|#|OBJ_DEFAULT_BY_FILTER|units 7"}}));
    EXPECT_EQ(instance()["data"]["priorities"], json::array());
}

TEST_F(vrrp_changes_e2e, set_one_refusals_send_nothing) {
    // Collects the names in the order of the reply, so the comparisons below check the order of
    // the errors too.
    auto names = [](json const& resp) {
        texts out;
        for (auto const& e : resp["error"]["errors"]) out.push_back(e["name"].get<std::string>());
        return out;
    };
    // An instance that is being enabled needs a primary address. The same empty address is
    // accepted in the test above, where enable is false.
    json resp = set_one({{"enable", true}, {"primary_virtual_ip", ""}});
    EXPECT_EQ(names(resp), texts{"primary_virtual_ip"}) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][0]["desc"]["type"], "TYPE_IP_MASK_OPT");

    // Every error in one reply: the entry's id rides with its error.
    resp = set_one({{"priorities", {{{"id", "3"}, {"unit", "0"}, {"priority", "255"}}}},
                    {"virtual_ips", {{{"id", "1"}}}},
                    {"garp_delay", "61"},
                    {"authentication_algorithm", "sha"}});
    // Four members are wrong: an address entry without its address, a priority of 255, an unknown
    // algorithm and a delay of 61. The errors keep the order in which the members are checked,
    // which puts the priority at index 1.
    EXPECT_EQ(names(resp), (texts{"virtual_ips", "priority", "authentication_algorithm", "garp_delay"})) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][1]["desc"]["id"], "3") << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][1]["desc"]["type"], "TYPE_VRRP_ROUTER_PRIORITY");

    // A refused clear key is not echoed.
    resp = set_one({{"authentication_key", "far-too-long"}, {"authentication_key_input_mode", "ascii-text none"}});
    EXPECT_EQ(names(resp), texts{"authentication_key"}) << resp.dump();
    // The whole reply is searched, so the key may not appear in a message or a description either.
    EXPECT_EQ(resp.dump().find("far-too-long"), std::string::npos) << resp.dump();

    resp = set_one({{"priorities", {{{"unit", "u1"}, {"priority", "10"}}, {{"unit", "1"}}}}});
    // An entry that is malformed as a whole is reported under the list's name, once for each: the
    // first has a unit that is no number, the second lacks its priority.
    EXPECT_EQ(names(resp), (texts{"priorities", "priorities"})) << resp.dump();

    // 9 is a valid id without an instance, so this refusal comes from the lookup and not from the
    // check of the arguments.
    resp = call("configuration.bridges.vrrp.set_one", {{"id", "bridge 2"}, {"vrrp_id", "9"}, {"enable", true}});
    EXPECT_EQ(resp, error_400("vrrp not found"));
    // The transactions are read here for the first time in this test, so the check covers all the
    // refused calls above.
    EXPECT_TRUE(transactions().empty());
}

// A lookup whose read fails ends the change with that read's error: nothing
// is taken as absent (a create does not go on) or as "not found".
TEST_F(vrrp_changes_e2e, a_failed_lookup_answers_the_read_error_and_sends_nothing) {
    struct row {
        std::string method;
        json args;
        std::string refused;  // the reads refused
    };
    // The common settings have two rows because they depend on two reads: the list of bridges and
    // then the bridge itself. Refusing each in turn shows that neither failure is passed over.
    std::vector<row> const rows = {
        {"configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", "8"}}, "CA|ip-interfaces|vrrps|#|*"},
        {"configuration.bridges.vrrp.set_one", {{"id", "bridge 2"}, {"vrrp_id", "7"}, {"garp_delay", "5"}},
         "CA|ip-interfaces|vrrps|#|*"},
        {"configuration.bridges.vrrp.common.set_one", {{"id", "bridge 2"}, {"vrrp_forward_disable", "true"}},
         "CA|bridges|#|*"},
        {"configuration.bridges.vrrp.common.set_one", {{"id", "bridge 2"}, {"vrrp_forward_disable", "true"}},
         "CA|bridges|bridge 2|#|OBJ_GET*"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.method + " with " + r.refused + " refused");
        control({{"cmd", "cfg_log_clear"}});
        control({{"cmd", "cfg_refuse"}, {"pattern", r.refused}, {"text", "busy"}});
        json const resp = call(r.method, r.args);
        // Lifted at once, so that the next row meets its own refusal and no other.
        control({{"cmd", "cfg_refuse"}, {"clear", true}});
        // The device's text "busy" is kept at the end of the message, and the status is 500 in all
        // rows, whichever read failed.
        EXPECT_EQ(resp, (json{{"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: busy"}}}}));
        EXPECT_TRUE(transactions().empty());
    }
}

// The identifiers go into the commands as they are: one that cannot stand
// there is refused on its member, and nothing is sent.
TEST_F(vrrp_changes_e2e, an_identifier_that_cannot_stand_in_a_command_is_refused) {
    struct row {
        std::string method;
        json args;
        std::string name;  // the member refused
    };
    // In a command "|" parts the fields and "#" parts the path from the operation. Sent as it is,
    // "8|x" would add a field and "bridge 2#" would blur the end of the path.
    std::vector<row> const rows = {
        {"configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", "8|x"}}, "vrrp_id"},
        {"configuration.bridges.vrrp.create", {{"id", "bridge 2#"}, {"vrrp_id", "8"}}, "id"},
        {"configuration.bridges.vrrp.set_one", {{"id", "bridge 2|x"}, {"vrrp_id", "7"}, {"garp_delay", "5"}}, "id"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.method + " " + r.args.dump());
        control({{"cmd", "cfg_log_clear"}});
        json const resp = call(r.method, r.args);
        // Asserted before the entries are used, so that a reply of another shape ends the test
        // with its text printed.
        ASSERT_TRUE(resp.contains("error") && resp["error"].contains("errors")) << resp.dump();
        ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], r.name) << resp.dump();
        EXPECT_TRUE(transactions().empty());
    }
}

TEST_F(vrrp_changes_e2e, delete_goes_on_past_a_refusal) {
    // Adds a third instance that is not in the list to delete, so that something must be left at
    // the end.
    control({{"cmd", "cfg_apply"}, {"text", "ip-interfaces|vrrps|#|OBJ_CREATE|ipv4 8 bridge 2"}});
    json resp = call("configuration.bridges.vrrp.delete_by_ids_list", {{"id", "bridge 2"}, {"ids", {"7", "5", "3"}}});
    // Instance 5 does not exist. Its refusal does not stop the loop, so 3 is still deleted after
    // it, and the reply carries both the deleted ids and the error.
    EXPECT_EQ(resp["data"], (json{{"vrrps", {"7", "3"}}})) << resp.dump();
    ASSERT_EQ(resp["error"]["status"], 400) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"].size(), 1u);
    // Audited are the two deletions that took effect; the refused one leaves no record.
    EXPECT_EQ(accounting(), (texts{"deleted object 7 from page Network", "deleted object 3 from page Network"}));
    json left = call("configuration.bridges.vrrp.get_all", {{"id", "bridge 2"}});
    ASSERT_EQ(left["data"].size(), 1u) << left.dump();
    EXPECT_EQ(left["data"][0]["id"], 8);

    // An instance created again comes without the lists of the deleted one.
    call("configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", "7"}});
    // The seed gave instance 7 two addresses and two units, so empty lists show that the deletion
    // removed them with the instance.
    EXPECT_EQ(instance()["data"]["virtual_ips"], json::array());
    EXPECT_EQ(instance()["data"]["priorities"], json::array());

    // The deletions above are in the log as well, and the search below must find just what the
    // next two calls sent.
    control({{"cmd", "cfg_log_clear"}});
    // One list holds a number among its texts, the other call has separators in the bridge's id.
    // Instance 8 is valid and exists in both, yet it must not be deleted.
    for (json const& args :
         {json{{"id", "bridge 2"}, {"ids", {"8", 3}}}, json{{"id", "bridge 2|#|x"}, {"ids", {"8"}}}}) {
        resp = call("configuration.bridges.vrrp.delete_by_ids_list", args);
        EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
    }
    // The log may hold reads, so it is searched for a deletion instead of being compared with an
    // empty list.
    json const commands = control({{"cmd", "cfg_commands"}})["commands"];
    for (auto const& c : commands) EXPECT_EQ(c.get<std::string>().find("OBJ_DEFAULT"), std::string::npos) << c;
}

TEST_F(vrrp_changes_e2e, running_configuration_is_not_changed) {
    struct row {
        char const* method;
        json args;
    };
    for (auto const& r : std::vector<row>{
             {"configuration.bridges.vrrp.create", {{"id", "bridge 2"}, {"vrrp_id", "8"}}},
             {"configuration.bridges.vrrp.set_one", {{"id", "bridge 2"}, {"vrrp_id", "7"}, {"enable", true}}},
             {"configuration.bridges.vrrp.delete_by_ids_list", {{"id", "bridge 2"}, {"ids", {"7"}}}},
         })
        EXPECT_EQ(call_as(in_mode("RU"), r.method, r.args), error_400("Edit Mode not enabled")) << r.method;
    // Lookups are allowed in this mode, so each logged command is checked to be a read. Any
    // create, set or reset among them would fail here.
    json const commands = control({{"cmd", "cfg_commands"}})["commands"];
    for (auto const& c : commands) EXPECT_NE(c.get<std::string>().find("#|OBJ_GET"), std::string::npos) << c;
}

// The same configuration behind a running web server, which shows that the arguments and the reply
// survive the way through HTTP.
class vrrp_changes_webd : public testing_support::webd_device {};

TEST_F(vrrp_changes_webd, set_one_through_the_web_server) {
    // The wrapper ends the test if seeding fails inside the helper; otherwise the request would
    // run against a device without the instance.
    ASSERT_NO_FATAL_FAILURE(seed(kConfiguration));
    ASSERT_NO_FATAL_FAILURE(log_in(true));
    auto r = web->post(json{{"method", "configuration.bridges.vrrp.set_one"},
                            {"args", {{"id", "bridge 2"}, {"vrrp_id", "7"}, {"garp_delay", 9}, {"enable", true}}}});
    // Asserted before the body is parsed, so an error page is reported with its text and does not
    // end in a parse error.
    ASSERT_EQ(r.status, 200) << r.body;
    json data = json::parse(r.body)["data"];
    // The values come from the instance as read back after the change, so they show that the
    // device took them.
    EXPECT_EQ(data["garp_delay"], 9) << r.body;
    EXPECT_EQ(data["enable"], true) << r.body;
}

}  // namespace
