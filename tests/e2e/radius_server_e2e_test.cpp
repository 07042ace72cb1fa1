// The built-in RADIUS server end to end: the plug-in against the simulated
// device's configuration manager (the switch, NAS clients and upstream
// servers), and a NAS create through the web-server harness.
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

// Method prefixes, each ending in a dot so that a test appends the bare operation. The on and off
// switch has no constant and is called by its full name.
std::string const kNas = "configuration.aaa.radius_nas.";
std::string const kUpstream = "configuration.aaa.radius_server.upstream_server.";
std::string const kPool = "configuration.aaa.radius_server.userver_pool.";
std::string const kDomain = "configuration.aaa.radius_server.domain.";

// Adds to the plug-in fixture what these tests compare: the changes sent, the configuration text
// and the audit. A test usually clears the log, makes one call through data() or call(), then
// matches changes() with the exact commands expected. Audit records outlast clear_log(), so
// expected audit lists cover the test from its start.
class radius_server_e2e : public testing_support::plugin_device {
protected:
    // The text is repeated at the end of the audit actions, as "from page RADIUS server", so
    // changing it breaks those expectations.
    radius_server_e2e() { breadcrumbs = "RADIUS server"; }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }

    // For calls that have to succeed: a failure is reported with the method and the whole answer,
    // and the test goes on. Requests expected to be refused use call() directly, since they need
    // the error part.
    json data(std::string const& method, json args = json::object()) {
        json resp = call(method, std::move(args));
        EXPECT_TRUE(last_result) << method << ": " << resp.dump();
        return resp["data"];
    }
    std::string dump() { return control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"]; }
    // Also restarts the command counts, which is why the ten-pool test can expect exact numbers
    // after its creates.
    void clear_log() { control({{"cmd", "cfg_log_clear"}}); }
    // The changes sent since the log was cleared (reads left out).
    texts changes() {
        texts out;
        json const sent = control({{"cmd", "cfg_commands"}})["commands"];
        for (auto const& c : sent)
            if (c.get<std::string>().find("|OBJ_GET") == std::string::npos) out.push_back(c);
        return out;
    }
    // A log clear leaves these records in place, so a test that wants the new ones has to note the
    // size beforehand.
    texts audit_actions() {
        texts out;
        json const records = control({{"cmd", "accounting"}})["records"];
        for (auto const& r : records) out.push_back(r["action"]);
        return out;
    }
    texts everything_logged() {
        texts out = testing_support::syslog_lines();
        for (auto const& l : testing_support::local_log_lines()) out.push_back(l);
        json const records = control({{"cmd", "accounting"}})["records"];
        for (auto const& r : records) out.push_back(r.dump());
        return out;
    }
    // What get_one answers, sent back to set_one, is accepted and changes nothing.
    void sends_back_unchanged(std::string const& prefix, std::string const& id) {
        SCOPED_TRACE(prefix + id);
        // Reading first gives the object exactly as a client would hold it, with a secret in its
        // stored form and the matching input mode.
        json shown = data(prefix + "get_one", {{"id", id}});
        std::string const before = dump();
        // Unchanged values may still be sent to the device, so the proof is an equal configuration
        // text and no new audit record, not an empty command log.
        size_t const audited = audit_actions().size();
        EXPECT_EQ(data(prefix + "set_one", shown), shown);
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(audit_actions().size(), audited);
    }
};

TEST_F(radius_server_e2e, switch_on_and_off) {
    EXPECT_EQ(data("configuration.aaa.radius_server.get_one"), (json{{"enable", false}}));
    clear_log();
    EXPECT_EQ(data("configuration.aaa.radius_server.set_one", {{"enable", true}}), (json{{"enable", true}}));
    EXPECT_EQ(changes(), texts{"@A|CA|radius|#|ATTR_SET|enable|true"});
    EXPECT_EQ(audit_actions(), texts{"set attr enable from false to true from page RADIUS server"});
    // Without arguments set_one leaves the switch as it is and answers the current state.
    EXPECT_EQ(data("configuration.aaa.radius_server.set_one"), (json{{"enable", true}}));
    EXPECT_EQ(call_as(in_mode("RU"), "configuration.aaa.radius_server.get_one")["data"], (json{{"enable", false}}))
        << "the running configuration is not changed before a commit";
}

TEST_F(radius_server_e2e, nas_clients) {
    // What a client created with nothing but an id looks like. The empty key already reports the
    // encrypted input mode, which lets the object be sent back as it is.
    json const fresh = {
        {"id", "n1"}, {"network", "0.0.0.0/0"}, {"key", ""}, {"key_input_mode", "ascii-text encrypted"}};
    clear_log();
    EXPECT_EQ(data(kNas + "create", {{"id", "n1"}}), fresh);
    // A create with just an id goes as one plain command, without the "@A|" that marks a
    // transaction.
    EXPECT_EQ(changes(), texts{"CA|radius|nases|#|OBJ_CREATE|n1"});
    clear_log();
    EXPECT_EQ(call(kNas + "create", {{"id", "n1"}}),
              (json{{"error", {{"message", "nas already created"}, {"status", 400}}}}));
    // The duplicate is found by a read, so no change reaches the device.
    EXPECT_TRUE(changes().empty());
    sends_back_unchanged(kNas, "n1");

    // The key in each input mode: hexadecimal after "ascii-text none",
    // unchanged after "ascii-text encrypted"; read back in its stored form.
    clear_log();
    json shown =
        data(kNas + "set_one",
             {{"id", "n1"}, {"network", "10.0.0.0/8"}, {"key", "s3cret"}, {"key_input_mode", "ascii-text none"}});
    // The network goes as plain text and the key as hexadecimal, "s3cret" being 73 33 63 72 65 74.
    // The network comes first here, while the audit below lists the key first.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|nases|n1|#|ATTR_SET|network|10.0.0.0/8\n"
                               "radius|nases|n1|#|ATTR_SET|key|ascii-text none 733363726574"});
    EXPECT_EQ(shown["network"], "10.0.0.0/8");
    EXPECT_EQ(shown["key_input_mode"], "ascii-text encrypted");
    std::string const stored = shown["key"];
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    // Neither the refused duplicate nor the unchanged send left a record, so just one create
    // precedes the two attribute changes.
    EXPECT_EQ(audit_actions(),
              (texts{"created object n1 from page RADIUS server",
                     "set attr key ascii-text encrypted from NONE to ******** from page RADIUS server",
                     "set attr network from \"0.0.0.0/0\" to \"10.0.0.0/8\" from page RADIUS server"}));
    // The hexadecimal spelling is searched for as well, because that is the form in which the key
    // went to the device.
    for (auto const& line : everything_logged()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find("733363726574"), std::string::npos) << line;
    }
    clear_log();
    EXPECT_EQ(data(kNas + "set_one", shown), shown);
    // Both attributes are sent again although their values are the same. The stored key goes under
    // its own mode and without another hexadecimal step, which would otherwise change it.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|nases|n1|#|ATTR_SET|network|10.0.0.0/8\n"
                               "radius|nases|n1|#|ATTR_SET|key|ascii-text encrypted " +
                               stored});
    sends_back_unchanged(kNas, "n1");

    // A network that overlaps another NAS client's is placed on the field.
    data(kNas + "create", {{"id", "n2"}});
    std::string const before = dump();
    EXPECT_EQ(call(kNas + "set_one", {{"id", "n2"}, {"network", "10.1.0.0/16"}}), json::parse(R"({"error": {
        "status": 400, "errors": [{"name": "network", "desc": {"msg": "network already in use by radius nas",
                                                               "type": "TYPE_IP4_PREFIX_ROUTE_UNIQUE"}}]}})"));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(data(kNas + "set_one", {{"id", "n2"}, {"network", "192.168.0.0/24"}})["network"], "192.168.0.0/24");

    EXPECT_EQ(data(kNas + "get_all").size(), 2u);
    as.reset();
    EXPECT_EQ(data(kNas + "max_count"), (json{{"max_count", 100}}));
}

TEST_F(radius_server_e2e, upstream_servers) {
    json const created = data(kUpstream + "create", {{"id", "u1"}});
    // Create answers the new object with its defaults, so a client needs no second read.
    EXPECT_EQ(created, (json{{"id", "u1"},
                             {"host", "0.0.0.0"},
                             {"port", 1812},
                             {"priority", 0},
                             {"server_type", "auth"},
                             {"key", ""},
                             {"key_input_mode", "ascii-text encrypted"}}));
    sends_back_unchanged(kUpstream, "u1");

    clear_log();
    json shown = data(kUpstream + "set_one", {{"id", "u1"},
                                              {"host", "radius.example"},
                                              {"port", 1645},
                                              {"priority", 7},
                                              {"server_type", "all"},
                                              {"key", "k"},
                                              {"key_input_mode", "ascii-text none"}});
    // The order is the plug-in's: port, priority and server type come before host, though the
    // request names host first. The host counts as free text and goes as hexadecimal, 72 61 64 for
    // "rad"; the key "k" becomes 6b.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|upstream-servers|u1|#|ATTR_SET|port|1645\n"
                               "radius|upstream-servers|u1|#|ATTR_SET|priority|7\n"
                               "radius|upstream-servers|u1|#|ATTR_SET|server-type|all\n"
                               "radius|upstream-servers|u1|#|ATTR_SET|host|7261646975732e6578616d706c65\n"
                               "radius|upstream-servers|u1|#|ATTR_SET|key|ascii-text none 6b"});
    EXPECT_EQ(shown["host"], "radius.example");
    EXPECT_EQ(shown["port"], 1645);
    EXPECT_EQ(shown["priority"], 7);
    EXPECT_EQ(shown["server_type"], "all");
    sends_back_unchanged(kUpstream, "u1");
    // The list holds the same object that set_one answered, field for field.
    EXPECT_EQ(data(kUpstream + "get_all"), json::array({shown}));
    EXPECT_EQ(data(kUpstream + "max_count"), (json{{"max_count", 40}}));
}

TEST_F(radius_server_e2e, upstream_pools) {
    // The servers have to exist before a pool can name them; the device refuses an unknown member,
    // as the "s9" case further down shows.
    for (char const* id : {"s1", "s2", "s3"}) data(kUpstream + "create", {{"id", id}});
    clear_log();
    json const all = data(kPool + "create", {{"id", "p1"}, {"server_type", "acct"}, {"userversIds", {"s1", "s2"}}});
    // The pool, its type and its members go in one transaction, so a refused member does not leave
    // a half-made pool behind.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|upstream-pools|#|OBJ_CREATE|p1\n"
                               "radius|upstream-pools|p1|#|ATTR_SET|server-type|acct\n"
                               "radius|upstream-pools|p1|upstream-servers|#|OBJ_CREATE|s1\n"
                               "radius|upstream-pools|p1|upstream-servers|#|OBJ_CREATE|s2"});
    // The members appear twice: as the list, and spread over four numbered fields in the same
    // order, with unused ones empty. A change to one form has to keep the other in step.
    json const p1 = {{"id", "p1"},       {"server_type", "acct"}, {"userversIds", {"s1", "s2"}},
                     {"userver1", "s1"}, {"userver2", "s2"},      {"userver3", ""},
                     {"userver4", ""}};
    EXPECT_EQ(all, json::array({p1})) << "create answers the whole list";
    sends_back_unchanged(kPool, "p1");

    // Without "userversIds" the members stay; with [] they all go.
    clear_log();
    EXPECT_EQ(data(kPool + "set_one", {{"id", "p1"}, {"server_type", "all"}})["userversIds"], (json{"s1", "s2"}));
    EXPECT_EQ(changes(), texts{"@A|CA|radius|upstream-pools|p1|#|ATTR_SET|server-type|all"});
    clear_log();
    json emptied = data(kPool + "set_one", {{"id", "p1"}, {"server_type", "all"}, {"userversIds", json::array()}});
    // OBJ_DEFAULT without an id clears the whole member list in one line, so the plug-in need not
    // name the members it removes.
    EXPECT_EQ(changes(), texts{"@A|CA|radius|upstream-pools|p1|#|ATTR_SET|server-type|all\n"
                               "radius|upstream-pools|p1|upstream-servers|#|OBJ_DEFAULT"});
    EXPECT_EQ(emptied["userversIds"], json::array());
    EXPECT_EQ(emptied["userver1"], "");
    EXPECT_EQ(data(kPool + "set_one", {{"id", "p1"}, {"server_type", "all"}, {"userversIds", {"s3"}}})["userver1"],
              "s3");

    EXPECT_EQ(data(kPool + "get_by_type", {{"type", "all"}}), (json{"p1"}));
    // The type is matched exactly: a pool of type "all" is not listed under "auth".
    EXPECT_EQ(data(kPool + "get_by_type", {{"type", "auth"}}), json::array());

    // Refused before anything is sent.
    struct row {
        std::string op;
        json args;
        std::vector<std::string> names;  // of the validation errors; empty: the message
        std::string message;
    } const rows[] = {
        {"set_one", {{"id", "p1"}}, {"server_type"}, ""},
        {"set_one", {{"id", "nope"}}, {"server_type"}, ""},
        {"set_one", {{"id", "nope"}, {"server_type", "auth"}}, {}, "userver pool not found"},
        {"set_one",
         {{"id", "p1"}, {"server_type", "auth"}, {"userversIds", {"s1", {{"a", 1}}, "bad id!"}}},
         {"userversIds.1", "userversIds.2"},
         ""},
        {"create", {{"id", "p2"}, {"server_type", "auth"}, {"userversIds", {7}}}, {"userversIds.0"}, ""},
        {"create", {{"id", "p2"}}, {"server_type"}, ""},
        {"create", {{"id", "p1"}, {"server_type", "auth"}}, {}, "upstream servers pool already created"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.op + " " + r.args.dump());
        clear_log();
        std::string const before = dump();
        json resp = call(kPool + r.op, r.args);
        EXPECT_TRUE(changes().empty());
        EXPECT_EQ(dump(), before);
        // A row without names expects one message and nothing else in the answer; the other rows
        // compare the list of field names.
        if (r.names.empty()) {
            EXPECT_EQ(resp, (json{{"error", {{"message", r.message}, {"status", 400}}}}));
            continue;
        }
        std::vector<std::string> names;
        for (auto const& e : resp["error"]["errors"]) names.push_back(e["name"]);
        EXPECT_EQ(names, r.names) << resp.dump();
    }
    // After the refused rows the pool still has the member set before them.
    EXPECT_EQ(call(kPool + "get_one", {{"id", "p1"}})["data"]["userversIds"], (json{"s3"}));

    // The device refuses a member that is no upstream server, and a fifth.
    EXPECT_EQ(
        call(kPool + "create", {{"id", "p2"}, {"server_type", "auth"}, {"userversIds", {"s9"}}})["error"]["status"],
        500);
    data(kUpstream + "create", {{"id", "s4"}});
    data(kUpstream + "create", {{"id", "s5"}});
    // Four members fill the last numbered field, userver4; the same request with s5 added is the
    // one refused below.
    EXPECT_EQ(data(kPool + "set_one",
                   {{"id", "p1"}, {"server_type", "auth"}, {"userversIds", {"s1", "s2", "s3", "s4"}}})["userver4"],
              "s4");
    EXPECT_EQ(call(kPool + "set_one", {{"id", "p1"},
                                       {"server_type", "auth"},
                                       {"userversIds", {"s1", "s2", "s3", "s4", "s5"}}})["error"]["status"],
              500);
    // The refused fifth member leaves the four stored earlier in place, so the replacement is not
    // applied in part.
    EXPECT_EQ(data(kPool + "get_one", {{"id", "p1"}})["userversIds"].size(), 4u);
    as.reset();
    EXPECT_EQ(data(kPool + "max_count"), (json{{"max_count", 10}}));
}

// One query for the list and one per pool for its members.
TEST_F(radius_server_e2e, reading_ten_pools) {
    for (int i = 0; i < 10; ++i) data(kPool + "create", {{"id", "p" + std::to_string(i)}, {"server_type", "auth"}});
    // Without this the queries made by the ten creates would be counted too.
    clear_log();
    EXPECT_EQ(data(kPool + "get_all").size(), 10u);
    // 1 + 10 = 11 for ten pools. The whole count object is compared, so a command of any other
    // kind would fail as well.
    EXPECT_EQ(control({{"cmd", "cfg_counts"}})["counts"], (json{{"OBJ_GET_BY_FILTER", 11}}));
}

TEST_F(radius_server_e2e, domains) {
    clear_log();
    // Create answers the whole list, here with one domain. With tls_mode given, the create and the
    // attribute share a transaction; without it, as for d2 below, one plain command is enough.
    EXPECT_EQ(data(kDomain + "create", {{"id", "d1"}, {"tls_mode", true}}), (json{{{"id", "d1"}, {"tls_mode", true}}}));
    EXPECT_EQ(changes(), texts{"@A|CA|radius|domains|#|OBJ_CREATE|d1\nradius|domains|d1|#|ATTR_SET|tls-mode|true"});
    clear_log();
    EXPECT_EQ(data(kDomain + "create", {{"id", "d2"}}).size(), 2u);
    EXPECT_EQ(changes(), texts{"CA|radius|domains|#|OBJ_CREATE|d2"});

    clear_log();
    std::string const before = dump();
    // One faulty value for a new domain and one id already taken; both have to fail without a
    // change being sent.
    for (json const& args : {json{{"id", "d3"}, {"tls_mode", "maybe"}}, json{{"id", "d1"}}}) {
        json resp = call(kDomain + "create", args);
        EXPECT_FALSE(last_result) << resp.dump();
    }
    // A null entry stands for a request without tls_mode. The answer is the same for a valid, a
    // faulty and an absent value, so edit looks for the domain before it checks the field, the
    // reverse of the order for pools.
    for (json const& mode : {json(true), json("maybe"), json()}) {
        json args = {{"id", "nope"}};
        if (!mode.is_null()) args["tls_mode"] = mode;
        EXPECT_EQ(call(kDomain + "edit", args), (json{{"error", {{"message", "profile not found"}, {"status", 400}}}}));
    }
    EXPECT_TRUE(changes().empty());
    EXPECT_EQ(dump(), before);

    size_t const audited = audit_actions().size();
    // Edit answers the full list too. d2 was created without a tls_mode and reads as false.
    EXPECT_EQ(data(kDomain + "edit", {{"id", "d1"}, {"tls_mode", false}}),
              (json{{{"id", "d1"}, {"tls_mode", false}}, {{"id", "d2"}, {"tls_mode", false}}}));
    texts const actions = audit_actions();
    // Compares just the records added by the edit. A domain edit has its own wording, one action
    // for the domain instead of a "set attr" with old and new values.
    EXPECT_EQ(texts(actions.begin() + static_cast<long>(audited), actions.end()),
              texts{"edited domain d1 on page RADIUS server"});
    EXPECT_EQ(logged("edited Domain d1"), 1u);
    as.reset();
    EXPECT_EQ(data(kDomain + "max_count"), (json{{"max_count", 64}}));
}

TEST_F(radius_server_e2e, ldap_profiles) {
    EXPECT_EQ(data("configuration.aaa.radius_server.ldap_profile.get_all"), json::array());
    for (char const* name : {"corp", "lab"})
        control({{"cmd", "cfg_apply"}, {"text", std::string("CA|access|ldap-profiles|#|OBJ_CREATE|") + name}});
    EXPECT_EQ(data("configuration.aaa.radius_server.ldap_profile.get_all"), (json{{{"id", "corp"}}, {{"id", "lab"}}}));
}

// Through the harness, after a login and with the edit mode taken.
TEST(radius_server_webd, nas_and_pool_create_after_a_login) {
    testing_support::temp_root root;
    testing_support::devsim_process device;
    ASSERT_TRUE(device.ready());
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    auto r = web.post(json{{"method", "configuration.edit_mode.enable"}, {"args", json::object()}});
    // Creates need the edit mode, so the test stops here if the session did not get it.
    ASSERT_EQ(r.json()["data"]["status"], "configuration edit mode enabled") << r.body;
    r = web.post(json{{"method", "configuration.aaa.radius_nas.create"}, {"args", {{"id", "office"}}}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json()["data"]["id"], "office") << r.body;
    r = web.post(json{{"method", "configuration.aaa.radius_nas.get_all"}, {"args", json::object()}});
    EXPECT_EQ(r.json()["data"].size(), 1u) << r.body;

    // The server comes before the pool, which names it as a member in the next request.
    r = web.post(json{{"method", "configuration.aaa.radius_server.upstream_server.create"}, {"args", {{"id", "s1"}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    r = web.post(json{{"method", "configuration.aaa.radius_server.userver_pool.create"},
                      {"args", {{"id", "pool"}, {"server_type", "auth"}, {"userversIds", {"s1"}}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    // A pool create answers the whole list, hence the index; the single pool shows its member in
    // the first numbered field.
    EXPECT_EQ(r.json()["data"][0]["userver1"], "s1") << r.body;
}

}  // namespace
