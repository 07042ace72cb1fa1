// AP profiles end to end: the plug-in against the simulated device's
// configuration manager, with the AP locations that use a profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using texts = std::vector<std::string>;

// Joined with a bare method name by op(), and directly where call_as() sends the request under
// another caller. It ends in a dot, so method names are passed without one.
std::string const kApProfilesPrefix = "configuration.wlc.ap_profiles.";

// Fixture for profile calls. The helpers share the simulated device and the caller settings of
// plugin_device, so a request sent through op() and a line sent through seed() meet in the same
// configuration.
class ap_profiles_e2e : public testing_support::plugin_device {
protected:
    // The caller is set here, before SetUp() and the test body run. Edits sent with this caller
    // are accepted, while the same calls under in_mode("RU") are refused, so the tests need both.
    ap_profiles_e2e() {
        as = testing_support::caller{"alice", "198.51.100.7", "CA", 7};
        // The page name ends the accounting records, as in "deleted object p2 from page AP
        // profiles". A change here has to be carried into the expected texts.
        breadcrumbs = "AP profiles";
    }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }
    // Puts configuration lines on the device without going through the plug-in, into both
    // datastores. ASSERT_FALSE needs a void function and leaves only this helper: after a refused
    // seed the test is marked as failed but still runs on.
    void seed(texts const& lines) {
        json r = device.control({{"cmd", "cfg_seed"}, {"datastore", "both"}, {"lines", lines}});
        ASSERT_FALSE(r.contains("error")) << r.dump();
        // The log is emptied after the seed, so what it holds later comes from the calls of the
        // test and not from its preparation.
        device.control({{"cmd", "cfg_log_clear"}});
    }
    json op(std::string const& name, json args = json::object()) { return call(kApProfilesPrefix + name, std::move(args)); }
    // Reading does not use the records up. The location test reads them twice, and the second
    // reading still starts with the records of the first.
    texts actions() { return testing_support::accounting_actions(device); }
    // Asks the location side which profile it uses, independent of the profile methods under test.
    // A reply without the field gives "?", so a missing field cannot pass for a cleared one, which
    // is "". An error reply has no data, and value() then throws on the null and fails the test.
    std::string location_profile(std::string const& id) {
        json r = call("configuration.wlc.ap_locations.get_one", {{"id", id}});
        return r["data"].value("ap_profile", std::string("?"));
    }
};

// One trace block of a profile. From the prefix come both the JSON keys, with underscores, and the
// device attributes, with dashes.
struct daemon_trace {
    char const* prefix;
    // True where the block has a _loglevel besides its three other fields. A wrong value makes
    // new_profile() expect a key too many or too few, and the whole comparison fails.
    bool level;
};
// The position in this table counts: the read-back test derives the file limit and the level of a
// block from it. A new row in the middle shifts the values of the rows after it, in the seed and
// the expectation alike.
daemon_trace const kDaemons[] = {
    {"networkd", true},
    {"monitord", true},
    {"skyloom", true},
    {"hostapd", true},
    {"neighbour_scan", true},
    {"configd", false},
    {"dmesg", false},
    {"ftd", false},
    {"snmp", false},
    {"netconf", false},
    {"wlc_activator", false},
    {"wlc_activator_server", false},
    {"bandsteer", true},
    {"captive_portal", true},
    {"captive_portal_apbd", true},
    {"captive_portal_tinyproxy", false},
    {"acsd", true},
};

// Turns a JSON name into the device's spelling, captive_portal_apbd into captive-portal-apbd. The
// name is taken by value, so the table entry stays as it is.
std::string dashed(std::string name) {
    for (char& c : name)
        if (c == '_') c = '-';
    return name;
}

// What a new profile shows: the device's defaults, each a value the
// profile's change takes back as read.
json new_profile(std::string const& id) {
    // These ten fields belong to no daemon block. The autolog ones are shown among the traces
    // although the device keeps them on the profile itself, outside its trace object.
    json traces = {{"bandsteer_sta_mac", ""},    {"captive_portal_redirector_debug", false},
                   {"acsd_debug_chanim", false}, {"acsd_debug_dfsr", false},
                   {"acsd_debug_5g", false},     {"autolog_enable", false},
                   {"autolog_period", 3600},     {"autolog_logfile_limit", 1000},
                   {"autolog_server", ""},       {"autolog_retry", 3}};
    // Adds three fields a daemon and a fourth for those with a level: 17 * 3 + 9 = 60, which with
    // the ten above makes 70 trace fields.
    for (auto const& d : kDaemons) {
        std::string const p = d.prefix;
        traces[p + "_enable"] = false;
        traces[p + "_logfile"] = "";
        traces[p + "_logfile_limit"] = 100;
        if (d.level) traces[p + "_loglevel"] = "error";
    }
    // The replies are compared with this object as a whole, so a field the plug-in adds, drops or
    // returns as another type fails the tests until it is changed here too. Only the id depends on
    // the argument, which lets a copy of a fresh profile be expected as new_profile() of the new
    // id.
    return json{
        {"id", id},
        {"common_settings",
         {{"description", ""},
          {"password", ""},
          {"password_input_mode", "ascii-text encrypted"},
          {"neighbour_scan", false}}},
        {"syslog",
         {{"syslog_disable", false},
          {"syslog_mode", "File"},
          {"syslog_size", 100},
          {"syslog_port", 514},
          {"syslog_server", ""}}},
        {"traces", traces},
        {"services",
         {{"telnet_enable", false},
          {"telnet_port", 23},
          {"ssh_enable", true},
          {"ssh_port", 22},
          {"web_configurator_enable", true},
          {"web_configurator_http_port", 80},
          {"web_configurator_https_port", 443},
          {"snmp_enable", false},
          {"snmp_trapsink", ""},
          {"snmp_trap2sink", ""},
          {"snmp_informsink", ""},
          {"snmp_rocommunity", ""},
          {"snmp_rwcommunity", ""},
          {"das_server_enable", false},
          {"das_server_port", 3799},
          {"das_server_key", ""},
          {"das_server_key_input_mode", "ascii-text encrypted"}}},
        {"captive_portal",
         {{"ap_ip_alias", ""},
          {"captive_adaptive", false},
          {"web_redirector_original_url", ""},
          {"web_redirector_error_url", ""},
          {"web_redirector_username", ""},
          {"web_redirector_password", ""},
          {"redefining_parameter_names", false},
          {"proxy_https", false},
          {"crypto_cert", ""},
          {"crypto_private_key_password", ""},
          {"crypto_private_key_password_input_mode", "ascii-text encrypted"}}},
        {"wlc_connections", {{"keepalive", 30}, {"require_time_sync", false}}},
    };
}

// The steps build on each other: the list starts empty, p1 must exist before it can be refused as
// a duplicate or copied, and the last read needs both profiles in the candidate.
TEST_F(ap_profiles_e2e, create_copy_and_read) {
    json const ok = {{"data", {{"message", "ok"}, {"status", 200}}}};
    EXPECT_EQ(op("get_all"), (json{{"data", json::array()}}));
    // A refused create must leave nothing behind. Had it made p1, the next create would be
    // answered with "profile already created".
    EXPECT_EQ(call_as(in_mode("RU"), kApProfilesPrefix + "create", {{"id", "p1"}}),
              (json{{"error", {{"message", "Edit Mode not enabled"}, {"status", 400}}}}));
    ASSERT_EQ(op("create", {{"id", "p1"}}), ok);
    EXPECT_EQ(op("create", {{"id", "p1"}}),
              (json{{"error", {{"message", "profile already created"}, {"status", 400}}}}));
    EXPECT_EQ(op("get_one", {{"id", "p1"}}), (json{{"data", new_profile("p1")}}));

    json copied = op("copy", {{"id", "p1"}, {"new_id", "p2"}});
    // The reply to a copy is the full list after it, the source included, not just the new
    // profile. Two objects in braces make a JSON array here, because a brace list becomes an
    // object only if its items are pairs that start with a string.
    EXPECT_EQ(copied, (json{{"data", {new_profile("p1"), new_profile("p2")}}}));
    EXPECT_EQ(op("copy", {{"id", "p9"}, {"new_id", "p3"}}),
              (json{{"error", {{"message", "profile being copied does not exist"}, {"status", 400}}}}));
    // Asked while two profiles exist and still 100: the number is the limit, not the room left.
    EXPECT_EQ(op("max_count"), (json{{"data", {{"max_count", 100}}}}));
    // The candidate is not the running configuration.
    EXPECT_EQ(call_as(in_mode("RU"), kApProfilesPrefix + "get_all"), (json{{"data", json::array()}}));
}

// Every attribute set on the device under its own name shows in its place:
// each trace block with a value of its own, the nested objects, addresses,
// the MAC, hexadecimal redirector names and the secrets in their stored form.
TEST_F(ap_profiles_e2e, every_device_attribute_reads_back_in_its_place) {
    // Path of the profile on the device. What follows it is either "#", for an attribute of the
    // profile itself, or the name of a nested object and then "#".
    std::string const p = "wlc|approfiles|p1|";
    // The profile is created first and the other lines fill it. Free text is seeded in
    // hexadecimal, two digits a character, so the description 6f6e65 is expected back as "one".
    // The values differ from the defaults, so that an attribute which is not read shows up as a
    // default in the comparison.
    texts lines = {"wlc|approfiles|#|OBJ_CREATE|p1",
                   p + "#|ATTR_SET|description|6f6e65",
                   p + "#|ATTR_SET|password|ascii-text none 73656372657431",
                   p + "#|ATTR_SET|neighbour-scan|true",
                   p + "#|ATTR_SET|syslog-disable|true",
                   p + "#|ATTR_SET|syslog-mode|ServerAndFile",
                   p + "#|ATTR_SET|syslog-size|900",
                   p + "#|ATTR_SET|syslog-port|1514",
                   p + "#|ATTR_SET|syslog-server|log.example.net",
                   p + "#|ATTR_SET|autolog-enable|true",
                   p + "#|ATTR_SET|autolog-period|86400",
                   p + "#|ATTR_SET|autolog-logfile-limit|20000",
                   p + "#|ATTR_SET|autolog-server|192.0.2.10",
                   p + "#|ATTR_SET|autolog-retry|5",
                   p + "trace|#|ATTR_SET|bandsteer-sta-mac|00:1a:2b:3c:4d:5e",
                   p + "trace|#|ATTR_SET|captive-portal-redirector-debug|true",
                   p + "trace|#|ATTR_SET|acsd-debug-chanim|true",
                   p + "trace|#|ATTR_SET|acsd-debug-dfsr|true",
                   p + "trace|#|ATTR_SET|acsd-debug-5g|true",
                   p + "services|#|ATTR_SET|telnet-enable|true",
                   p + "services|#|ATTR_SET|telnet-port|2323",
                   p + "services|#|ATTR_SET|ssh-enable|false",
                   p + "services|#|ATTR_SET|ssh-port|2222",
                   p + "services|#|ATTR_SET|web-configurator-enable|false",
                   p + "services|#|ATTR_SET|web-configurator-http-port|8080",
                   p + "services|#|ATTR_SET|web-configurator-https-port|8443",
                   p + "services|#|ATTR_SET|snmp-enable|true",
                   p + "services|#|ATTR_SET|snmp-traps1|192.0.2.1",
                   p + "services|#|ATTR_SET|snmp-traps2c|192.0.2.2",
                   p + "services|#|ATTR_SET|snmp-informs|192.0.2.3",
                   p + "services|#|ATTR_SET|snmp-rocommunity|reader",
                   p + "services|#|ATTR_SET|snmp-rwcommunity|writer",
                   p + "services|#|ATTR_SET|das-server-enable|true",
                   p + "services|#|ATTR_SET|das-server-port|3800",
                   p + "services|#|ATTR_SET|das-server-key|ascii-text none 6b6579",
                   p + "captive-portal|#|ATTR_SET|ap-ip-alias|portal.example.net",
                   p + "captive-portal|#|ATTR_SET|captive-adaptive|true",
                   p + "captive-portal|#|ATTR_SET|web-redirector-original-url|6f72696720757266",
                   p + "captive-portal|#|ATTR_SET|web-redirector-error-url|657272",
                   p + "captive-portal|#|ATTR_SET|web-redirector-username|75736572",
                   p + "captive-portal|#|ATTR_SET|web-redirector-password|7077",
                   p + "captive-portal|#|ATTR_SET|proxy-https|true",
                   p + "captive-portal|#|ATTR_SET|crypto-cert|portal.pem",
                   p + "captive-portal|#|ATTR_SET|crypto-private-key-password|ascii-text none 706b",
                   p + "wlc-connections|#|ATTR_SET|keepalive|3600",
                   p + "wlc-connections|#|ATTR_SET|require-time-sync|true"};
    json expected = new_profile("p1");
    int n = 0;
    for (auto const& d : kDaemons) {
        // Counted up before its first use, so the numbers run from 1 to 17.
        ++n;
        std::string const key = d.prefix, attr = dashed(d.prefix);
        lines.push_back(p + "trace|#|ATTR_SET|" + attr + "-enable|true");
        lines.push_back(p + "trace|#|ATTR_SET|" + attr + "-logfile|" + attr + ".log");
        // A limit of its own for each block, 1001 for networkd up to 1017 for acsd. If the plug-in
        // read one daemon's attribute into another's field, equal values would hide it.
        lines.push_back(p + "trace|#|ATTR_SET|" + attr + "-logfile-limit|" + std::to_string(1000 + n));
        expected["traces"][key + "_enable"] = true;
        expected["traces"][key + "_logfile"] = attr + ".log";
        expected["traces"][key + "_logfile_limit"] = 1000 + n;
        if (d.level) {
            char const* const levels[] = {"warning", "notice", "info", "debug"};
            // The four levels leave out "error", the default, so a level that was not read cannot
            // match. captive_portal is the 14th row: 14 % 4 = 2 gives "info", and its limit is
            // 1014.
            lines.push_back(p + "trace|#|ATTR_SET|" + attr + "-loglevel|" + levels[n % 4]);
            expected["traces"][key + "_loglevel"] = levels[n % 4];
        }
    }
    // Sent only now, since the loop above was still adding lines.
    seed(lines);

    json got = op("get_one", {{"id", "p1"}})["data"];
    // The secrets come back in their stored form, never in the clear.
    for (auto [section, key, clear] :
         {std::tuple{"common_settings", "password", "secret1"}, std::tuple{"services", "das_server_key", "key"},
          std::tuple{"captive_portal", "crypto_private_key_password", "pk"}}) {
        // A missing key gives the empty string, which the next check then reports under the name
        // of the key.
        std::string const stored = got[section].value(key, std::string());
        EXPECT_FALSE(stored.empty()) << key;
        EXPECT_EQ(stored.find(clear), std::string::npos) << key << ": " << stored;
        // The stored text is not known beforehand, so it is taken over from the reply. The
        // comparison of the whole profile therefore says nothing new about these three fields; the
        // two checks above are what tests them.
        expected[section][key] = stored;
    }
    expected["common_settings"]["description"] = "one";
    expected["common_settings"]["neighbour_scan"] = true;
    expected["syslog"] = {{"syslog_disable", true},
                          {"syslog_mode", "ServerAndFile"},
                          {"syslog_size", 900},
                          {"syslog_port", 1514},
                          {"syslog_server", "log.example.net"}};
    // A reference into expected, as are s and c below: the assignments change the object that is
    // compared at the end.
    json& t = expected["traces"];
    t["bandsteer_sta_mac"] = "00:1a:2b:3c:4d:5e";
    // autolog_enable is set together with the trace flags because the reply shows it there, though
    // it was seeded on the profile itself.
    for (char const* flag :
         {"captive_portal_redirector_debug", "acsd_debug_chanim", "acsd_debug_dfsr", "acsd_debug_5g", "autolog_enable"})
        t[flag] = true;
    t["autolog_period"] = 86400;
    t["autolog_logfile_limit"] = 20000;
    t["autolog_server"] = "192.0.2.10";
    t["autolog_retry"] = 5;
    json& s = expected["services"];
    s["telnet_enable"] = true;
    s["telnet_port"] = 2323;
    s["ssh_enable"] = false;
    s["ssh_port"] = 2222;
    s["web_configurator_enable"] = false;
    s["web_configurator_http_port"] = 8080;
    s["web_configurator_https_port"] = 8443;
    s["snmp_enable"] = true;
    // The three SNMP receivers have other names on the device: snmp-traps1, snmp-traps2c and
    // snmp-informs. Their addresses end in 1, 2 and 3 in that order, so a mix-up between them
    // would show.
    s["snmp_trapsink"] = "192.0.2.1";
    s["snmp_trap2sink"] = "192.0.2.2";
    s["snmp_informsink"] = "192.0.2.3";
    s["snmp_rocommunity"] = "reader";
    s["snmp_rwcommunity"] = "writer";
    s["das_server_enable"] = true;
    s["das_server_port"] = 3800;
    json& c = expected["captive_portal"];
    c["ap_ip_alias"] = "portal.example.net";
    c["captive_adaptive"] = true;
    c["web_redirector_original_url"] = "orig urf";
    c["web_redirector_error_url"] = "err";
    c["web_redirector_username"] = "user";
    c["web_redirector_password"] = "pw";
    // No seeded line names this flag. It is false in a fresh profile and expected to be true here,
    // where the web-redirector attributes have values.
    c["redefining_parameter_names"] = true;
    c["proxy_https"] = true;
    c["crypto_cert"] = "portal.pem";
    expected["wlc_connections"] = {{"keepalive", 3600}, {"require_time_sync", true}};
    EXPECT_EQ(got, expected);

    // A copy carries the nested objects along.
    json copied = op("copy", {{"id", "p1"}, {"new_id", "p2"}});
    // Checked before the reply is indexed, since a failed copy need not hold a second entry.
    ASSERT_TRUE(last_result) << copied.dump();
    // Only the id may differ. The stored secrets of p1 are still in expected, so the copy has to
    // show them in exactly the same stored form.
    expected["id"] = "p2";
    EXPECT_EQ(copied["data"][1], expected);
}

// One story in three parts: l1 and l2 start on p1, are moved to p2, and lose their profile when p2
// is deleted. Each part needs the state the one before it left.
TEST_F(ap_profiles_e2e, locations_of_a_profile_are_listed_moved_and_cleared) {
    // p2 and p3 have no locations and l3 has no profile, which gives the empty cases. l2 has no
    // description.
    seed({"wlc|approfiles|#|OBJ_CREATE|p1", "wlc|approfiles|#|OBJ_CREATE|p2", "wlc|approfiles|#|OBJ_CREATE|p3",
          "wlc|locations|#|OBJ_CREATE|l1", "wlc|locations|l1|#|ATTR_SET|ap-profile|p1",
          "wlc|locations|l1|#|ATTR_SET|description|6f6e65", "wlc|locations|#|OBJ_CREATE|l2",
          "wlc|locations|l2|#|ATTR_SET|ap-profile|p1", "wlc|locations|#|OBJ_CREATE|l3"});
    // The expected entries of l1 and l2, in this order; the description that was not set shows as
    // "". The same list is expected under p1 before the move and under p2 after it.
    json const both = {{{"description", "one"}, {"location", "l1"}}, {{"description", ""}, {"location", "l2"}}};
    EXPECT_EQ(op("relationship_locations", {{"id", "p1"}}), (json{{"data", {{"p1", both}}}}));
    // A profile without locations answers with an empty list under its id, unlike an unknown
    // profile, which is an error.
    EXPECT_EQ(op("relationship_locations", {{"id", "p3"}}), (json{{"data", {{"p3", json::array()}}}}));
    EXPECT_EQ(op("relationship_locations_all"),
              (json{{"data", {{"p1", both}, {"p2", json::array()}, {"p3", json::array()}}}}));
    EXPECT_EQ(op("relationship_locations", {{"id", "nope"}}),
              (json{{"error", {{"message", "profile not found"}, {"status", 400}}}}));
    EXPECT_EQ(
        call_as(in_mode("RU"), kApProfilesPrefix + "relationships.edit", {{"relationships", {{{"from", "p1"}, {"to", "p2"}}}}}),
        (json{{"error", {{"message", "Edit Mode not enabled"}, {"status", 400}}}}));
    // Confirms that the refused edit moved nothing; the move below also needs l1 to be on p1
    // still.
    EXPECT_EQ(location_profile("l1"), "p1");

    json resp = op("relationships.edit", {{"relationships", {{{"from", "p1"}, {"to", "p2"}}}}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(location_profile("l1"), "p2");
    EXPECT_EQ(location_profile("l2"), "p2");
    // l3 used no profile, so a move from p1 must pass it by.
    EXPECT_EQ(location_profile("l3"), "");
    // The record does not name the location, so the two moves give the same text twice and only
    // their number shows that both were recorded.
    std::string const moved = "set attr ap_profile from \"p1\" to \"p2\" from page AP profiles";
    EXPECT_EQ(actions(), (texts{moved, moved})) << "one record per location moved";
    // Counts the moves in the audit command lines as well, by the part that names the change,
    // whatever stands around it in the line.
    size_t moved_lines = 0;
    for (auto const& line : testing_support::audit_command_lines())
        if (line.find("ap_profile from \"p1\" to \"p2\"") != std::string::npos) ++moved_lines;
    EXPECT_EQ(moved_lines, 2u);
    EXPECT_EQ(op("relationship_locations_all")["data"]["p2"], both);

    resp = op("delete_by_ids_list", {{"ids", {"p2"}}, {"qiv_profiles_name", "approfiles"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(location_profile("l1"), "");
    EXPECT_EQ(location_profile("l2"), "");
    texts const all_actions = actions();
    // Keeps the iterator below inside the list: begin() + 2 is valid only with at least two
    // records.
    ASSERT_GE(all_actions.size(), 2u);
    // Leaves out the two records of the move, so that only those of the deletion are compared.
    texts const after_delete(all_actions.begin() + 2, all_actions.end());
    // The order is part of the check: the locations are released first, one record for each, and
    // the record of the deleted profile comes last.
    EXPECT_EQ(after_delete, (texts{"deleted profile p2 from location \"l1\" on page AP profiles",
                                   "deleted profile p2 from location \"l2\" on page AP profiles",
                                   "deleted object p2 from page AP profiles"}));
    json left = op("get_all")["data"];
    ASSERT_EQ(left.size(), 2u) << left.dump();
    // With p2 gone the list is p1 and p3, which puts p3 at index 1.
    EXPECT_EQ(left[1]["id"], "p3");
}

}  // namespace
