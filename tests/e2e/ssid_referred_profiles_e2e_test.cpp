// The profiles SSID profiles refer to (RADIUS-client, portal, policy) end to
// end: the plug-in against the simulated device, with the SSID profiles that
// name them listed and re-pointed through the SSID family.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "core/method-table.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

using testing_support::kOk;

// Checks the RADIUS, portal and policy profiles that SSID profiles name, by calling the plug-in
// and comparing its replies with the transactions the device received. Tests seed() the
// datastores, which also clears the device's log, or create a profile, then use transactions() to
// drop earlier commands before the step they check. Re-pointing is run for the RADIUS and portal
// families from one table; the other tests cover creating, setting and copying profiles and the
// listings by band. References are read back through the SSID family, because they are stored in
// the SSID profile and not in the profile it names.
class ssid_referred_profiles_e2e : public testing_support::plugin_device {
protected:
    ssid_referred_profiles_e2e() {
        as = testing_support::caller{"alice", "198.51.100.7", "CA", 7};
        breadcrumbs = "Wireless";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }
    // Fills both datastores with the lines and clears the command log, so that later checks do not
    // meet the seeding. A failed seed is reported with the device's own reply.
    void seed(texts const& lines) {
        json r = device.control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
        device.control({{"cmd", "cfg_log_clear"}});
    }
    std::string dump() { return device.control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"]; }
    // Gives null when the reply is an error, so a failed read shows up as a mismatch in the
    // caller.
    json ssid(std::string const& id) {
        return call("configuration.wlc.ssid_profiles.get_one", {{"id", id}}).value("data", json());
    }
    // The transactions sent since the last look, without the SSID family's own reads.
    std::vector<texts> sent() { return transactions(); }
    texts actions() { return testing_support::accounting_actions(device); }
    // Finds lines by a piece of their text, so callers pass a piece long enough to single out the
    // change they mean.
    texts audit_lines_naming(std::string const& member) {
        texts out;
        for (auto const& line : testing_support::audit_command_lines())
            if (line.find(member) != std::string::npos) out.push_back(line);
        return out;
    }
};

// The two families whose SSID profiles are re-pointed by relationships.edit.
struct repointing {
    // Ends in a dot, so a method name can be added directly.
    std::string prefix;  // method prefix
    std::string list;    // the family's list
    // Written with underscores as in the JSON; attribute_of() turns it into the device's spelling.
    std::string member;  // the SSID profile's member
};
// Policy profiles are not in this table because they have no relationships.edit, as the end of
// their own test checks.
repointing const kRepointing[] = {
    {"configuration.wlc.radius_profiles.", "radius-profiles", "radius_profile"},
    {"configuration.wlc.portal_profiles.", "portal-profiles", "portal_profile"},
};

// Works on its own copy of the name: "radius_profile" becomes "radius-profile", and the caller's
// string keeps its underscores.
std::string attribute_of(std::string member) {
    for (auto& c : member)
        if (c == '_') c = '-';
    return member;
}

TEST_F(ssid_referred_profiles_e2e, ssids_are_listed_and_repointed_each_audited) {
    for (auto const& f : kRepointing) {
        // Adds the method prefix to a failure message, as the same checks run once per family.
        SCOPED_TRACE(f.prefix);
        std::string const attr = attribute_of(f.member);
        // Both s1 and s2 name p1, while s3 names nothing and has to stay out of the lists and the
        // changes. The description is given as hex, 6f6e65 for "one".
        seed({"wlc|" + f.list + "|#|OBJ_CREATE|p1", "wlc|" + f.list + "|#|OBJ_CREATE|p2",
              "wlc|" + f.list + "|#|OBJ_CREATE|p3", "wlc|ssids|#|OBJ_CREATE|s1",
              "wlc|ssids|s1|#|ATTR_SET|description|6f6e65", "wlc|ssids|s1|#|ATTR_SET|" + attr + "|p1",
              "wlc|ssids|#|OBJ_CREATE|s2", "wlc|ssids|s2|#|ATTR_SET|" + attr + "|p1", "wlc|ssids|#|OBJ_CREATE|s3"});
        json const both = {{{"description", "one"}, {"ssid", "s1"}}, {{"description", ""}, {"ssid", "s2"}}};
        EXPECT_EQ(call(f.prefix + "relationship_ssids", {{"id", "p1"}}), (json{{"data", {{"p1", both}}}}));
        // Profiles that no SSID profile names are listed with an empty array.
        EXPECT_EQ(call(f.prefix + "relationship_ssids_all"),
                  (json{{"data", {{"p1", both}, {"p2", json::array()}, {"p3", json::array()}}}}));
        EXPECT_EQ(call(f.prefix + "relationship_ssids", {{"id", "nope"}})["error"]["message"], "profile not found");
        // Drops the commands logged so far, so that sent() below shows the edit alone.
        transactions();
        // The accounting records are not cleared between families, so the count before the edit
        // marks where its own records begin.
        texts const accounted_before = actions();
        json resp = call(f.prefix + "relationships.edit", {{"relationships", {{{"from", "p1"}, {"to", "p2"}}}}});
        ASSERT_TRUE(last_result) << resp.dump();
        EXPECT_EQ(resp, kOk);
        // Each SSID profile gets a transaction of its own holding one command, which is what
        // allows one to fail while the other goes through.
        EXPECT_EQ(sent(), (std::vector<texts>{{"wlc|ssids|s1|#|ATTR_SET|" + attr + "|p2"},
                                              {"wlc|ssids|s2|#|ATTR_SET|" + attr + "|p2"}}));
        EXPECT_EQ(ssid("s1")[f.member], "p2");
        EXPECT_EQ(ssid("s2")[f.member], "p2");
        EXPECT_EQ(ssid("s3")[f.member], "");
        texts const accounted = actions();
        std::string const moved = "set attr " + f.member + " from \"p1\" to \"p2\" from page Wireless";
        // Compares the records added since the edit, one per SSID profile moved. The cast gives
        // the iterator a signed offset.
        EXPECT_EQ(texts(accounted.begin() + static_cast<long>(accounted_before.size()), accounted.end()),
                  (texts{moved, moved}));
        // The quoted names are part of the search, so the move from p1 to p2 is not confused with
        // the later ones.
        texts const lines = audit_lines_naming(f.member + " from \"p1\" to \"p2\"");
        EXPECT_EQ(lines.size(), 2u) << "one audit line per SSID profile re-pointed";

        // One SSID profile refused by the device: its error is listed, the other is moved.
        control({{"cmd", "cfg_refuse"}, {"pattern", "@A|CA|wlc|ssids|s1|*"}, {"text", "s1 is locked"}});
        // Both SSID profiles name p2 by now, but the refusal set above matches the transactions
        // for s1.
        resp = call(f.prefix + "relationships.edit", {{"relationships", {{{"from", "p2"}, {"to", "p3"}}}}});
        EXPECT_FALSE(last_result);
        ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
        // The device's own text reaches the caller within the listed error.
        EXPECT_NE(resp["error"]["errors"][0].dump().find("s1 is locked"), std::string::npos) << resp.dump();
        // The refusal has to be lifted here, or it would still be in force for the second family.
        control({{"cmd", "cfg_refuse"}, {"clear", true}});
        // A failure does not undo the rest: s1 stays on p2 and s2 has moved to p3.
        EXPECT_EQ(ssid("s1")[f.member], "p2");
        EXPECT_EQ(ssid("s2")[f.member], "p3");

        // "to" "" detaches.
        transactions();
        resp = call(f.prefix + "relationships.edit", {{"relationships", {{{"from", "p3"}, {"to", ""}}}}});
        ASSERT_TRUE(last_result) << resp.dump();
        // The attribute is reset to its default instead of being set to an empty value. Only s2 is
        // touched, since s1 stayed on p2.
        EXPECT_EQ(sent(), (std::vector<texts>{{"wlc|ssids|s2|#|ATTR_DEFAULT|" + attr}}));
        EXPECT_EQ(ssid("s2")[f.member], "");
        EXPECT_EQ(call(f.prefix + "relationship_ssids", {{"id", "p3"}}), (json{{"data", {{"p3", json::array()}}}}));
    }
}

TEST_F(ssid_referred_profiles_e2e, relationships_edit_in_the_running_configuration) {
    // Each family has a p1 but no p2; the expected errors are about the mode and do not mention
    // that.
    seed({"wlc|portal-profiles|#|OBJ_CREATE|p1", "wlc|radius-profiles|#|OBJ_CREATE|p1"});
    json const change = {{"relationships", {{{"from", "p1"}, {"to", "p2"}}}}};
    // The portal family refuses the mode as a bad parameter, while the RADIUS family answers with
    // a message of its own. Clients can see the difference, so both texts are fixed here.
    json resp = call_as(in_mode("RU"), "configuration.wlc.portal_profiles.relationships.edit", change);
    EXPECT_FALSE(last_result);
    EXPECT_EQ(
        resp,
        (json{{"error",
               {{"status", 400}, {"message", "parameter 'edit_mode' has invalid value 'RU'. Valid values: [CA]"}}}}));
    resp = call_as(in_mode("RU"), "configuration.wlc.radius_profiles.relationships.edit", change);
    EXPECT_EQ(resp["error"]["message"], "Edit Mode not enabled") << resp.dump();
    EXPECT_TRUE(transactions().empty());
}

std::string const kPortal = "configuration.wlc.portal_profiles.";

TEST_F(ssid_referred_profiles_e2e, portal_profile_changes) {
    json resp = call(kPortal + "create", {{"id", "guest"}});
    ASSERT_TRUE(last_result) << resp.dump();
    // The complete profile as a client would read it, kept so that it can be sent back unchanged.
    json const fresh = call(kPortal + "get_one", {{"id", "guest"}})["data"];
    EXPECT_EQ(fresh.size(), 11u) << fresh.dump();
    EXPECT_EQ(fresh["verification_mode"], "none");
    EXPECT_EQ(fresh["age_timeout"], 3600);
    std::string const before = dump();
    // Every default that get_one reports has to be acceptable to set_one, otherwise a client could
    // not save a profile it had just opened.
    resp = call(kPortal + "set_one", fresh);
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(dump(), before) << "a new profile passes its own set_one and changes nothing";
    transactions();

    // The timeout equals the default shown above and is still written, so a given value is sent
    // without comparing it with the stored one.
    resp = call(kPortal + "set_one", {{"id", "guest"}, {"age_timeout", 3600}, {"http_auth_disable", true}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(transactions(), (std::vector<texts>{{"wlc|portal-profiles|guest|#|ATTR_SET|age-timeout|3600",
                                                   "wlc|portal-profiles|guest|#|ATTR_SET|http-auth-disable|true"}}));
    EXPECT_EQ(resp["data"]["age_timeout"], 3600);
    EXPECT_EQ(resp["data"]["http_auth_disable"], true);

    // Gives several members a value, so that the next call has something to clear.
    resp = call(kPortal + "set_one", {{"id", "guest"},
                                      {"verification_mode", "radius"},
                                      {"redirect_url", "http://portal.example.com/login"},
                                      {"virtual_portal_name", "lobby"},
                                      {"domain_white_list", "guests"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(resp["data"]["verification_mode"], "radius");
    EXPECT_EQ(resp["data"]["virtual_portal_name"], "lobby");
    transactions();
    // An empty text resets its attribute. That also goes for redirect_url_custom and
    // ip_white_list, which were not set before, so five commands are expected and not three.
    resp = call(kPortal + "set_one", {{"id", "guest"},
                                      {"redirect_url", ""},
                                      {"redirect_url_custom", ""},
                                      {"virtual_portal_name", ""},
                                      {"domain_white_list", ""},
                                      {"ip_white_list", ""}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(transactions(), (std::vector<texts>{{
                                  "wlc|portal-profiles|guest|#|ATTR_DEFAULT|redirect-url",
                                  "wlc|portal-profiles|guest|#|ATTR_DEFAULT|redirect-url-custom",
                                  "wlc|portal-profiles|guest|#|ATTR_DEFAULT|virtual-portal-name",
                                  "wlc|portal-profiles|guest|#|ATTR_DEFAULT|domain-white-list",
                                  "wlc|portal-profiles|guest|#|ATTR_DEFAULT|ip-white-list",
                              }}));
    EXPECT_EQ(resp["data"]["redirect_url"], "");
    EXPECT_EQ(resp["data"]["domain_white_list"], "");

    struct refused {
        json change;
        std::string field;
        // Left empty where the wording of the error is not compared.
        std::string msg;
    };
    // An empty timeout is refused, unlike the texts above, where "" means a reset. The value "a|b"
    // contains the command separator and must be stopped before it gets into a command.
    refused const rows[] = {
        {{{"age_timeout", ""}}, "age_timeout", ""},
        {{{"age_timeout", 604801}}, "age_timeout", ""},
        {{{"verification_mode", "x"}}, "verification_mode", "invalid value"},
        {{{"verification_mode", "a|b"}}, "verification_mode", "invalid value"},
        {{{"disconnect_on_reject", "yes"}}, "disconnect_on_reject", "invalid value"},
        {{{"http_auth_disable", "yes"}}, "http_auth_disable", "invalid value"},
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.change.dump());
        // The row is const, so the id is added to a copy.
        json args = row.change;
        args["id"] = "guest";
        resp = call(kPortal + "set_one", args);
        EXPECT_FALSE(last_result);
        ASSERT_EQ(resp["error"]["status"], 400) << resp.dump();
        // One bad member must give exactly one error, and this also guards the index below.
        ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
        json const& e = resp["error"]["errors"][0];
        EXPECT_EQ(e["name"], row.field);
        if (!row.msg.empty()) {
            EXPECT_EQ(e["desc"]["msg"], row.msg) << e.dump();
        }
        // Reading the transactions clears them as well, so each row starts with an empty log.
        EXPECT_TRUE(transactions().empty()) << "nothing sent";
    }
    // The error also lists the values that would have been accepted.
    resp = call(kPortal + "set_one", {{"id", "guest"}, {"verification_mode", "x"}});
    EXPECT_EQ(resp["error"]["errors"][0]["desc"]["values"], (json{"none", "radius", "external"})) << resp.dump();

    EXPECT_EQ(call(kPortal + "max_count"), (json{{"data", {{"max_count", 10}}}}));
    resp = call(kPortal + "copy", {{"id", "guest"}, {"new_id", "guest2"}});
    ASSERT_TRUE(last_result) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 2u) << resp.dump();
    EXPECT_EQ(resp["data"][1]["id"], "guest2");
    // The copy takes over the mode set earlier and not the default of a new profile.
    EXPECT_EQ(resp["data"][1]["verification_mode"], "radius");
}

std::string const kPolicy = "configuration.wlc.policy_profiles.";

TEST_F(ssid_referred_profiles_e2e, policy_profile_changes) {
    json resp = call(kPolicy + "create", {{"id", "p1"}});
    ASSERT_TRUE(last_result) << resp.dump();
    json const fresh = call(kPolicy + "get_one", {{"id", "p1"}})["data"];
    EXPECT_EQ(fresh.size(), 29u) << fresh.dump();
    // While the mode is "off", the enable member is false and the rate is empty.
    EXPECT_EQ(fresh["unknown_unicast_input_mode"], "off");
    EXPECT_EQ(fresh["unknown_unicast_input_enable"], false);
    EXPECT_EQ(fresh["unknown_unicast_input_rate"], "");
    std::string const before = dump();
    // The profile goes back with its empty rates and "off" modes, so set_one has to accept these
    // as well as report them.
    resp = call(kPolicy + "set_one", fresh);
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(dump(), before) << "a new profile passes its own set_one and changes nothing";

    transactions();
    resp = call(kPolicy + "set_one", {{"id", "p1"}, {"station_input_mode", "off"}, {"vap_input_rate", 2000}});
    ASSERT_TRUE(last_result) << resp.dump();
    // The mode "off" is expressed by resetting the attribute, not by writing a value. The rate is
    // stored although no mode has been set for that direction.
    EXPECT_EQ(transactions(), (std::vector<texts>{{"wlc|policy-profiles-ap|p1|#|ATTR_DEFAULT|station-input-mode",
                                                   "wlc|policy-profiles-ap|p1|#|ATTR_SET|vap-input-rate|2000"}}));

    // Turns on the input direction and gives a rate to the output direction, which stays off.
    resp = call(kPolicy + "set_one", {{"id", "p1"}, {"vap_input_mode", "shape"}, {"vap_output_rate", 1000}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(transactions(), (std::vector<texts>{{"wlc|policy-profiles-ap|p1|#|ATTR_SET|vap-input-mode|shape",
                                                   "wlc|policy-profiles-ap|p1|#|ATTR_SET|vap-output-rate|1000"}}));
    EXPECT_EQ(resp["data"]["vap_input_mode"], "shape");
    // Nobody sent this member; it follows from the mode, which is now "shape".
    EXPECT_EQ(resp["data"]["vap_input_enable"], true);
    // This is the rate from the previous call, which was kept while the direction was off. It was
    // sent as the number 2000 and comes back as text.
    EXPECT_EQ(resp["data"]["vap_input_rate"], "2000");
    EXPECT_EQ(resp["data"]["vap_output_rate"], "") << "a direction that is off shows no rate";

    // The call is accepted, yet enable alone changes nothing on the device; a direction is
    // switched through its mode.
    resp = call(kPolicy + "set_one", {{"id", "p1"}, {"station_input_enable", true}});
    ASSERT_TRUE(last_result) << resp.dump();
    // Passes both when no transaction was sent and when one was sent without commands.
    for (auto const& t : transactions()) EXPECT_TRUE(t.empty()) << t.front();

    // Both members are bad, and one reply reports them together. A rate of "0" is outside the
    // type, so it cannot be used to switch a direction off.
    resp = call(kPolicy + "set_one", {{"id", "p1"}, {"vap_input_mode", "fast"}, {"vap_input_rate", "0"}});
    EXPECT_FALSE(last_result);
    ASSERT_EQ(resp["error"]["errors"].size(), 2u) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "vap_input_mode");
    EXPECT_EQ(resp["error"]["errors"][0]["desc"]["type"], "TYPE_WLC_POLICY_AP_MODE");
    EXPECT_EQ(resp["error"]["errors"][1]["name"], "vap_input_rate");
    EXPECT_EQ(resp["error"]["errors"][1]["desc"]["type"], "TYPE_WLC_POLICY_AP_RATE");
    EXPECT_TRUE(transactions().empty());

    EXPECT_EQ(call(kPolicy + "max_count"), (json{{"data", {{"max_count", 100}}}}));
    // Looks in the method table itself, so this shows that the method is not registered, not
    // merely that a call to it fails.
    EXPECT_EQ(get_method_table().count(kPolicy + "relationships.edit"), 0u);
}

TEST_F(ssid_referred_profiles_e2e, policy_profiles_list_their_ssids_with_the_band) {
    // Here s1 names p1 for two bands and p2 for a third, and s2 names p1 for 6g. No SSID profile
    // names p3.
    seed({"wlc|policy-profiles-ap|#|OBJ_CREATE|p1", "wlc|policy-profiles-ap|#|OBJ_CREATE|p2",
          "wlc|policy-profiles-ap|#|OBJ_CREATE|p3", "wlc|ssids|#|OBJ_CREATE|s1",
          "wlc|ssids|s1|#|ATTR_SET|policy-profile-ap-2g|p1", "wlc|ssids|s1|#|ATTR_SET|policy-profile-ap-6g|p1",
          "wlc|ssids|s1|#|ATTR_SET|policy-profile-ap-5g|p2", "wlc|ssids|#|OBJ_CREATE|s2",
          "wlc|ssids|s2|#|ATTR_SET|description|74776f", "wlc|ssids|s2|#|ATTR_SET|policy-profile-ap-6g|p1"});
    // An SSID profile appears once per policy profile even if it names it for two bands: s1 has p1
    // for 2g and 6g and is listed with 2g.
    json const p1 = {{{"band", "2g"}, {"description", ""}, {"ssid", "s1"}},
                     {{"band", "6g"}, {"description", "two"}, {"ssid", "s2"}}};
    EXPECT_EQ(call(kPolicy + "relationship_ssids", {{"id", "p1"}}), (json{{"data", {{"p1", p1}}}}));
    // The same s1 is listed again under p2 with the band 5g, and the unused p3 has an empty list.
    EXPECT_EQ(
        call(kPolicy + "relationship_ssids_all"),
        (json{{"data",
               {{"p1", p1}, {"p2", {{{"band", "5g"}, {"description", ""}, {"ssid", "s1"}}}}, {"p3", json::array()}}}}));
}

}  // namespace
