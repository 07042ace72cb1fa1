// The family engine on a small family of its own ("widgets", referred to by
// "gadgets" that live in the test), through the dispatcher against a
// scripted hub: relationships over empty and partly referred families,
// re-pointing with a refusing referrer, a create whose follow-up is
// refused with it, and nested reads run only for the objects a reply shows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/family-engine.h"
#include "core/hub-rpc2.h"
#include "core/reply.h"
#include "web-log/audit-writers.h"
#include "support/keyed_hub.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::texts;

namespace {

// Widget record, 45 bytes: flags at 4, name char[32] at 13.
constexpr size_t kSize = 45;
// Both the rule below and changes() compare against this exact text to tell the list read from a
// change, so a list request that differed by one character would count as a change.
std::string const kRead = "CA|wlc|widgets|#|OBJ_GET_BY_FILTER|all";

// Zero filling pads the name with NULs, and replacing as many bytes as the name has keeps the
// record at 45 bytes. This holds for names of up to 32 characters, since 13 + 32 = 45. A list
// reply is such records joined end to end.
std::string widget(std::string const& name) {
    std::string r(kSize, '\0');
    r[4] = '\x01';
    r.replace(13, name.size(), name);
    return r;
}

class family_engine : public testing_support::keyed_hub {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~family_engine() override { hub_.stop(); }

    family_engine() {
        breadcrumbs = "Widgets";
        // The rule holds the fixture and not a copy of the text, so a test can set refusal_ at any
        // point before the call it should affect.
        rule = [this](std::string const& text) -> std::optional<hub_reply> {
            // The list read is let through even while refusing, because a create reads the list
            // for its existence test before it sends a change. The refusal goes out with a
            // trailing NUL, which the expected replies do not contain: "no room" is sent as 8
            // bytes and read back as 7.
            if (text != kRead && !refusal_.empty()) return hub_reply{1, refusal_ + std::string(1, '\0'), -1, false};
            return std::nullopt;
        };
    }
    void SetUp() override {
        syslog_flags_set(93, 8, true);

        family_.prefix = "tests.widgets";
        family_.list = "widgets";
        family_.record_size = kSize;
        // The largest list in these tests has three widgets, so neither this limit nor the count
        // below is reached.
        family_.reader_limit = 10;
        family_.max_count = 5;
        // The length is capped at 32 because a name that fills its field has no NUL, and the
        // record ends right after it. A record named w1 becomes {"id": "w1"}.
        family_.decode = [](unsigned char const* r) {
            return json{{"id", std::string(reinterpret_cast<char const*>(r + 13),
                                           strnlen(reinterpret_cast<char const*>(r + 13), 32))}};
        };
        family_.members = {plain("colour", check_type("TYPE_STRING_COMMUNITY"))};
        // A new widget is blue unless the create says otherwise.
        family_.follow_up = [this](json const& args, attr_params const& path, std::vector<std::string>& commands,
                                   json& errors) {
            // The default is put in before the checks, so "blue" passes through the same check and
            // the same command building as a colour given by the caller.
            json values = {{"colour", args.contains("colour") ? args["colour"] : json("blue")}};
            family_member_checks(family_, values, errors);
            family_member_commands(family_, values, path, commands);
        };

        // The map yields gadgets in id order, which fixes the order of the rows in the expected
        // replies. Starting from an array makes a family without gadgets give [] and not null.
        relation_.referrers = [this](json& out, std::string const&) {
            out = json::array();
            for (auto const& [id, to] : gadgets_) out.push_back({{"id", id}, {"widget", to}});
            return true;
        };
        // A gadget that names a widget outside the list, such as g3 with "other", matches nothing
        // and so appears under no widget.
        relation_.match = [](json const& w, json const& g) { return w["id"] == g["widget"]; };
        // The key "gadget" made here is the one set_reference reads back to find which gadget to
        // change, so the two must be renamed together.
        relation_.project = [](json const& g) { return json{{"gadget", g["id"]}}; };
        relation_.set_reference = [](json& args, json const& related, char const*, char const* to) {
            args["id"] = related["gadget"];
            args["widget"] = to;
        };
        // Uses at(), which throws for an id that is not in gadgets_. The setter below also calls
        // this to build its reply.
        relation_.referrer_get_one = [this](json const& req, json& resp) {
            std::string id = req["args"]["id"];
            return rpc_success(resp, json{{"id", id}, {"widget", gadgets_.at(id)}});
        };
        relation_.referrer_set_one = [this](json const& req, json& resp) {
            std::string id = req["args"]["id"];
            // g2 answers its error before the map is touched, so its reference stays as it was.
            if (id == "g2") {
                json errors = json::array({{{"name", "widget"}, {"desc", "g2 is fixed"}}});
                return rpc_errors_array(resp, errors);
            }
            // The write comes before the read back, so that the reply carries the new widget.
            gadgets_[id] = req["args"]["widget"];
            return relation_.referrer_get_one(req, resp);
        };

        // The leading :: is needed: inside the fixture, plain changes would find the member
        // function of that name and not the audit helper. The create is the one method here bound
        // with an audit writer.
        table_["tests.widgets.create"] =
            method_binding([this](json const& q, json& s) { return family_create(family_, q, s); },
                           ::changes(audit_by<log_created_object>));
        // The bindings pass family_ by reference at call time, so a test may replace its decode,
        // nested_read or view after SetUp and the next call uses the new one.
        table_["tests.widgets.get_all"] = [this](json const& q, json& s) { return family_get_all(family_, q, s); };
        table_["tests.widgets.get_one"] = [this](json const& q, json& s) { return family_get_one(family_, q, s); };
        table_["tests.widgets.relationship_gadgets"] = [this](json const& q, json& s) {
            return family_relationship_one(family_, relation_, q, s);
        };
        table_["tests.widgets.relationship_gadgets_all"] = [this](json const& q, json& s) {
            return family_relationship_all(family_, relation_, q, s);
        };
        table_["tests.widgets.relationships.edit"] = [this](json const& q, json& s) {
            return family_relationships_edit(family_, relation_, q, s);
        };
    }

    // The dispatcher's return value is dropped, so tests judge a call by its reply alone.
    json call(std::string const& method, json args) {
        json req = request(method, std::move(args));
        json resp = json::object();
        hubrpc2_dispatch(&req, &resp, table_);
        return resp;
    }
    // Collects from the whole test so far and clears nothing. A count that stays the same after a
    // later call therefore means that this call sent no change.
    texts changes() {
        texts out;
        for (auto const& r : hub_.requests())
            if (r.header.target == 3 && r.text() != kRead) out.push_back(r.text());
        return out;
    }
    static texts audit_lines() { return testing_support::audit_command_lines(); }

    // Empty means that changes are not refused.
    std::string refusal_;
    std::map<std::string, std::string> gadgets_;
    family_desc family_;
    family_relationship relation_;
    method_table table_;
};

TEST_F(family_engine, relationships_of_empty_and_partly_referred_families) {
    // No list has been scripted yet. The family without objects must give an empty object, not
    // null or an error.
    EXPECT_EQ(call("tests.widgets.relationship_gadgets_all", json::object()), (json{{"data", json::object()}}));

    answer(kRead, widget("w1") + widget("w2"));
    gadgets_ = {{"g1", "w1"}, {"g2", "w1"}, {"g3", "other"}};
    // w1 collects g1 and g2, while w2 is kept with an empty array because it exists without a
    // referrer.
    EXPECT_EQ(call("tests.widgets.relationship_gadgets_all", json::object()),
              (json{{"data", {{"w1", {{{"gadget", "g1"}}, {{"gadget", "g2"}}}}, {"w2", json::array()}}}}));
    EXPECT_EQ(call("tests.widgets.relationship_gadgets", {{"id", "w2"}}), (json{{"data", {{"w2", json::array()}}}}));
    // Unlike w2, which is in the list and merely unreferred, w9 is not in the list at all and is
    // an error.
    EXPECT_EQ(call("tests.widgets.relationship_gadgets", {{"id", "w9"}}),
              (json{{"error", {{"message", "profile not found"}, {"status", 400}}}}));
}

TEST_F(family_engine, repointing_goes_on_past_a_refusing_referrer_and_audits_each_change) {
    answer(kRead, widget("w1") + widget("w2"));
    gadgets_ = {{"g1", "w1"}, {"g2", "w1"}, {"g3", "w1"}, {"g4", "w2"}};
    // g1 moves, g2 refuses and g3 still moves. The reply carries only the refusal, and the moves
    // already made are not taken back. g4 is on w2 from the start.
    json resp = call("tests.widgets.relationships.edit", {{"relationships", {{{"from", "w1"}, {"to", "w2"}}}}});
    EXPECT_EQ(resp, (json{{"error", {{"errors", {{{"name", "widget"}, {"desc", "g2 is fixed"}}}}, {"status", 400}}}}));
    EXPECT_EQ(gadgets_, (std::map<std::string, std::string>{{"g1", "w2"}, {"g2", "w1"}, {"g3", "w2"}, {"g4", "w2"}}));
    std::string const who = "user alice with IP 198.51.100.7 from page Widgets ";
    // Two equal lines, one for g1 and one for g3. The refused g2 leaves none, and neither does g4.
    EXPECT_EQ(audit_lines(),
              (texts{who + "set attr widget from \"w1\" to \"w2\"", who + "set attr widget from \"w1\" to \"w2\""}));

    json refused = call("tests.widgets.relationships.edit", {{"relationships", {{{"from", "w1"}}}}});
    EXPECT_EQ(refused["error"]["status"], 400) << refused.dump();
    EXPECT_EQ(gadgets_["g2"], "w1");
}

// The create and its follow-up go in one transaction: refused, nothing is made.
TEST_F(family_engine, create_with_its_follow_up_stands_or_falls_together) {
    refusal_ = "no room";
    EXPECT_EQ(call("tests.widgets.create", {{"id", "w9"}}),
              (json{{"error", {{"message", "no room"}, {"status", 500}}}}));
    // One entry means one request: the create and the colour travel as two lines of the same text.
    // The blue comes from the follow-up's default, as the call gave no colour.
    EXPECT_EQ(changes(), (texts{"@A|CA|wlc|widgets|#|OBJ_CREATE|w9\nwlc|widgets|w9|#|ATTR_SET|colour|blue"}));

    // An id that fails its type answers that error alone: no follow-up is
    // built on it, and nothing is sent.
    json resp = call("tests.widgets.create", {{"id", "bad id"}, {"colour", "dark red"}});
    // The colour is bad too, so a second error here would show that the follow-up had run.
    ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "id");
    // The one change is still that of the first create.
    EXPECT_EQ(changes().size(), 1u);
    // A follow-up value that fails its check sends nothing.
    resp = call("tests.widgets.create", {{"id", "w8"}, {"colour", "dark red"}});
    ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "colour");
    EXPECT_EQ(changes().size(), 1u);
    EXPECT_TRUE(audit_lines().empty());
}

// A nested read completes only what a reply shows, and its failure fails the
// read; the view the request asks for comes after it.
TEST_F(family_engine, nested_reads_run_for_shown_objects_and_fail_the_read) {
    texts completed;
    std::map<std::string, json> failures;  // a failing widget and its error (null: no reply)
    // Holds locals of this test by reference, so it may only be called while the test body runs. A
    // failing widget returns before "parts" is added.
    family_.nested_read = [&](json& w, std::string const& mode, json& error) {
        std::string id = w["id"];
        completed.push_back(mode + " " + id);
        if (failures.count(id) != 0) {
            error = failures[id];
            return false;
        }
        w["parts"] = json::array({id + "-part"});
        return true;
    };
    // The presence of "brief" is what counts, not its value.
    family_.view = [](json& w, json const& args) {
        if (args.contains("brief")) w.erase("parts");
    };
    answer(kRead, widget("w1") + widget("w2"));

    EXPECT_EQ(call("tests.widgets.get_all", json::object()),
              (json{{"data", {{{"id", "w1"}, {"parts", {"w1-part"}}}, {{"id", "w2"}, {"parts", {"w2-part"}}}}}}));
    EXPECT_EQ(completed, (texts{"CA w1", "CA w2"}));

    completed.clear();
    // Even brief = false removes the parts. They are gone from the reply although the nested read
    // ran, which holds only if the view comes after it; the other way round, the parts would be
    // added back.
    EXPECT_EQ(call("tests.widgets.get_one", {{"id", "w2"}, {"brief", false}}), (json{{"data", {{"id", "w2"}}}}));
    EXPECT_EQ(completed, (texts{"CA w2"}));

    completed.clear();
    EXPECT_EQ(call("tests.widgets.create", {{"id", "w1"}})["error"]["message"], "profile already created");
    EXPECT_TRUE(completed.empty()) << "an existence test reads the list alone";

    json const bad_length = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};
    struct row {
        char const* name;
        json failure;
        json error;
    } const rows[] = {
        {"wrong length", bad_length, bad_length},
        {"no reply", json(), {{"message", "no reply from the configuration manager"}, {"status", 500}}},
    };
    for (auto const& r : rows) {
        // Only w2 fails. That is enough to fail the whole list and the read of w2, while w1 alone
        // still succeeds because w2 is not read for it.
        failures = {{"w2", r.failure}};
        EXPECT_EQ(call("tests.widgets.get_all", json::object()), (json{{"error", r.error}})) << r.name;
        EXPECT_EQ(call("tests.widgets.get_one", {{"id", "w2"}}), (json{{"error", r.error}})) << r.name;
        EXPECT_EQ(call("tests.widgets.get_one", {{"id", "w1"}})["data"]["parts"], json::array({"w1-part"})) << r.name;
    }
}

// A list read is built once: each object the decoder makes is the object the
// reply shows (moved into the list, the list moved into the reply).
TEST_F(family_engine, a_list_reply_holds_the_objects_the_decoder_built) {
    std::vector<json::object_t const*> built;
    // A copy of the original decoder is kept for the wrapper to call; calling family_.decode from
    // inside it would recurse without end.
    auto const decode = family_.decode;
    family_.decode = [&](unsigned char const* r) {
        json object = decode(r);
        // Records the address of the object's storage. Moving a json value hands this storage on,
        // whereas a copy allocates its own, so the address tells a move from a copy.
        built.push_back(object.get_ptr<json::object_t*>());
        return object;
    };
    answer(kRead, widget("w1") + widget("w2") + widget("w3"));

    json resp = call("tests.widgets.get_all", json::object());
    ASSERT_EQ(resp["data"], json::parse(R"([{"id": "w1"}, {"id": "w2"}, {"id": "w3"}])"));
    ASSERT_EQ(built.size(), 3u);
    // Equal contents were checked above; equal addresses show in addition that no object was
    // copied on its way to the reply.
    for (size_t i = 0; i < built.size(); ++i)
        EXPECT_EQ(resp["data"][i].get_ptr<json::object_t const*>(), built[i]) << i;
}

}  // namespace
