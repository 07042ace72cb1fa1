// A relationships.edit request through the dispatcher: the referring family's
// own set_one validates every referrer, a refused target answers 400 with the
// validation errors of each referrer, and nothing reaches the device.
#include <gtest/gtest.h>

#include "core/checks.h"
#include "core/command-guard.h"
#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/json-reflection.h"
#include "core/reply.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"
#include "utils/relationships.h"

using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

// SSID profiles per RADIUS profile, as the RADIUS family lists them.
bool ssids_per_radius_profile(json const& req, json& resp) {
    std::string id = req["args"]["id"];
    json all = {{"r1", {{{"ssid", "a"}}, {{"ssid", "b"}}}}, {"r2", {{{"ssid", "c"}}}}};
    // The 404 set here reaches the client as one entry of the errors list; the request itself is
    // answered with 400.
    if (!all.contains(id)) return rpc_error(resp, 404, "radius profile " + id + " not found");
    return rpc_success(resp, json{{id, all[id]}});
}

// The SSID family's set_one, reduced to the member it is asked to change.
bool ssid_set_one(json const& req, json& resp) {
    // args.id names the SSID to change and edit_mode becomes the mode of the command, so both have
    // to be present before they are read.
    if (!check_contains(req, resp, json{{"args.id", ""}, {"args.user.edit_mode", ""}})) return false;
    json const& args = req["args"];
    json errors = json::array();
    web_validate_string(errors, args, "radius_profile", "TYPE_STRING_COMMUNITY");
    // Returning before the command is built is what keeps a refused value off the hub.
    if (!errors.empty()) return rpc_errors_array(resp, errors);
    attr_params p;
    p.mode = args["user"]["edit_mode"];
    p.area = "wlc";
    p.object = "ssids";
    p.object_id = args["id"];
    p.name = "radius-profile";
    p.value2 = args["radius_profile"];
    return apply_command(p.perform_operation(ATTR_SET), resp);
}

bool radius_relationships_edit(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.relationships", json::array()}, {"args.user.edit_mode", ""}}))
        return false;
    json const& args = req["args"];
    // The mode is judged before the list, so a request in RU is answered with a single message and
    // not with an errors list.
    if (!check_edit_mode(resp, args["user"]["edit_mode"])) return false;
    json errors = json::array();
    if (!validate_relationships_changes_obj(args["relationships"], errors)) return rpc_errors_array(resp, errors);
    // Lists the SSIDs of each "from" profile and calls ssid_set_one for each of them. The first
    // lambda fills the arguments of the listing, the second those of the change: for r1 to r9 the
    // handler runs with id a, then b, and radius_profile r9. What goes wrong is collected in
    // errors.
    bool done = change_relationship_for_profile(
        args["user"], args["relationships"], [](json& a, std::string const& id) { a["id"] = id; },
        ssids_per_radius_profile,
        [](json& a, json const& related, char const*, char const* to) {
            a["id"] = related["ssid"];
            a["radius_profile"] = to;
        },
        ssid_set_one, errors);
    if (done) return rpc_generic_success(resp);
    return rpc_errors_array(resp, errors);
}

class RelationshipsDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        // The guard is reset before and after each test, so that a refusal noted in one cannot
        // turn up in the next.
        command_guard_reset();
        table_["configuration.test.radius_profiles.relationships.edit"] = radius_relationships_edit;
    }
    void TearDown() override { command_guard_reset(); }

    json edit(json relationships, std::string mode = "CA") {
        json req = {{"method", "configuration.test.radius_profiles.relationships.edit"},
                    {"args", {{"relationships", relationships}, {"user", {{"edit_mode", mode}, {"name", "admin"}}}}}};
        json resp;
        // The return value is dropped; the tests judge the body, which holds either data or error.
        hubrpc2_dispatch(&req, &resp, table_);
        return resp;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        // Keeps what was sent to target 3, which is where the ATTR_SET texts of these tests go.
        for (auto const& r : hub_.requests())
            if (r.header.target == 3) out.push_back(r.text());
        return out;
    }

    temp_root root_;
    scripted_hub hub_;
    method_table table_;
};

TEST_F(RelationshipsDispatch, RefusedTargetAnswersEveryReferrersErrorsAndSendsNothing) {
    json resp = edit(json::array({{{"from", "r1"}, {"to", "caf\xc3\xa9"}}, {{"from", "gone"}, {"to", "r2"}}}));
    ASSERT_TRUE(resp.contains("error")) << resp.dump();
    EXPECT_EQ(resp["error"]["status"], 400);
    json const& errors = resp["error"]["errors"];
    // r1 has two SSIDs, and each is validated by itself, which gives two errors; the unknown
    // profile gone adds the third. A failed change does not stop the one after it.
    ASSERT_EQ(errors.size(), 3u) << resp.dump();
    for (int i : {0, 1}) {
        EXPECT_EQ(errors[i]["name"], "radius_profile");
        EXPECT_EQ(errors[i]["desc"]["value"], "caf\xc3\xa9");
    }
    EXPECT_EQ(errors[2], (json{{"message", "radius profile gone not found"}, {"status", 404}}));
    EXPECT_TRUE(texts().empty());
}

TEST_F(RelationshipsDispatch, AcceptedChangeRunsOneCommandPerReferrer) {
    json resp = edit(json::array({{{"from", "r1"}, {"to", "r9"}}}));
    EXPECT_EQ(resp, (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    std::vector<std::string> sent = texts();
    // r1 lists a and b, so two commands go out. The change is accepted although the listing above
    // knows no r9.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find("wlc|ssids|a|#|ATTR_SET|radius-profile|r9"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("wlc|ssids|b|#|ATTR_SET|radius-profile|r9"), std::string::npos) << sent[1];
}

TEST_F(RelationshipsDispatch, MalformedListsAndRunningModeAreRefusedFirst) {
    json resp = edit(json::array({"r1"}));
    EXPECT_EQ(resp["error"]["errors"],
              json::array({{{"message", "invalid type of field `args.relationships.0`. Type should be object"},
                            {"status", 400}}}));
    resp = edit(json::array({{{"to", "r2"}}}));
    EXPECT_EQ(resp["error"]["errors"][0]["message"], "undefined field `args.relationships.0.from`");
    // The list is well formed here, so the mode alone can be the cause of the refusal.
    resp = edit(json::array({{{"from", "r1"}, {"to", "r9"}}}), "RU");
    EXPECT_EQ(resp["error"]["message"], "Edit Mode not enabled");
    EXPECT_TRUE(texts().empty());
}

}  // namespace
