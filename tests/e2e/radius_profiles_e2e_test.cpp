// RADIUS-client profiles end to end: the plug-in against the simulated
// device's configuration manager, in process and through the web-server
// harness.
#include <gtest/gtest.h>

#include <algorithm>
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

std::string const kPrefix = "configuration.wlc.radius_profiles.";

// Fixture for the tests that call the plug-in in process. googletest builds a new fixture for each
// test, so a test starts with its own root and simulated device and has to create the profiles it
// uses. Requests go in through call(), and the control commands of the device then show what
// reached it: the stored configuration, the commands sent, their counts and the accounting
// records.
class radius_profiles_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes googletest skip the test body, so no request is made
        // against a device that did not come up.
        ASSERT_TRUE(device.ready()) << device.output();
        syslog_flags_set(93, 8, true);
    }

    // Takes args by value, so the user and breadcrumbs added here do not show up in the caller's
    // object. The breadcrumbs text comes back at the end of the audit actions, as "from page
    // RADIUS".
    static json request(std::string const& op, json args, std::string const& mode = "CA") {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", mode}, {"sid", 7}};
        args["breadcrumbs"] = "RADIUS";
        return json{{"method", kPrefix + op}, {"args", args}};
    }
    bool call(std::string const& op, json args, json& resp, std::string const& mode = "CA") {
        json req = request(op, std::move(args), mode);
        // Tests reuse one resp for several calls; starting from an empty object keeps an earlier
        // answer's data or error from passing for the new one.
        resp = json::object();
        return hubrpc2_rpc_query(&req, &resp);
    }
    // Uses EXPECT because googletest's ASSERT macros need a function returning void. After a
    // failed call the result is a null value, and the caller's own checks then fail too.
    json get_one(std::string const& id) {
        json resp;
        EXPECT_TRUE(call("get_one", {{"id", id}}, resp)) << resp.dump();
        return resp["data"];
    }
    // A failed ASSERT leaves this helper but not the test that called it, so the checks that
    // follow in the test still run.
    void create(std::string const& id) {
        json resp;
        ASSERT_TRUE(call("create", {{"id", id}}, resp)) << resp.dump();
        ASSERT_EQ(resp, (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    }
    // Comparing two of these texts, taken before and after a request, is how the tests prove that
    // the stored configuration did not change.
    std::string dump() { return device.control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"]; }
    json commands() { return device.control({{"cmd", "cfg_commands"}})["commands"]; }
    void clear_log() { device.control({{"cmd", "cfg_log_clear"}}); }
    json counts() { return device.control({{"cmd", "cfg_counts"}})["counts"]; }
    // Returns the first logged command that begins with "@A|", or an empty text when there is
    // none. Call clear_log() before the request under test, or an earlier transaction is returned
    // in its place.
    std::string transaction() {
        json const sent = commands();
        for (auto const& c : sent)
            if (c.get<std::string>().rfind("@A|", 0) == 0) return c;
        return "";
    }
    // Everything the audit and the logs hold: syslog, local log, accounting.
    texts everything_logged() {
        texts out = testing_support::syslog_lines();
        for (auto const& l : testing_support::local_log_lines()) out.push_back(l);
        // Copied into a local because operator[] gives a reference into the reply; looping over
        // that reference directly could leave it pointing into a temporary that is already gone.
        json const records = device.control({{"cmd", "accounting"}})["records"];
        // Dumps the whole record rather than its action, so a secret in some other field would be
        // found as well.
        for (auto const& r : records) out.push_back(r.dump());
        return out;
    }
    // Gives the actions in the order the device reports them. clear_log() does not empty these
    // records: the creation of "lab" is still listed after the log was cleared.
    texts audit_actions() {
        texts out;
        json const records = device.control({{"cmd", "accounting"}})["records"];
        for (auto const& r : records) out.push_back(r["action"]);
        return out;
    }

    // Members are built in the order declared and destroyed in reverse, so the root is there
    // before the device starts and outlives it.
    temp_root root;
    devsim_process device;
};

// A new profile holds the device's defaults, and sent back unchanged it
// changes nothing; a change is sent in the family's order, its secret only as
// hex text, and read back in the stored form, which again sends back as is.
TEST_F(radius_profiles_e2e, create_change_read_back_and_send_back_unchanged) {
    create("lab");
    json fresh = get_one("lab");
    EXPECT_EQ(fresh["auth_password"], "");
    EXPECT_EQ(fresh["auth_password_input_mode"], "ascii-text encrypted");
    EXPECT_EQ(fresh["session_password_mac_format_enable"], false);
    // Pins the number of fields, so a field added to or dropped from the answer fails here even if
    // no other check names it.
    EXPECT_EQ(fresh.size(), 19u) << fresh.dump();

    std::string const before = dump();
    json resp;
    ASSERT_TRUE(call("set_one", fresh, resp)) << resp.dump();
    EXPECT_EQ(resp["data"], fresh);
    EXPECT_EQ(dump(), before) << "a default passes its own set_one and changes nothing";

    // Drops the commands of the create and of the unchanged set_one, so that transaction() finds
    // the one sent for this change.
    clear_log();
    json change = {
        {"id", "lab"},          {"acct_enable", true},       {"acct_port", 1813},
        {"description", "lab"}, {"auth_password", "s3cret"}, {"auth_password_input_mode", "ascii-text none"}};
    ASSERT_TRUE(call("set_one", change, resp)) << resp.dump();
    // The lines follow a fixed order, neither that of the request nor alphabetical: description
    // comes before acct-enable. Free text travels as hexadecimal, "lab" as 6c 61 62 and "s3cret"
    // as 73 33 63 72 65 74, while booleans and numbers go as they are. The "@A|CA|" prefix stands
    // once, before the first line.
    EXPECT_EQ(transaction(),
              "@A|CA|wlc|radius-profiles|lab|#|ATTR_SET|description|6c6162\n"
              "wlc|radius-profiles|lab|#|ATTR_SET|acct-enable|true\n"
              "wlc|radius-profiles|lab|#|ATTR_SET|acct-port|1813\n"
              "wlc|radius-profiles|lab|#|ATTR_SET|auth-password|ascii-text none 733363726574");
    json shown = resp["data"];
    EXPECT_EQ(shown, get_one("lab"));
    EXPECT_EQ(shown["description"], "lab");
    EXPECT_EQ(shown["acct_enable"], true);
    EXPECT_EQ(shown["auth_password_input_mode"], "ascii-text encrypted");
    std::string const stored = shown["auth_password"];
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(resp.dump().find("s3cret"), std::string::npos);
    // Searches for the secret in both spellings, since the transaction carries the hexadecimal one
    // and a log of the raw command would show that.
    for (auto const& line : everything_logged()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find("733363726574"), std::string::npos) << line;
    }
    // The set_one of the unchanged defaults left no record, and acct_port has none although it was
    // sent, so the audit is not a copy of the transaction. The password shows as NONE and
    // asterisks, and the attributes come in alphabetical order.
    EXPECT_EQ(audit_actions(),
              (texts{"created object lab from page RADIUS", "set attr acct_enable from false to true from page RADIUS",
                     "set attr auth_password ascii-text encrypted from NONE to ******** from page RADIUS",
                     "set attr description from \"NONE\" to \"lab\" from page RADIUS"}));

    std::string const changed = dump();
    clear_log();
    ASSERT_TRUE(call("set_one", shown, resp)) << resp.dump();
    // Looks for a single line because the object sent back holds every field that get_one
    // answered, which makes the transaction much longer than the one above.
    EXPECT_NE(transaction().find("|ATTR_SET|auth-password|ascii-text encrypted " + stored), std::string::npos);
    EXPECT_EQ(dump(), changed) << "the object read and sent back unchanged leaves the configuration as it was";
    // The dispatcher's pre-read (whose reply the existence test reuses), transaction, read back.
    EXPECT_EQ(counts(), (json{{"OBJ_GET_BY_FILTER", 2}, {"transaction", 1}})) << counts().dump();
}

// Runs a table of small changes against one profile and compares the whole transaction of each, so
// a line sent for a field that the request did not name would fail too.
TEST_F(radius_profiles_e2e, empty_secrets_and_session_password) {
    create("p");
    struct row {
        json change;
        std::string line;  // one line of the transaction
    };
    // The rows build on each other. An empty auth_password is still set, with nothing after the
    // mode, whereas an empty acct_password or description becomes ATTR_DEFAULT. Turning the MAC
    // format off resets both session attributes, and the format sent along is not checked then:
    // "junk" passes.
    row const rows[] = {
        {{{"auth_password", ""}, {"auth_password_input_mode", "ascii-text none"}},
         "wlc|radius-profiles|p|#|ATTR_SET|auth-password|ascii-text none "},
        {{{"acct_password", ""}, {"acct_password_input_mode", "ascii-text none"}},
         "wlc|radius-profiles|p|#|ATTR_DEFAULT|acct-password"},
        {{{"nas_id", "ap-7"}}, "wlc|radius-profiles|p|#|ATTR_SET|nas-id|61702d37"},
        {{{"description", ""}}, "wlc|radius-profiles|p|#|ATTR_DEFAULT|description"},
        {{{"session_password_mac_format_enable", true}, {"session_password_mac_format", "lowercase-separator-no"}},
         "wlc|radius-profiles|p|#|ATTR_SET|session-password|session-password-mac\n"
         "wlc|radius-profiles|p|#|ATTR_SET|session-password-mac-format|lowercase-separator-no"},
        {{{"session_password_mac_format_enable", false}, {"session_password_mac_format", "junk"}},
         "wlc|radius-profiles|p|#|ATTR_DEFAULT|session-password\n"
         "wlc|radius-profiles|p|#|ATTR_DEFAULT|session-password-mac-format"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.change.dump());
        clear_log();
        // The table is const, so the id is added to a copy.
        json change = r.change;
        change["id"] = "p";
        json resp;
        ASSERT_TRUE(call("set_one", change, resp)) << resp.dump();
        EXPECT_EQ(transaction(), "@A|CA|" + r.line);
    }
    // Reads the state left by all rows together; the last row has undone the session password set
    // by the one before it.
    json shown = get_one("p");
    EXPECT_EQ(shown["nas_id"], "ap-7");
    EXPECT_EQ(shown["session_password_mac_format_enable"], false);
    EXPECT_EQ(shown["acct_password"], "");
}

// Refused requests send nothing and answer every fault at once.
TEST_F(radius_profiles_e2e, refused_changes_send_nothing) {
    create("p");
    struct row {
        std::string op;
        json args;
        std::string mode;
        json expected;  // the error, or the names of its validation errors
    };
    // Some rows carry two faults to fix the order of the checks: edit mode comes before the id's
    // syntax, and for a copy a taken new_id comes before a missing source. The long row expects
    // five names in the plug-in's order, not the request's. An input mode without its password is
    // reported under the password's name.
    row const rows[] = {
        {"create", {{"id", "bad id!"}}, "RU", {{"message", "Edit Mode not enabled"}, {"status", 400}}},
        {"set_one", {{"id", "p"}, {"auth_port", "0"}}, "RU", {{"message", "Edit Mode not enabled"}, {"status", 400}}},
        {"set_one", {{"id", "nope"}}, "CA", {{"message", "profile not found"}, {"status", 400}}},
        {"set_one",
         {{"id", "p"}, {"session_password_mac_format_enable", "true"}},
         "CA",
         {"session_password_mac_format"}},
        {"set_one",
         {{"id", "p"},
          {"auth_port", 0},
          {"tls_enable", "yes"},
          {"domain", "a b"},
          {"acct_password_input_mode", "ascii-text none"},
          {"session_password_mac_format_enable", "true"},
          {"session_password_mac_format", "dashes"}},
         "CA",
         {"tls_enable", "domain", "auth_port", "acct_password", "session_password_mac_format"}},
        {"set_one",
         {{"id", "p"}, {"auth_password", "x9q\tsecret"}, {"auth_password_input_mode", "ascii-text none"}},
         "CA",
         {"auth_password"}},
        {"set_one",
         {{"id", "p"}, {"acct_password", "not-stored-form"}, {"acct_password_input_mode", "ascii-text encrypted"}},
         "CA",
         {"acct_password"}},
        {"create", {{"id", "p"}}, "CA", {{"message", "profile already created"}, {"status", 400}}},
        {"copy", {{"id", "missing"}, {"new_id", "p"}}, "CA", {{"message", "profile already created"}, {"status", 400}}},
        {"copy",
         {{"id", "missing"}, {"new_id", "q"}},
         "CA",
         {{"message", "profile being copied does not exist"}, {"status", 400}}},
    };
    std::string const before = dump();
    for (auto const& r : rows) {
        SCOPED_TRACE(r.op + " " + r.args.dump());
        clear_log();
        json resp;
        EXPECT_FALSE(call(r.op, r.args, resp, r.mode));
        // Braces holding name and value pairs build a JSON object, a plain list of strings builds
        // an array. That difference tells a row with one message from a row with field errors.
        if (r.expected.is_object()) {
            EXPECT_EQ(resp["error"], r.expected);
        } else {
            texts names;
            for (auto const& e : resp["error"]["errors"]) names.push_back(e["name"]);
            EXPECT_EQ(json(names), r.expected) << resp.dump();
            EXPECT_EQ(resp["error"]["status"], 400);
            std::string const text = resp.dump();
            // Searches for the part of the secret before its tab, because dump() writes a tab as
            // an escape and the full text would not match.
            EXPECT_EQ(text.find("x9q"), std::string::npos) << "a refused secret is not echoed";
            EXPECT_EQ(text.find("not-stored-form"), std::string::npos) << "a refused secret is not echoed";
        }
        // Reads are allowed since the checks for an existing profile need them; any other command
        // fails the row.
        json const sent = commands();
        for (auto const& c : sent) {
            std::string text = c;
            EXPECT_NE(text.find("OBJ_GET_BY_FILTER"), std::string::npos) << "only reads: " << text;
        }
    }
    EXPECT_EQ(dump(), before);

    json resp;
    EXPECT_TRUE(call("max_count", json::object(), resp));
    // Built by hand because request() adds args to what it sends; max_count has to answer without
    // them.
    json bare = {{"method", kPrefix + "max_count"}};
    resp = json::object();
    EXPECT_TRUE(hubrpc2_rpc_query(&bare, &resp));
    EXPECT_EQ(resp, (json{{"data", {{"max_count", 400}}}}));
}

TEST_F(radius_profiles_e2e, copy_and_delete) {
    create("a");
    create("b");
    json resp;
    ASSERT_TRUE(call("set_one", {{"id", "a"}, {"domain", "corp.example"}}, resp)) << resp.dump();
    ASSERT_TRUE(call("copy", {{"id", "a"}, {"new_id", "c"}}, resp)) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 3u) << "copy answers with the list";
    EXPECT_EQ(get_one("c")["domain"], "corp.example");

    // Makes the simulated device refuse the delete of "b" while that of "a" goes through, to get a
    // partly failed request.
    device.control({{"cmd", "cfg_refuse"}, {"pattern", "*|radius-profiles|b|#|OBJ_DEFAULT"}, {"text", "b is in use"}});
    size_t before = audit_actions().size();
    EXPECT_FALSE(call("delete_by_ids_list", {{"ids", {"a", "b"}}, {"qiv_profiles_name", "radius-profiles"}}, resp));
    // A partly failed delete returns false yet carries both halves: the ids deleted, under the
    // name given in qiv_profiles_name, and the device's own text for the refused one.
    EXPECT_EQ(resp["data"], (json{{"radius-profiles", {"a"}}}));
    EXPECT_EQ(resp["error"], (json{{"errors", {"b is in use"}}, {"status", 400}}));
    texts actions = audit_actions();
    // Just one record is added, for "a"; the refused delete leaves none.
    ASSERT_EQ(actions.size(), before + 1) << json(actions).dump() << resp.dump();
    EXPECT_EQ(actions.back(), "deleted object a from page RADIUS");
}

// Through the web-server harness, in the edit mode of the logged-in session.
TEST(radius_profiles_webd, create_and_read_through_the_harness) {
    temp_root root;
    devsim_process device;
    ASSERT_TRUE(device.ready()) << device.output();
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready()) << web.output();
    ASSERT_EQ(web.login_admin().status, 200);
    json r = web.post(json{{"method", "configuration.edit_mode.enable"}, {"args", json::object()}}).json();
    ASSERT_TRUE(r.contains("data")) << r.dump();

    r = web.post(json{{"method", kPrefix + "create"}, {"args", {{"id", "corp"}}}}).json();
    EXPECT_EQ(r["data"], (json{{"message", "ok"}, {"status", 200}})) << r.dump();
    r = web.post(json{{"method", kPrefix + "set_one"}, {"args", {{"id", "corp"}, {"acct_interval", 60}}}}).json();
    EXPECT_EQ(r["data"]["acct_interval"], 60) << r.dump();
    r = web.post(json{{"method", kPrefix + "get_all"}, {"args", json::object()}}).json();
    ASSERT_EQ(r["data"].size(), 1u) << r.dump();
    EXPECT_EQ(r["data"][0]["id"], "corp");
}

}  // namespace
