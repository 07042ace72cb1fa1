// The RADIUS server's virtual server end to end: the plug-in against the
// simulated configuration manager (create, change, the device's refusals of
// NAS object groups, the overrides read with their pools and groups), and a
// get_one through the web-server harness.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/devsim.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// Calls the plug-in's methods by name and compares three things: the reply, the command texts the
// simulated configuration manager logged, and the accounting records. The fixture's tests put
// device state in place with apply(), call methods through data() when they must succeed, and read
// the log back with changes(). The log grows until it is cleared, so clear_log() has to come just
// before the step whose commands are compared. The last test goes through the web server instead,
// where login, edit mode and create must come in that order before the read.
std::string const kVserver = "configuration.aaa.radius_server.virtual_server.";

// Networks groups a NAS object group may name, and some it may not.
texts const kGroups = {
    "CA|object-group|networks|#|OBJ_CREATE|good",
    "CA|object-group|networks|good|ipranges|#|OBJ_CREATE|u2 10.0.0.6",
    "CA|object-group|networks|good|ipranges|#|OBJ_CREATE|u1 10.0.0.5",
    "CA|object-group|networks|#|OBJ_CREATE|wide",
    "CA|object-group|networks|wide|ipranges|#|OBJ_CREATE|u1 10.0.1.1-10.0.1.9",
    "CA|object-group|networks|#|OBJ_CREATE|empty",
    "CA|object-group|networks|#|OBJ_CREATE|twice",
    "CA|object-group|networks|twice|ipranges|#|OBJ_CREATE|u1 10.0.2.1",
    "CA|object-group|networks|twice|ipranges|#|OBJ_CREATE|u1 10.0.2.2",
    "CA|object-group|networks|#|OBJ_CREATE|far",
    "CA|object-group|networks|far|ipranges|#|OBJ_CREATE|u7 10.0.3.1",
};

class radius_vserver_e2e : public testing_support::plugin_device {
protected:
    radius_vserver_e2e() { breadcrumbs = "RADIUS server"; }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }

    // For calls that must succeed. The check is an EXPECT, so a refused call is reported but the
    // test goes on; resp is not const, so a missing "data" then reads as null and the comparisons
    // that follow fail on it.
    json data(std::string const& method, json args = json::object()) {
        json resp = call(method, std::move(args));
        EXPECT_TRUE(last_result) << method << ": " << resp.dump();
        return resp["data"];
    }
    // Hands the text to the simulator over its control channel, past the plug-in. The check on
    // "ok" makes a mistyped or refused set-up line fail here, with its text, and not later as a
    // puzzling reply.
    void apply(std::string const& text) {
        json const r = control({{"cmd", "cfg_apply"}, {"text", text}});
        EXPECT_EQ(r["ok"], true) << text << ": " << r.dump();
    }
    void clear_log() { control({{"cmd", "cfg_log_clear"}}); }
    // Returns the logged texts in order without the reads; the "|OBJ_GET" match also drops
    // "|OBJ_GET_BY_FILTER". A transaction is one text with its commands joined by newlines, so it
    // counts as one element.
    texts changes() {
        texts out;
        // Copied into a named value first: looping directly over the member of control()'s
        // temporary result would leave the loop with a dangling reference.
        json const sent = control({{"cmd", "cfg_commands"}})["commands"];
        for (auto const& c : sent)
            if (c.get<std::string>().find("|OBJ_GET") == std::string::npos) out.push_back(c);
        return out;
    }
    // Gives the records of the whole run so far. Clearing the command log does not touch them
    // here, so a test has to compare against an earlier count.
    texts audit_actions() {
        texts out;
        json const records = control({{"cmd", "accounting"}})["records"];
        for (auto const& r : records) out.push_back(r["action"]);
        return out;
    }
    // Clears the log after the create, so that changes() in the calling test starts with the
    // commands of its own first step.
    json create_vs1() {
        json created = data(kVserver + "create", {{"id", "vs1"}});
        clear_log();
        return created;
    }
};

TEST_F(radius_vserver_e2e, created_enabled_in_one_transaction_and_only_once) {
    EXPECT_EQ(data(kVserver + "get_all"), json::array());
    clear_log();
    json const created = data(kVserver + "create", {{"id", "vs1"}});
    // One element means one transaction. The create stands before the attribute because the object
    // must exist first, and only the first line carries the "@A|CA|" prefix. The enable command is
    // sent although the request named nothing but the id.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|virtual-servers|#|OBJ_CREATE|vs1\n"
                               "radius|virtual-servers|vs1|#|ATTR_SET|enable|true"});
    // The whole object is compared, so a new member or another default must be entered here. Only
    // "id" and "enable" were sent; the rest is what a server with nothing else set reads as.
    EXPECT_EQ(created, (json{{"id", "vs1"},
                             {"enable", true},
                             {"auth_port", 1812},
                             {"acct_port", 1813},
                             {"das_port", 3799},
                             {"das_enable", false},
                             {"mode", "local"},
                             {"proxy_pool", ""},
                             {"nas_object_group", ""},
                             {"nas_ip_address", ""},
                             {"displayed_nas_ip_address", ""},
                             {"ldap_profile", ""},
                             {"ssid_profiles", json::array()}}));
    EXPECT_EQ(data(kVserver + "get_all"), json::array({created}));
    EXPECT_EQ(call_as(in_mode("RU"), kVserver + "get_all")["data"], json::array()) << "not committed yet";

    clear_log();
    // The duplicate is answered with 400 and no change command goes out. The refusal of vs2 below
    // comes from the device instead, so it arrives with status 500 and the device's own wording.
    EXPECT_EQ(call(kVserver + "create", {{"id", "vs1"}}),
              (json{{"error", {{"message", "virtual server already created"}, {"status", 400}}}}));
    EXPECT_TRUE(changes().empty());
    // A second one is the device's to refuse.
    json const second = call(kVserver + "create", {{"id", "vs2"}});
    // Has to be an ASSERT: second is const, and indexing a const json with a key it lacks is
    // undefined.
    ASSERT_TRUE(second.contains("error")) << second.dump();
    EXPECT_EQ(second["error"]["status"], 500);
    EXPECT_NE(second["error"]["message"].get<std::string>().find("maximum"), std::string::npos) << second.dump();
    // The refused vs2 must leave nothing behind, so the list still holds vs1 alone.
    EXPECT_EQ(data(kVserver + "get_all").size(), 1u);

    // get_one and set_one word the same condition differently, "virtual server not found" and
    // "vserver not found". Both replies are compared whole, so the texts cannot be unified without
    // changing this test.
    EXPECT_EQ(call(kVserver + "get_one", {{"id", "vs2"}}),
              (json{{"error", {{"message", "virtual server not found"}, {"status", 400}}}}));
    EXPECT_EQ(call(kVserver + "set_one", {{"id", "vs2"}, {"enable", "true"}}),
              (json{{"error", {{"message", "vserver not found"}, {"status", 400}}}}));
    EXPECT_EQ(call_as(in_mode("RU"), kVserver + "create", {{"id", "vs3"}})["error"]["message"],
              "Edit Mode not enabled");
    EXPECT_EQ(call(kVserver + "max_count", json::object()), (json{{"data", {{"max_count", 1}}}}));

    clear_log();
    // The reply is keyed by the value passed as qiv_profiles_name: "virtual-servers" in the
    // request comes back as the member that lists the deleted ids.
    EXPECT_EQ(data(kVserver + "delete_by_ids_list", {{"ids", {"vs1"}}, {"qiv_profiles_name", "virtual-servers"}}),
              (json{{"virtual-servers", {"vs1"}}}));
    EXPECT_EQ(changes(), texts{"CA|radius|virtual-servers|vs1|#|OBJ_DEFAULT"});
    EXPECT_EQ(data(kVserver + "get_all"), json::array());
}

TEST_F(radius_vserver_e2e, set_one_sends_what_is_given_in_one_transaction) {
    create_vs1();
    json shown = data(kVserver + "set_one", {{"id", "vs1"}, {"auth_port", 1645}, {"enable", false}});
    // The member "enable" is given here as a boolean and further down as the string "true"; both
    // forms are accepted.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|virtual-servers|vs1|#|ATTR_SET|auth-port|1645\n"
                               "radius|virtual-servers|vs1|#|ATTR_SET|enable|false"});
    EXPECT_EQ(shown["auth_port"], 1645);
    EXPECT_EQ(shown["enable"], false);

    // "" resets, an absent member sends nothing; the LDAP profile goes to the
    // global object first.
    clear_log();
    shown = data(kVserver + "set_one", {{"id", "vs1"},
                                        {"auth_port", ""},
                                        {"ldap_profile", ""},
                                        {"mode", "proxy"},
                                        {"nas_ip_address", "192.0.2.10"},
                                        {"das_enable", "true"}});
    // The order of the commands is fixed by the plug-in and follows neither the request nor the
    // alphabet. The first line addresses "radius|#", not vs1, because the LDAP profile is stored
    // there.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|#|ATTR_DEFAULT|servers-ldap-profile\n"
                               "radius|virtual-servers|vs1|#|ATTR_DEFAULT|auth-port\n"
                               "radius|virtual-servers|vs1|#|ATTR_SET|nas-ip-address|192.0.2.10\n"
                               "radius|virtual-servers|vs1|#|ATTR_SET|mode|proxy\n"
                               "radius|virtual-servers|vs1|#|ATTR_SET|das-enable|true"});
    // The reset sent ATTR_DEFAULT, so the port set to 1645 above reads as 1812 again.
    EXPECT_EQ(shown["auth_port"], 1812);
    EXPECT_EQ(shown["mode"], "proxy");
    EXPECT_EQ(shown["nas_ip_address"], "192.0.2.10");
    // With no NAS object group set, the displayed address is the stored one.
    EXPECT_EQ(shown["displayed_nas_ip_address"], "192.0.2.10");
    EXPECT_EQ(shown["das_enable"], true);

    // The LDAP profile is the global object's, and its change is audited.
    clear_log();
    // The earlier changes of this test may have left records too, so the count is taken right
    // before the call that is checked.
    size_t const audited = audit_actions().size();
    shown = data(kVserver + "set_one", {{"id", "vs1"}, {"ldap_profile", "corp"}});
    EXPECT_EQ(changes(), texts{"@A|CA|radius|#|ATTR_SET|servers-ldap-profile|corp"});
    EXPECT_EQ(shown["ldap_profile"], "corp");
    texts const actions = audit_actions();
    // Exactly one new record, which also makes sure that back() below is the record of this
    // change.
    ASSERT_EQ(actions.size(), audited + 1);
    EXPECT_NE(actions.back().find("ldap_profile"), std::string::npos) << actions.back();
    EXPECT_NE(actions.back().find("corp"), std::string::npos) << actions.back();

    // Refused before anything is sent, every error in one reply.
    clear_log();
    // Each member except the id is bad in its own way: "yes" is no boolean, "0" no port, "any" no
    // group name that is taken, and the profile name is 32 characters long.
    json const refused = call(kVserver + "set_one", {{"id", "vs1"},
                                                     {"enable", "yes"},
                                                     {"acct_port", "0"},
                                                     {"nas_object_group", "any"},
                                                     {"ldap_profile", std::string(32, 'l')}});
    ASSERT_TRUE(refused.contains("error")) << refused.dump();
    EXPECT_EQ(refused["error"]["status"], 400);
    texts named;
    for (auto const& e : refused["error"]["errors"]) named.push_back(e["name"]);
    // The comparison depends on order: the errors come in the order of the plug-in's checks, not
    // sorted by name.
    EXPECT_EQ(named, (texts{"acct_port", "enable", "nas_object_group", "ldap_profile"}));
    EXPECT_TRUE(changes().empty());
}

TEST_F(radius_vserver_e2e, nas_object_group_refusals_land_on_the_field) {
    // The groups must exist before a server names them, since the device checks a group at the
    // moment it is set.
    for (auto const& line : kGroups) apply(line);
    create_vs1();
    struct refusal {
        char const* group;
        char const* type;
        char const* text;
    };
    for (auto const& c : std::vector<refusal>{
             {"wide", "TYPE_NAS_OBJECT_GROUP_ONE_ADDRESS", "more than one address in ip range"},
             {"empty", "TYPE_NAS_OBJECT_GROUP_EACH_UNIT",
              "must contain ip range and number of ip ranges must not exceed 1"},
             {"twice", "TYPE_NAS_OBJECT_GROUP_EACH_UNIT",
              "must contain ip range and number of ip ranges must not exceed 1"},
             {"far", "TYPE_NAS_OBJECT_GROUP_UNIT_ID", "cannot use ip address"},
         }) {
        SCOPED_TRACE(c.group);
        // A recognised refusal becomes a field error with status 400 and has no "message" member,
        // unlike the unrecognised one after the loop, which keeps status 500.
        EXPECT_EQ(
            call(kVserver + "set_one", {{"id", "vs1"}, {"nas_object_group", c.group}}),
            (json{{"error",
                   {{"status", 400},
                    {"errors", {{{"name", "nas_object_group"}, {"desc", {{"msg", c.text}, {"type", c.type}}}}}}}}}));
    }
    // A refusal no rule knows keeps the device's text.
    json const other = call(kVserver + "set_one", {{"id", "vs1"}, {"nas_object_group", "missing"}});
    EXPECT_EQ(other, (json{{"error", {{"message", "nas object group missing not found"}, {"status", 500}}}}));

    json const shown =
        data(kVserver + "set_one", {{"id", "vs1"}, {"nas_object_group", "good"}, {"nas_ip_address", "192.0.2.10"}});
    EXPECT_EQ(shown["nas_object_group"], "good");
    EXPECT_EQ(shown["nas_ip_address"], "") << "the group's address stands for the stored one";
    // The range of u2 was created before that of u1, so simply taking the first one created would
    // give 10.0.0.6.
    EXPECT_EQ(shown["displayed_nas_ip_address"], "10.0.0.5") << "the range of this unit";
    // Only the group is reset and the address is not sent again, so its return shows that the
    // device kept it while the group hid it.
    EXPECT_EQ(data(kVserver + "set_one", {{"id", "vs1"}, {"nas_object_group", ""}})["nas_ip_address"], "192.0.2.10");
}

TEST_F(radius_vserver_e2e, overrides_read_with_their_pools_and_groups) {
    for (auto const& line : kGroups) apply(line);
    apply("CA|radius|upstream-pools|#|OBJ_CREATE|p1");
    apply("CA|radius|upstream-pools|p1|#|ATTR_SET|server-type|acct");
    apply("CA|wlc|ssids|#|OBJ_CREATE|guest");
    apply("CA|wlc|ssids|guest|#|ATTR_SET|ssid|4775657374204e6574");  // "Guest Net"
    apply("CA|wlc|ssids|#|OBJ_CREATE|staff");
    // The overrides below live under the path of vs1, so the server has to be created before they
    // are applied.
    create_vs1();
    std::string const overrides = "CA|radius|virtual-servers|vs1|ssid-profiles";
    apply(overrides + "|#|OBJ_CREATE|guest");
    apply(overrides + "|guest|#|ATTR_SET|proxy-pool|p1");
    apply(overrides + "|guest|#|ATTR_SET|mode|proxy");
    apply(overrides + "|guest|#|ATTR_SET|nas-ip-address|192.0.2.20");
    apply(overrides + "|#|OBJ_CREATE|staff");
    apply(overrides + "|staff|#|ATTR_SET|nas-object-group|good");
    // An override outlives its SSID profile, and then shows no SSID name.
    apply("CA|wlc|ssids|staff|#|OBJ_DEFAULT");

    // The SSID name is the one configured for the override's profile.
    json const shown = data(kVserver + "get_one", {{"id", "vs1"}});
    EXPECT_EQ(shown["ssid_profiles"], (json{{{"id", "guest"},
                                             {"mode", "proxy"},
                                             {"proxy_pool", "p1"},
                                             {"server_type", "acct"},
                                             {"ssid", "Guest Net"},
                                             {"nas_object_group", ""},
                                             {"nas_ip_address", "192.0.2.20"},
                                             {"displayed_nas_ip_address", "192.0.2.20"}},
                                            {{"id", "staff"},
                                             {"mode", "local"},
                                             {"proxy_pool", ""},
                                             {"server_type", ""},
                                             {"ssid", ""},
                                             {"nas_object_group", "good"},
                                             {"nas_ip_address", ""},
                                             {"displayed_nas_ip_address", "10.0.0.5"}}}));
    // An override's group is checked when it is set, as the server's is.
    json const refused =
        control({{"cmd", "cfg_apply"}, {"text", overrides + "|guest|#|ATTR_SET|nas-object-group|far"}});
    // control() is called directly because apply() would count the refusal as a failure. The
    // device's text comes in "payload".
    EXPECT_EQ(refused["ok"], false);
    EXPECT_NE(refused["payload"].get<std::string>().find("cannot use ip address"), std::string::npos) << refused.dump();
}

// Through the harness, after a login and with the edit mode taken.
TEST(radius_vserver_webd, get_one_after_a_login) {
    // The objects are destroyed in reverse order of declaration: the web server first, then the
    // device, and the temporary root last.
    testing_support::temp_root root;
    testing_support::devsim_process device;
    ASSERT_TRUE(device.ready());
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    // Without edit mode the create is refused with "Edit Mode not enabled".
    auto r = web.post(json{{"method", "configuration.edit_mode.enable"}, {"args", json::object()}});
    ASSERT_EQ(r.json()["data"]["status"], "configuration edit mode enabled") << r.body;
    r = web.post(json{{"method", kVserver + "create"}, {"args", {{"id", "vs1"}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    r = web.post(json{{"method", kVserver + "get_one"}, {"args", {{"id", "vs1"}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["data"]["enable"], true) << r.body;
    // The 13 members are those of the full object compared in the create test, so a member added
    // there changes this number as well.
    EXPECT_EQ(r.json()["data"].size(), 13u) << r.body;
}

}  // namespace
