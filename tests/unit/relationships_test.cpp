// Relationships between objects: the map, the validation of change lists and
// the execution of changes through fake related-objects and set_one handlers.
#include "utils/relationships.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

json const user = {{"name", "admin"}, {"hostname", "192.0.2.10"}, {"edit_mode", "CA"}, {"sid", "7"}};

TEST(Relationships, MapOfReferrersPerProfile) {
    auto match = [](json const& p, json const& o) { return o["radius_profile"] == p["id"]; };
    auto project = [](json const& o) { return json{{"ssid", o["id"]}}; };
    // The pointer must outlive the lambda, so it is taken by reference from the string inside the
    // profile. get<std::string>() would make a temporary, and the pointer would be left dangling.
    auto key = [](json const& p) { return p["id"].get_ref<std::string const&>().c_str(); };

    EXPECT_EQ(get_relationships(json::array(), json::array({{{"id", "s"}}}), match, project, key), json::object());
    // A profile that nothing refers to still gets an entry with an empty list, so a caller can
    // look up any profile it passed in.
    EXPECT_EQ(get_relationships(json::array({{{"id", "r1"}}, {{"id", "r2"}}}), json::array(), match, project, key),
              (json{{"r1", json::array()}, {"r2", json::array()}}));

    json profiles = json::array({{{"id", "r2"}}, {{"id", "r1"}}, {{"id", "r3"}}});
    json ssids = json::array({{{"id", "a"}, {"radius_profile", "r1"}},
                              {{"id", "b"}, {"radius_profile", "r2"}},
                              {{"id", "c"}, {"radius_profile", "r1"}}});
    // The keys come out sorted because json objects are ordered by key, although the profiles were
    // given as r2, r1, r3. Inside a list the referrers keep the order of the objects.
    EXPECT_EQ(get_relationships(profiles, ssids, match, project, key).dump(),
              R"({"r1":[{"ssid":"a"},{"ssid":"c"}],"r2":[{"ssid":"b"}],"r3":[]})");

    // A later profile with the same key replaces the earlier entry.
    json twice = json::array({{{"id", "r1"}, {"n", 1}}, {{"id", "r1"}, {"n", 2}}});
    // The first "r1" matches nothing and the second matches all three objects, so a size of 3
    // shows that the later entry was kept; the earlier one would give 0.
    auto only_second = [](json const& p, json const&) { return p["n"] == 2; };
    EXPECT_EQ(get_relationships(twice, ssids, only_second, project, key)["r1"].size(), 3u);
}

TEST(Relationships, ChangeListValidation) {
    struct row {
        json relationships;
        std::vector<std::string> messages;
    };
    // An entry reports only its first fault: an empty object complains about "from" and says
    // nothing of "to". A missing member is "undefined", but one set to null is present with the
    // wrong type. The number in the path is the entry's index, and a bad entry does not stop the
    // check of those after it.
    const row rows[] = {
        {json::array(), {}},
        {json::array({{{"from", "a"}, {"to", "b"}}}), {}},
        {json::object(), {"invalid type of field `args.relationships`. Type should be array"}},
        {"x", {"invalid type of field `args.relationships`. Type should be array"}},
        {json::array({"a"}), {"invalid type of field `args.relationships.0`. Type should be object"}},
        {json::array({json::object()}), {"undefined field `args.relationships.0.from`"}},
        {json::array({{{"from", 1}}}), {"invalid type of field `args.relationships.0.from`. Type should be string"}},
        {json::array({{{"from", "a"}}}), {"undefined field `args.relationships.0.to`"}},
        {json::array({{{"from", "a"}, {"to", nullptr}}}),
         {"invalid type of field `args.relationships.0.to`. Type should be string"}},
        {json::array({{{"from", "a"}, {"to", "b"}}, 7, {{"to", "b"}}, {{"from", "a"}, {"to", 2}}}),
         {"invalid type of field `args.relationships.1`. Type should be object",
          "undefined field `args.relationships.2.from`",
          "invalid type of field `args.relationships.3.to`. Type should be string"}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.relationships.dump());
        json errors = json::array();
        EXPECT_EQ(validate_relationships_changes_obj(r.relationships, errors), r.messages.empty());
        std::vector<std::string> messages;
        for (auto const& e : errors) {
            EXPECT_EQ(e["status"], 400);
            messages.push_back(e["message"]);
        }
        EXPECT_EQ(messages, r.messages);
    }
    // An error already in the list fails the validation.
    json errors = json::array({"earlier"});
    EXPECT_FALSE(validate_relationships_changes_obj(json::array(), errors));
}

// A fake device: SSID profiles referring to RADIUS profiles, changed by a set_one
// that refuses some targets the way a real handler does.
class relationship_changes : public ::testing::Test {
protected:
    // It maps each SSID profile to its RADIUS profile. A json object is walked in key order, so
    // "broken" is handled before "locked" although it is written after it.
    json ssids = {{"a", "r1"}, {"b", "r1"}, {"c", "r2"}, {"locked", "r3"}, {"broken", "r3"}};
    std::vector<json> related_requests;
    std::vector<json> set_requests;

    relationship_set_id set_id = [](json& args, std::string const& id) { args["id"] = id; };

    relationship_handler get_related = [this](json const& req, json& resp) {
        related_requests.push_back(req);
        std::string id = req["args"]["id"];
        if (id == "gone") {
            resp["error"] = {{"status", 404}, {"message", "radius profile gone not found"}};
            return false;
        }
        // This failure writes no error, so the code under test has to supply one itself.
        if (id == "silent") return false;
        json list = json::array();
        // The referrers are looked up in the current state, so a change that has already been made
        // is seen by the lookups after it.
        for (auto it = ssids.begin(); it != ssids.end(); ++it)
            if (it.value() == id) list.push_back({{"ssid", it.key()}});
        // The reply carries a second entry that was not asked for. The code must take only the
        // list under the requested id, or "a" would be changed by every request.
        resp["data"] = {{id, list}, {"unrelated", json::array({{{"ssid", "a"}}})}};
        return true;
    };

    // The arguments already hold the user when this is called, and the members are added to them.
    // "was" is there so that a test can see that the old name is passed in too.
    relationship_build_set build_set = [](json& args, json const& related, char const* from, char const* to) {
        args["id"] = related["ssid"];
        args["radius_profile"] = to;
        args["was"] = from;
    };

    relationship_handler set_one = [this](json const& req, json& resp) {
        set_requests.push_back(req);
        std::string id = req["args"]["id"];
        std::string to = req["args"]["radius_profile"];
        // This refusal has a list of errors instead of one message, to show how several errors
        // from a single call are collected. It is tested first, so it holds for any id.
        if (to == "bad name") {
            resp["error"] = {
                {"status", 400},
                {"errors",
                 {{{"name", "radius_profile"}, {"desc", "first"}}, {{"name", "radius_profile"}, {"desc", "second"}}}}};
            return false;
        }
        if (id == "locked") {
            resp["error"] = {{"status", 409}, {"message", "locked"}};
            return false;
        }
        if (id == "broken") return false;
        ssids[id] = to;
        return true;
    };

    bool run(json const& changes, json& errors) {
        // `errors` is an output: the call empties it before adding its own, as the "stale" entry
        // in the next test shows.
        return change_relationship_for_profile(user, changes, set_id, get_related, build_set, set_one, errors);
    }
};

TEST_F(relationship_changes, MovesEveryReferrerWithItsOwnSetOne) {
    json errors = {"stale"};
    EXPECT_TRUE(run(json::array({{{"from", "r1"}, {"to", "r9"}}}), errors));
    EXPECT_EQ(errors, json::array());
    EXPECT_EQ(ssids["a"], "r9");
    EXPECT_EQ(ssids["b"], "r9");
    EXPECT_EQ(ssids["c"], "r2");

    ASSERT_EQ(related_requests.size(), 1u);
    // The lookup carries the same user as the change itself, along with the id that set_id wrote
    // and nothing else.
    EXPECT_EQ(related_requests[0], (json{{"args", {{"user", user}, {"id", "r1"}}}}));
    ASSERT_EQ(set_requests.size(), 2u);
    // There is one set request per referrer, built afresh from the user: it holds what build_set
    // wrote and none of the lookup's leftovers.
    EXPECT_EQ(set_requests[0],
              (json{{"args", {{"user", user}, {"id", "a"}, {"radius_profile", "r9"}, {"was", "r1"}}}}));
    EXPECT_EQ(set_requests[1]["args"]["id"], "b");
}

TEST_F(relationship_changes, EdgeCasesOfTheChangeList) {
    json errors;
    EXPECT_TRUE(run(json::array(), errors));
    EXPECT_TRUE(related_requests.empty());

    // No referrers: nothing changed, no error.
    EXPECT_TRUE(run(json::array({{{"from", "r7"}, {"to", "r1"}}}), errors));
    // The lookup for r7 did run, which the count of related requests at the end of this test
    // relies on.
    EXPECT_TRUE(set_requests.empty());

    // "from" equal to "to" still runs set_one for each referrer, with the same value.
    EXPECT_TRUE(run(json::array({{{"from", "r1"}, {"to", "r1"}}}), errors));
    EXPECT_EQ(set_requests.size(), 2u);
    EXPECT_EQ(set_requests[0]["args"]["radius_profile"], "r1");

    // Two changes with the same "from" are both run, one after the other.
    set_requests.clear();
    EXPECT_TRUE(run(json::array({{{"from", "r2"}, {"to", "r5"}}, {{"from", "r2"}, {"to", "r6"}}}), errors));
    EXPECT_EQ(ssids["c"], "r5");  // the second change found no referrer of r2 any more
    ASSERT_EQ(set_requests.size(), 1u);
    EXPECT_EQ(related_requests.size(), 4u);
}

TEST_F(relationship_changes, FailuresAreCollectedAndTheRestGoesOn) {
    json errors;
    // The changes mix failing lookups, failing set calls and a last one that works, so the last
    // can only succeed if the earlier failures do not stop the run.
    json changes = json::array({{{"from", "gone"}, {"to", "r1"}},
                                {{"from", "r3"}, {"to", "r4"}},
                                {{"from", "r1"}, {"to", "bad name"}},
                                {{"from", "silent"}, {"to", "r1"}},
                                {{"from", "r2"}, {"to", "r8"}}});
    EXPECT_FALSE(run(changes, errors));
    // The errors stand in the order of the calls. An "errors" list is taken apart and its items
    // are added singly, so "a" and "b", both refused for the bad name, give two entries each. A
    // handler that fails without writing an error counts as "executing failed" with status 500,
    // once for "broken" and once for "silent".
    EXPECT_EQ(errors, json::array({
                          {{"status", 404}, {"message", "radius profile gone not found"}},
                          {{"status", 500}, {"message", "executing failed"}},  // "broken" wrote no error
                          {{"status", 409}, {"message", "locked"}},
                          {{"name", "radius_profile"}, {"desc", "first"}},
                          {{"name", "radius_profile"}, {"desc", "second"}},
                          {{"name", "radius_profile"}, {"desc", "first"}},
                          {{"name", "radius_profile"}, {"desc", "second"}},
                          {{"status", 500}, {"message", "executing failed"}},
                      }));
    // Changes that went through stay applied.
    EXPECT_EQ(ssids["c"], "r8");
    // Nothing is rolled back, and a refused move leaves its referrer where it was: "a" still
    // points to r1 after the bad name.
    EXPECT_EQ(ssids["a"], "r1");
}

}  // namespace
