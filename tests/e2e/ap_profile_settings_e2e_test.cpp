// AP profile changes end to end: the plug-in against the simulated device's
// configuration manager. Every section changed and read back, a profile as
// read sent back unchanged, the audit of a change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "support/approfile_layout.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

// Changes the settings of one AP profile through the plug-in and checks them three ways: in the
// reply, in a fresh read and in the dumped configuration. SetUp creates the profile p1 that read
// and change work on, and each call leaves its outcome in last_result, which has to be looked at
// before the next call. Secrets are sent in the clear and come back in a stored form, so they are
// compared apart from the other settings. The last test also goes through the audit lines and the
// log for what they must and must not contain.
std::string const kPrefix = "configuration.wlc.ap_profiles.";

class ap_profile_settings_e2e : public testing_support::plugin_device {
protected:
    ap_profile_settings_e2e() {
        as = testing_support::caller{"alice", "198.51.100.7", "CA", 7};
        breadcrumbs = "AP profiles";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
        // The profile is made by the plug-in's own create command, so it starts with the defaults.
        // If this fails, the fatal assertion in SetUp keeps the test body from running.
        json created = call(kPrefix + "create", {{"id", "p1"}});
        ASSERT_TRUE(last_result) << created.dump();
    }
    // A failure here is only recorded and the test goes on, since fatal assertions can be used
    // only in functions that return void.
    json read() {
        json r = call(kPrefix + "get_one", {{"id", "p1"}});
        EXPECT_TRUE(last_result) << r.dump();
        return r["data"];
    }
    // Takes the sections by value, so adding the id leaves the caller's object alone. It does not
    // check the outcome, because some tests expect a refusal.
    json change(json args) {
        args["id"] = "p1";
        return call(kPrefix + "set_one", std::move(args));
    }
    // Reads the CA datastore, the one the caller in this fixture works in. Equal text before and
    // after a call means that the call stored nothing different.
    std::string dump() { return device.control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"]; }

    // The profile as read, sent back unchanged: accepted with the same
    // profile, and the configuration is as it was.
    void send_back_unchanged() {
        json const before = read();
        std::string const stored = dump();
        json args = before;
        args.erase("id");
        json resp = change(args);
        ASSERT_TRUE(last_result) << resp.dump();
        // The reply alone would not show a value rewritten in another form, so the stored text is
        // compared as well.
        EXPECT_EQ(resp, (json{{"data", before}}));
        EXPECT_EQ(dump(), stored);
    }
};

// A change of every setting of every section; the secrets in the clear.
json every_setting() {
    json traces = {{"bandsteer_sta_mac", "00:1a:2b:3c:4d:5e"},
                   {"captive_portal_redirector_debug", true},
                   {"acsd_debug_chanim", true},
                   {"acsd_debug_dfsr", true},
                   {"acsd_debug_5g", true},
                   {"autolog_enable", true},
                   {"autolog_period", 600},
                   {"autolog_logfile_limit", 50},
                   {"autolog_server", "192.0.2.10"},
                   {"autolog_retry", 2}};
    char const* const levels[] = {"warning", "notice", "info", "debug"};
    int n = 0;
    for (auto const& b : testing_support::kApTraceBlocks) {
        std::string const p = b.prefix;
        // Counting before use gives the first block the limit 201 and the level "notice", the
        // second 202 and "info", and the fourth 204 and "warning" again. As no two blocks share a
        // limit, settings written to the wrong block show up in the comparison.
        ++n;
        traces[p + "_enable"] = true;
        traces[p + "_logfile"] = p + ".log";
        traces[p + "_logfile_limit"] = 200 + n;
        // A block without a level gets no such key, but it still moves the counter on.
        if (b.level) traces[p + "_loglevel"] = levels[n % 4];
    }
    return {
        {"common_settings",
         {{"description", "main hall"},
          {"password", "s3cret"},
          {"password_input_mode", "ascii-text none"},
          {"neighbour_scan", true}}},
        {"syslog",
         {{"syslog_disable", false},
          {"syslog_mode", "ServerAndFile"},
          {"syslog_size", 500},
          {"syslog_port", 1514},
          {"syslog_server", "log.example.net"}}},
        {"traces", traces},
        {"services",
         {{"telnet_enable", true},
          {"telnet_port", 2323},
          {"ssh_enable", false},
          {"ssh_port", 2222},
          {"web_configurator_enable", false},
          {"web_configurator_http_port", 8080},
          {"web_configurator_https_port", 8443},
          {"snmp_enable", true},
          {"snmp_trapsink", "192.0.2.1"},
          {"snmp_trap2sink", "192.0.2.2"},
          {"snmp_informsink", "192.0.2.3"},
          {"snmp_rocommunity", "reader"},
          {"snmp_rwcommunity", "writer"},
          {"das_server_enable", true},
          {"das_server_port", 3800},
          {"das_server_key", "dk"},
          {"das_server_key_input_mode", "ascii-text none"}}},
        {"captive_portal",
         {{"ap_ip_alias", "portal.example.net"},
          {"captive_adaptive", true},
          {"redefining_parameter_names", true},
          {"web_redirector_original_url", "orig url"},
          {"web_redirector_error_url", "err"},
          {"web_redirector_username", "user"},
          {"web_redirector_password", "pw"},
          {"proxy_https", true},
          {"crypto_cert", "portal.pem"},
          {"crypto_private_key_password", "pk"},
          {"crypto_private_key_password_input_mode", "ascii-text none"}}},
        {"wlc_connections", {{"keepalive", 120}, {"require_time_sync", true}}},
    };
}

TEST_F(ap_profile_settings_e2e, a_new_profile_goes_back_unchanged) { send_back_unchanged(); }

// Every setting changed shows as sent; the secrets in their stored form,
// which goes back unchanged too.
TEST_F(ap_profile_settings_e2e, every_setting_changes_and_reads_back) {
    json const changes = every_setting();
    // Read before the change, this is the base of the expected profile: a setting that the change
    // does not name must keep its old value.
    json const old = read();
    json resp = change(changes);
    ASSERT_TRUE(last_result) << resp.dump();
    json const got = resp["data"];
    EXPECT_EQ(got, read());

    json expected = old;
    // The input modes are left out because they do not read back as sent: "ascii-text none" goes
    // in and "ascii-text encrypted" comes out.
    for (auto const& [section, values] : changes.items())
        for (auto const& [key, value] : values.items())
            if (key.find("_input_mode") == std::string::npos) expected[section][key] = value;
    // The stored form of a secret is not known beforehand. It is checked to be there and not to
    // contain the clear text, and is then copied into the expected profile so that the full
    // comparison below can cover everything else.
    for (auto [section, key, clear] :
         {std::tuple{"common_settings", "password", "s3cret"}, std::tuple{"services", "das_server_key", "dk"},
          std::tuple{"captive_portal", "crypto_private_key_password", "pk"}}) {
        // Falling back to an empty string turns a missing secret into a failed check instead of an
        // exception.
        std::string const stored = got[section].value(key, std::string());
        EXPECT_FALSE(stored.empty()) << key;
        EXPECT_EQ(stored.find(clear), std::string::npos) << key << ": " << stored;
        EXPECT_EQ(got[section][std::string(key) + "_input_mode"], "ascii-text encrypted");
        expected[section][key] = stored;
    }
    EXPECT_EQ(got, expected);

    // The profile now carries stored secrets marked as encrypted. Encrypting them a second time
    // would change the dump and fail here.
    send_back_unchanged();
}

TEST_F(ap_profile_settings_e2e, redirector_names_kept_or_reset) {
    json resp = change({{"captive_portal",
                         {{"redefining_parameter_names", true},
                          {"web_redirector_username", "user"},
                          {"web_redirector_password", "pw"}}}});
    ASSERT_TRUE(last_result) << resp.dump();
    // Without the flag the names stay.
    resp = change({{"captive_portal", {{"proxy_https", true}, {"web_redirector_username", "other"}}}});
    ASSERT_TRUE(last_result) << resp.dump();
    json portal = resp["data"]["captive_portal"];
    // The username "other" is dropped without an error: the request succeeds, and its proxy_https
    // part is still accepted.
    EXPECT_EQ(portal["web_redirector_username"], "user");
    EXPECT_EQ(portal["web_redirector_password"], "pw");
    EXPECT_EQ(portal["redefining_parameter_names"], true);
    // No longer redefined: all four return to their defaults.
    resp = change({{"captive_portal", {{"redefining_parameter_names", false}, {"web_redirector_username", "x"}}}});
    ASSERT_TRUE(last_result) << resp.dump();
    portal = resp["data"]["captive_portal"];
    // The "x" sent along with the cleared flag is ignored too; the reset wins over a name in the
    // same request.
    EXPECT_EQ(portal["web_redirector_username"], "");
    EXPECT_EQ(portal["web_redirector_password"], "");
    EXPECT_EQ(portal["redefining_parameter_names"], false);
}

// A refusal changes nothing; a changed port is audited, the password never shown.
TEST_F(ap_profile_settings_e2e, refusals_change_nothing_and_changes_are_audited) {
    std::string const stored = dump();
    // The telnet port is valid and only the syslog port 0 is refused. The unchanged dump shows
    // that a request is stored as a whole or not at all, even across sections.
    json resp = change({{"services", {{"telnet_port", 2323}}}, {"syslog", {{"syslog_port", 0}}}});
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
    EXPECT_EQ(dump(), stored);

    resp = change({{"services", {{"telnet_port", 2323}}},
                   {"common_settings", {{"password", "hunter2"}, {"password_input_mode", "ascii-text none"}}}});
    ASSERT_TRUE(last_result) << resp.dump();
    // The stored form counts as a secret as well, so the loop below looks for it in addition to
    // the clear text.
    std::string const new_stored = resp["data"]["common_settings"]["password"];
    bool port_line = false;
    for (auto const& line : testing_support::audit_command_lines()) {
        // The audit line gives the old value beside the new one, here 23 from the untouched
        // profile. The loop does not stop at the match, since the lines after it must be searched
        // for the password too.
        if (line.find("set attr telnet_port from 23 to 2323") != std::string::npos) port_line = true;
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find(new_stored), std::string::npos) << line;
    }
    EXPECT_TRUE(port_line);
    EXPECT_EQ(logged("hunter2"), 0u);
}

}  // namespace
