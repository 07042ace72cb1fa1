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

std::string const kNas = "configuration.aaa.radius_nas.";
std::string const kUpstream = "configuration.aaa.radius_server.upstream_server.";

class radius_server_e2e : public testing_support::plugin_device {
protected:
    radius_server_e2e() { breadcrumbs = "RADIUS server"; }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }

    json data(std::string const& method, json args = json::object()) {
        json resp = call(method, std::move(args));
        EXPECT_TRUE(last_result) << method << ": " << resp.dump();
        return resp["data"];
    }
    std::string dump() { return control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"]; }
    void clear_log() { control({{"cmd", "cfg_log_clear"}}); }
    // The changes sent since the log was cleared (reads left out).
    texts changes() {
        texts out;
        json const sent = control({{"cmd", "cfg_commands"}})["commands"];
        for (auto const& c : sent)
            if (c.get<std::string>().find("|OBJ_GET") == std::string::npos) out.push_back(c);
        return out;
    }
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
        json shown = data(prefix + "get_one", {{"id", id}});
        std::string const before = dump();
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
    EXPECT_EQ(data("configuration.aaa.radius_server.set_one"), (json{{"enable", true}}));
    EXPECT_EQ(call_as(in_mode("RU"), "configuration.aaa.radius_server.get_one")["data"], (json{{"enable", false}}))
        << "the running configuration is not changed before a commit";
}

TEST_F(radius_server_e2e, nas_clients) {
    json const fresh = {
        {"id", "n1"}, {"network", "0.0.0.0/0"}, {"key", ""}, {"key_input_mode", "ascii-text encrypted"}};
    clear_log();
    EXPECT_EQ(data(kNas + "create", {{"id", "n1"}}), fresh);
    EXPECT_EQ(changes(), texts{"CA|radius|nases|#|OBJ_CREATE|n1"});
    clear_log();
    EXPECT_EQ(call(kNas + "create", {{"id", "n1"}}),
              (json{{"error", {{"message", "nas already created"}, {"status", 400}}}}));
    EXPECT_TRUE(changes().empty());
    sends_back_unchanged(kNas, "n1");

    // The key in each input mode: hexadecimal after "ascii-text none",
    // unchanged after "ascii-text encrypted"; read back in its stored form.
    clear_log();
    json shown =
        data(kNas + "set_one",
             {{"id", "n1"}, {"network", "10.0.0.0/8"}, {"key", "s3cret"}, {"key_input_mode", "ascii-text none"}});
    EXPECT_EQ(changes(), texts{"@A|CA|radius|nases|n1|#|ATTR_SET|network|10.0.0.0/8\n"
                               "radius|nases|n1|#|ATTR_SET|key|ascii-text none 733363726574"});
    EXPECT_EQ(shown["network"], "10.0.0.0/8");
    EXPECT_EQ(shown["key_input_mode"], "ascii-text encrypted");
    std::string const stored = shown["key"];
    EXPECT_FALSE(stored.empty());
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(audit_actions(),
              (texts{"created object n1 from page RADIUS server",
                     "set attr key ascii-text encrypted from NONE to ******** from page RADIUS server",
                     "set attr network from \"0.0.0.0/0\" to \"10.0.0.0/8\" from page RADIUS server"}));
    for (auto const& line : everything_logged()) {
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
        EXPECT_EQ(line.find("733363726574"), std::string::npos) << line;
    }
    clear_log();
    EXPECT_EQ(data(kNas + "set_one", shown), shown);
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
    EXPECT_EQ(data(kUpstream + "get_all"), json::array({shown}));
    EXPECT_EQ(data(kUpstream + "max_count"), (json{{"max_count", 40}}));
}

TEST(radius_server_webd, nas_create_after_a_login) {
    testing_support::temp_root root;
    testing_support::devsim_process device;
    ASSERT_TRUE(device.ready());
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready());
    auto login = web.login_admin();
    ASSERT_EQ(login.status, 200) << login.body;
    auto r = web.post(json{{"method", "configuration.edit_mode.enable"}, {"args", json::object()}});
    ASSERT_EQ(r.json()["data"]["status"], "configuration edit mode enabled") << r.body;
    r = web.post(json{{"method", "configuration.aaa.radius_nas.create"}, {"args", {{"id", "office"}}}});
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.json()["data"]["id"], "office") << r.body;
    r = web.post(json{{"method", "configuration.aaa.radius_nas.get_all"}, {"args", json::object()}});
    EXPECT_EQ(r.json()["data"].size(), 1u) << r.body;
}

}  // namespace
