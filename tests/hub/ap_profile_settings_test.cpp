// AP profile changes through the dispatcher against a scripted hub that
// plays the configuration manager: the profile records are built byte by
// byte (offsets written out here), every change is recorded, and the
// transaction's text is compared command by command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/approfile_layout.h"
#include "support/record_bytes.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::ipv4;
using testing_support::le;
using testing_support::put;
using testing_support::scripted_hub;
using testing_support::temp_root;
using texts = std::vector<std::string>;

namespace {

// The length of one whole profile record. full_profile() allocates exactly this much, so each
// offset written there, with the width of its value, has to stay below it.
constexpr size_t kSize = 11464;
// The exact text of a profile read. answer() compares against it to tell a read from a change, and
// changes() uses it to leave reads out, so a different read text would be counted as a change.
std::string const kRead = "CA|wlc|approfiles|#|OBJ_GET_BY_FILTER|all";
std::string const kPrefix = "configuration.wlc.ap_profiles.";
std::string const kOn = "wlc|approfiles|p1|";  // a command on the profile (or below it)

// The same table fills the record in full_profile() and generates rows in
// each_key_sends_one_command, so a new entry extends both. The command total in
// profile_read_is_accepted_back is written out by hand and has to follow.
constexpr auto& kBlocks = testing_support::kApTraceBlocks;

// A profile whose every value is one a change accepts.
std::string full_profile() {
    // Bytes not written below stay zero, so a text shorter than its field ends in NUL and a field
    // left out reads as empty or zero.
    std::string r(kSize, '\0');
    r[4] = '\x01';
    // This has to equal the id that call() sends. The frame test overwrites it with "p2" to get
    // "profile not found".
    put(r, 13, "p1");
    put(r, 249, "lobby");
    // The stored form of the password. Tests send this same text back under "ascii-text
    // encrypted", and change_is_audited replaces it at the same offset to imitate a new one.
    put(r, 574, "$sim1$pw");
    r[1094] = 1;
    put(r, 1096, le(2, 4));  // ServerAndFile
    put(r, 1100, le(300, 2));
    put(r, 1102, le(1514, 2));
    // A server text has to be present: with syslog on and the mode ServerAndFile, an empty one is
    // refused, and profile_read_is_accepted_back would fail.
    put(r, 1104, "log.example");
    r[1340] = 1;
    put(r, 1341, le(600, 4));
    put(r, 1345, le(20, 2));
    put(r, 1347, ipv4(192, 0, 2, 9));
    r[1383] = 3;
    // Neighbouring blocks get different values: the flag alternates 0 and 1, the limit counts up
    // from 100, and the level runs 0 to 4 and starts over. The block at i = 6 gets flag 0, limit
    // 106 and, if it has a level, level 1.
    for (size_t i = 0; i < std::size(kBlocks); ++i) {
        auto const& b = kBlocks[i];
        r[b.offset] = static_cast<char>(i % 2);
        put(r, b.offset + 1, std::string("log-") + b.prefix);
        put(r, b.offset + 237, le(static_cast<uint32_t>(100 + i), 2));
        // Only blocks marked with a level have these four bytes. Writing them for another block
        // would overwrite whatever follows its limit.
        if (b.level) put(r, b.offset + 239, le(static_cast<uint32_t>(i % 5), 4));
    }
    // The length 6 is given because the first byte is zero. Without it the string would be built
    // as a C string and come out empty.
    put(r, 5256, std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6));
    r[5506] = 1;
    r[6232] = 1;
    r[6248] = 1;
    // change_is_audited relies on this 23: it writes 2323 at the same offset and expects the audit
    // line to say "from 23 to 2323".
    put(r, 6249, le(23, 4));
    put(r, 6254, le(22, 4));
    r[6258] = 1;
    put(r, 6259, le(80, 4));
    put(r, 6263, le(443, 4));
    r[6267] = 1;
    put(r, 6268, ipv4(198, 51, 100, 1));
    put(r, 6376, "ro-comm");
    put(r, 6612, "rw-comm");
    r[7131] = 1;
    put(r, 7132, le(3799, 4));
    put(r, 7140, "$sim1$das");
    put(r, 7673, "portal.local");
    // Read back as the redirector user name, which profile_read_is_accepted_back expects to be
    // sent as 75736572, the hexadecimal of these four letters.
    put(r, 8440, "user");
    put(r, 8952, "cert.pem");
    put(r, 8988, "$sim1$key");
    r[9508] = 1;
    put(r, 11415, le(45, 2));
    r[11418] = 1;
    return r;
}

// Runs real dispatcher calls against the scripted hub. A test sets what the hub answers, sends a
// change with call(), then takes the resulting commands with sent(). The hub answers on its own
// thread, while the test thread prepares the answers and reads the recorded requests.
class ap_profile_settings_hub : public ::testing::Test {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~ap_profile_settings_hub() override { hub_.stop(); }

    // The responder and a readable profile are in place before the test body runs, so a test only
    // changes what it wants to be different.
    void SetUp() override {
        syslog_flags_set(93, 8, true);
        hub_.set_responder([this](hub_request const& r) { return answer(r); });
        answer_reads(full_profile());
    }
    // Reads answered with payload_ (after_change_ once a change went
    // through); a change accepted, or refused with `refusal_`.
    hub_reply answer(hub_request const& r) {
        // Requests to this target are answered before any test state is looked at, so they neither
        // meet refusal_ nor mark the profile as changed.
        if (r.header.target == 49) return hub_reply{0, std::string(4, '\0'), -1, false};
        // answer() runs on the hub's thread while answer_reads() may replace the payload from the
        // test's thread.
        std::lock_guard<std::mutex> lock(mutex_);
        // Reads are recognised before refusal_ is looked at, so a test that refuses changes still
        // lets the profile be found. With after_change_ empty, reads give the old payload even
        // after a change.
        if (r.text() == kRead) return hub_reply{0, changed_ && !after_change_.empty() ? after_change_ : payload_, -1};
        // The code 1 marks a refusal and the text goes out with a closing NUL. The frame test
        // expects the text back as the error message, without that NUL.
        if (!refusal_.empty()) return hub_reply{1, refusal_ + std::string(1, '\0'), -1};
        // Reached only by an accepted change. The flag is not cleared again, so from here on reads
        // give after_change_, if one is set, for the rest of the test.
        changed_ = true;
        return hub_reply{0, "", -1, false};
    }
    // Replaces the profile given to later reads. It can be used in mid-test, as the frame test
    // does to swap in another profile and then restore the first.
    void answer_reads(std::string payload) {
        std::lock_guard<std::mutex> lock(mutex_);
        payload_ = std::move(payload);
    }
    // Sends one set_one request and returns the reply. args holds only the sections; it is taken
    // by value, so adding the id, user and breadcrumbs leaves the caller's object alone. The mode
    // "CA" lets changes through, while "RU" is refused.
    json call(json args, std::string const& mode = "CA") {
        args["id"] = "p1";
        // The name and hostname here, with the breadcrumbs below, reappear word for word in the
        // audit lines that change_is_audited expects.
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", mode}, {"sid", 7}};
        args["breadcrumbs"] = "AP profiles";
        json req = {{"method", kPrefix + "set_one"}, {"args", args}};
        json resp = json::object();
        // The dispatcher's return value is dropped: tests tell success from failure by whether the
        // reply contains "error".
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    // Goes through the whole list of recorded requests on every call, oldest first. Refused
    // transactions are included, since the hub records what was sent and not what was accepted.
    texts changes() {
        texts out;
        for (auto const& r : hub_.requests())
            if (r.header.target == 3 && r.text() != kRead) out.push_back(r.text());
        return out;
    }
    // The one transaction sent since the last call, split into its commands
    // (the head "@A|CA|" removed from the first); empty when none was sent.
    texts sent() {
        // seen_ counts the changes already handed out. With three changes recorded and seen_ at 2,
        // the third is returned and seen_ becomes 3; an immediate second call returns an empty
        // list.
        texts all = changes();
        texts out;
        if (all.size() == seen_) return out;
        // Two transactions for one change fail the test here. The function still goes on, splits
        // only the last one and counts both as seen, so later calls in the test are not thrown
        // off.
        EXPECT_EQ(all.size(), seen_ + 1) << "one transaction per change";
        std::string t = all.back();
        seen_ = all.size();
        EXPECT_EQ(t.rfind("@A|CA|", 0), 0u) << t;
        // Six is the length of "@A|CA|".
        t = t.substr(6);
        // A transaction without commands gives a list holding one empty text, which keeps it apart
        // from the empty list that means nothing was sent. Tests depend on this difference.
        if (t.empty()) return {""};
        size_t start = 0;
        while (true) {
            size_t nl = t.find('\n', start);
            // When no newline is left, npos as the length takes the rest of the text. For "a\nb"
            // the first round gives "a" and moves start to 2, and the second gives "b" and
            // returns.
            out.push_back(t.substr(start, nl == std::string::npos ? nl : nl - start));
            if (nl == std::string::npos) return out;
            start = nl + 1;
        }
    }

    temp_root root_;
    // Members are destroyed in reverse order, so the mutex and the texts declared below go before
    // the hub does. That is why the destructor stops the hub explicitly instead of leaving it to
    // the hub's own destruction.
    scripted_hub hub_;
    std::mutex mutex_;
    std::string payload_;
    // Empty means that reads stay the same after a change.
    std::string after_change_;
    // Empty means that changes are accepted.
    std::string refusal_;
    bool changed_ = false;
    size_t seen_ = 0;
};

// The names and types of a refusal's errors, in their order.
texts error_names(json const& resp) {
    // An accepted change gives an empty list, so callers can compare the result directly with the
    // errors they expect, including none.
    texts out;
    if (!resp.contains("error") || !resp["error"].contains("errors")) return out;
    for (auto const& e : resp["error"]["errors"]) {
        // A description that is not an object with a type is put in as its JSON text, so an
        // unexpected form shows up in the failed comparison instead of throwing.
        std::string type = e["desc"].is_object() && e["desc"].contains("type") ? e["desc"]["type"].get<std::string>()
                                                                               : e["desc"].dump();
        out.push_back(e["name"].get<std::string>() + " " + type);
    }
    return out;
}

// An empty slot addresses the profile itself. set("trace", "acsd-enable", "true") gives
// "wlc|approfiles|p1|trace|#|ATTR_SET|acsd-enable|true", and with an empty slot the part "trace|"
// is missing.
std::string set(std::string const& slot, std::string const& attr, std::string const& value) {
    return kOn + (slot.empty() ? "" : slot + "|") + "#|ATTR_SET|" + attr + "|" + value;
}
// The command for returning an attribute to its default. It carries no value, so it ends with the
// attribute's name.
std::string reset(std::string const& slot, std::string const& attr) {
    return kOn + (slot.empty() ? "" : slot + "|") + "#|ATTR_DEFAULT|" + attr;
}
// Turns a request key into the device's spelling, for example "neighbour_scan" into
// "neighbour-scan".
std::string dashed(std::string s) {
    for (auto& c : s)
        if (c == '_') c = '-';
    return s;
}

struct one_key {
    std::string section, key;
    json value;
    std::string command;
};

// Every key of every section, alone: one command, under the object its
// section and key go to, with the device's attribute name.
TEST_F(ap_profile_settings_hub, each_key_sends_one_command) {
    // Keys and attribute names do not always match, so these are written out: snmp_trapsink goes
    // to snmp-traps1, and the autolog keys of "traces" go to the profile itself, not to "trace". A
    // description travels as hexadecimal, "lobby 2" as 6c6f6262792032, and an empty text becomes a
    // reset.
    std::vector<one_key> rows = {
        {"common_settings", "description", "lobby 2", set("", "description", "6c6f6262792032")},
        {"common_settings", "description", "", reset("", "description")},
        {"common_settings", "neighbour_scan", true, set("", "neighbour-scan", "true")},
        {"syslog", "syslog_disable", true, set("", "syslog-disable", "true")},
        {"syslog", "syslog_mode", "File", set("", "syslog-mode", "File")},
        {"syslog", "syslog_size", 300, set("", "syslog-size", "300")},
        {"syslog", "syslog_port", 514, set("", "syslog-port", "514")},
        {"syslog", "syslog_server", "log.example", set("", "syslog-server", "log.example")},
        {"syslog", "syslog_server", "", reset("", "syslog-server")},
        {"traces", "bandsteer_sta_mac", "00:1a:2b:3c:4d:5e", set("trace", "bandsteer-sta-mac", "00:1a:2b:3c:4d:5e")},
        {"traces", "captive_portal_redirector_debug", false, set("trace", "captive-portal-redirector-debug", "false")},
        {"traces", "acsd_debug_chanim", true, set("trace", "acsd-debug-chanim", "true")},
        {"traces", "acsd_debug_dfsr", true, set("trace", "acsd-debug-dfsr", "true")},
        {"traces", "acsd_debug_5g", true, set("trace", "acsd-debug-5g", "true")},
        {"traces", "autolog_enable", false, set("", "autolog-enable", "false")},
        {"traces", "autolog_period", 60, set("", "autolog-period", "60")},
        {"traces", "autolog_logfile_limit", 20, set("", "autolog-logfile-limit", "20")},
        {"traces", "autolog_server", "192.0.2.9", set("", "autolog-server", "192.0.2.9")},
        {"traces", "autolog_retry", 3, set("", "autolog-retry", "3")},
        {"services", "telnet_enable", true, set("services", "telnet-enable", "true")},
        {"services", "telnet_port", 2323, set("services", "telnet-port", "2323")},
        {"services", "ssh_enable", false, set("services", "ssh-enable", "false")},
        {"services", "ssh_port", 2222, set("services", "ssh-port", "2222")},
        {"services", "web_configurator_enable", true, set("services", "web-configurator-enable", "true")},
        {"services", "web_configurator_http_port", 8080, set("services", "web-configurator-http-port", "8080")},
        {"services", "web_configurator_https_port", 8443, set("services", "web-configurator-https-port", "8443")},
        {"services", "snmp_enable", true, set("services", "snmp-enable", "true")},
        {"services", "snmp_trapsink", "198.51.100.1", set("services", "snmp-traps1", "198.51.100.1")},
        {"services", "snmp_trapsink", "", reset("services", "snmp-traps1")},
        {"services", "snmp_trap2sink", "198.51.100.2", set("services", "snmp-traps2c", "198.51.100.2")},
        {"services", "snmp_informsink", "198.51.100.3", set("services", "snmp-informs", "198.51.100.3")},
        {"services", "snmp_rocommunity", "ro", set("services", "snmp-rocommunity", "ro")},
        {"services", "snmp_rwcommunity", "rw", set("services", "snmp-rwcommunity", "rw")},
        {"services", "das_server_enable", true, set("services", "das-server-enable", "true")},
        {"services", "das_server_port", 3799, set("services", "das-server-port", "3799")},
        {"captive_portal", "ap_ip_alias", "portal.local", set("captive-portal", "ap-ip-alias", "portal.local")},
        {"captive_portal", "crypto_cert", "cert.pem", set("captive-portal", "crypto-cert", "cert.pem")},
        {"captive_portal", "crypto_cert", "", reset("captive-portal", "crypto-cert")},
        {"captive_portal", "proxy_https", true, set("captive-portal", "proxy-https", "true")},
        {"captive_portal", "captive_adaptive", false, set("captive-portal", "captive-adaptive", "false")},
        {"wlc_connections", "keepalive", 45, set("wlc-connections", "keepalive", "45")},
        {"wlc_connections", "keepalive", "", reset("wlc-connections", "keepalive")},
        {"wlc_connections", "require_time_sync", true, set("wlc-connections", "require-time-sync", "true")},
    };
    // The keys of all seventeen daemons, under "trace".
    for (auto const& b : kBlocks) {
        // The prefix is used as it stands in the request key and dashed in the expected command.
        // Each block adds four rows, or five when it has a level.
        std::string const p = b.prefix;
        rows.push_back({"traces", p + "_enable", true, set("trace", dashed(p) + "-enable", "true")});
        rows.push_back({"traces", p + "_logfile", "t.log", set("trace", dashed(p) + "-logfile", "t.log")});
        rows.push_back({"traces", p + "_logfile", "", reset("trace", dashed(p) + "-logfile")});
        rows.push_back({"traces", p + "_logfile_limit", 100, set("trace", dashed(p) + "-logfile-limit", "100")});
        if (b.level)
            rows.push_back({"traces", p + "_loglevel", "debug", set("trace", dashed(p) + "-loglevel", "debug")});
    }
    for (auto const& r : rows) {
        SCOPED_TRACE(r.section + "." + r.key + " = " + r.value.dump());
        // In a JSON initializer, a list of pairs that each start with a string becomes an object,
        // so this builds {section: {key: value}}. The inner double braces are needed: with single
        // ones the key and value would form an array.
        json resp = call({{r.section, {{r.key, r.value}}}});
        EXPECT_FALSE(resp.contains("error")) << resp.dump();
        EXPECT_EQ(sent(), texts{r.command});
    }
    // A key absent sends nothing; a request with no section the bare transaction.
    call({{"services", json::object()}});
    // The transaction goes out even with no command in it, so the expected list is {""} and not an
    // empty one.
    EXPECT_EQ(sent(), texts{""});
    json resp = call(json::object());
    EXPECT_EQ(sent(), texts{""});
    // Compared whole because sent() cuts the head off.
    EXPECT_EQ(changes().back(), "@A|CA|");
    json profile = resp["data"];
    EXPECT_EQ(profile["id"], "p1") << resp.dump();
}

// The commands follow the sections' command order, not the request's nor the
// checks'.
TEST_F(ap_profile_settings_hub, commands_in_the_documented_order) {
    json resp = call({
        {"wlc_connections", {{"require_time_sync", false}, {"keepalive", 30}}},
        {"services",
         {{"das_server_key", "k"},
          {"das_server_key_input_mode", "ascii-text none"},
          {"snmp_trapsink", ""},
          {"telnet_enable", true},
          {"telnet_port", 2323}}},
        {"traces",
         {{"autolog_enable", true},
          {"autolog_server", "192.0.2.1"},
          {"bandsteer_sta_mac", ""},
          {"configd_enable", true},
          {"neighbour_scan_enable", true},
          {"acsd_loglevel", "info"},
          {"networkd_enable", false}}},
        {"common_settings", {{"neighbour_scan", true}, {"description", "x"}}},
        {"captive_portal",
         {{"captive_adaptive", true},
          {"crypto_private_key_password", ""},
          {"crypto_private_key_password_input_mode", "ascii-text none"}}},
    });
    ASSERT_FALSE(resp.contains("error")) << resp.dump();
    // Within a section some settings come before the switch that uses them: autolog-server before
    // autolog-enable, telnet-port before telnet-enable. The autolog commands follow those for
    // "trace", although their keys share a section. "x" appears as 78 and the key "k" as 6b.
    EXPECT_EQ(sent(), (texts{
                          set("", "description", "78"),
                          set("", "neighbour-scan", "true"),
                          set("trace", "networkd-enable", "false"),
                          set("trace", "acsd-loglevel", "info"),
                          set("trace", "neighbour-scan-enable", "true"),
                          set("trace", "configd-enable", "true"),
                          reset("trace", "bandsteer-sta-mac"),
                          set("", "autolog-server", "192.0.2.1"),
                          set("", "autolog-enable", "true"),
                          set("services", "telnet-port", "2323"),
                          set("services", "telnet-enable", "true"),
                          reset("services", "snmp-traps1"),
                          set("services", "das-server-key", "ascii-text none 6b"),
                          reset("captive-portal", "crypto-private-key-password"),
                          set("captive-portal", "captive-adaptive", "true"),
                          set("wlc-connections", "keepalive", "30"),
                          set("wlc-connections", "require-time-sync", "false"),
                      }));
}

// The server texts: required where the feature needs them, otherwise
// checked whenever given; nothing is sent when one is refused.
TEST_F(ap_profile_settings_hub, conditional_server_checks) {
    // An empty server is refused only when syslog is on with ServerAndFile, or when autolog is on.
    // A text that is not empty is checked in either state: "a|b" is refused even with syslog off.
    struct row {
        char const* name;
        char const* section;
        json values;
        texts errors;  // empty: accepted
    } const rows[] = {
        {"syslog to server and file, no server",
         "syslog",
         {{"syslog_disable", false}, {"syslog_mode", "ServerAndFile"}, {"syslog_server", ""}},
         {"syslog_server TYPE_DNS_NAME_LONG"}},
        {"syslog to a file, no server",
         "syslog",
         {{"syslog_disable", false}, {"syslog_mode", "File"}, {"syslog_server", ""}},
         {}},
        {"syslog to server and file, a server",
         "syslog",
         {{"syslog_disable", false}, {"syslog_mode", "ServerAndFile"}, {"syslog_server", "log.example"}},
         {}},
        {"syslog off, a bad server",
         "syslog",
         {{"syslog_disable", true}, {"syslog_mode", "ServerAndFile"}, {"syslog_server", "a|b"}},
         {"syslog_server TYPE_DNS_NAME_LONG"}},
        {"no syslog mode, a bad server",
         "syslog",
         {{"syslog_disable", false}, {"syslog_server", "bad name!"}},
         {"syslog_server TYPE_DNS_NAME_LONG"}},
        {"no syslog switch, a bad server",
         "syslog",
         {{"syslog_server", "bad name!"}},
         {"syslog_server TYPE_DNS_NAME_LONG"}},
        {"autolog on, no server",
         "traces",
         {{"autolog_enable", true}, {"autolog_server", ""}},
         {"autolog_server TYPE_IP_ADDR"}},
        {"autolog off, a bad server",
         "traces",
         {{"autolog_enable", false}, {"autolog_server", "not-an-ip"}},
         {"autolog_server TYPE_IP_ADDR"}},
        {"autolog off, no server", "traces", {{"autolog_enable", false}, {"autolog_server", ""}}, {}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        json resp = call({{r.section, r.values}});
        EXPECT_EQ(error_names(resp), r.errors) << resp.dump();
        // Kept in a variable because sent() moves its position: a second call for the same change
        // would return an empty list.
        texts const commands = sent();
        if (!r.errors.empty()) {
            EXPECT_EQ(resp["error"]["status"], 400);
            EXPECT_TRUE(commands.empty()) << "nothing is sent";
        } else {
            EXPECT_FALSE(commands.empty());
        }
    }
    // An unused server returns to its default.
    call({{"traces", {{"autolog_enable", false}, {"autolog_server", ""}}}});
    // The reset still goes before the switch, in the same place a new server address would have.
    EXPECT_EQ(sent(), (texts{reset("", "autolog-server"), set("", "autolog-enable", "false")}));
}

// The flag redefining_parameter_names has three cases: true checks and sends the names, another
// value resets them, and a missing flag leaves them untouched.
TEST_F(ap_profile_settings_hub, redirector_names) {
    // One name for each outcome: "abc" and "u" are sent, the empty one is reset, and the
    // 300-character password breaks the limit of 255 as soon as it is checked.
    json const names = {{"web_redirector_original_url", "abc"},
                        {"web_redirector_error_url", ""},
                        {"web_redirector_username", "u"},
                        {"web_redirector_password", std::string(300, 'p')}};
    auto with = [&names](json flag) {
        json portal = names;
        // A null flag means the key is left out altogether, which is a different case from false.
        if (!flag.is_null()) portal["redefining_parameter_names"] = flag;
        return json{{"captive_portal", portal}};
    };
    // Not redefined: all four reset, their texts neither checked nor sent.
    EXPECT_FALSE(call(with(false)).contains("error"));
    texts const resets = {
        reset("captive-portal", "web-redirector-original-url"), reset("captive-portal", "web-redirector-error-url"),
        reset("captive-portal", "web-redirector-username"), reset("captive-portal", "web-redirector-password")};
    EXPECT_EQ(sent(), resets);
    // A text in place of the boolean is accepted here and counts as false. Other switches, such as
    // neighbour_scan, answer a text with RequiredField.
    EXPECT_FALSE(call(with("no")).contains("error"));
    EXPECT_EQ(sent(), resets);

    // Redefined: each checked (the 300-character one is too long) ...
    EXPECT_EQ(error_names(call(with(true))), texts{"web_redirector_password TYPE_STRING_255"});
    EXPECT_TRUE(sent().empty());
    // ... and sent hexadecimal, an empty one reset.
    json request = with(true);
    request["captive_portal"]["web_redirector_password"] = "pw";
    EXPECT_FALSE(call(request).contains("error"));
    EXPECT_EQ(sent(), (texts{set("captive-portal", "web-redirector-original-url", "616263"),
                             reset("captive-portal", "web-redirector-error-url"),
                             set("captive-portal", "web-redirector-username", "75"),
                             set("captive-portal", "web-redirector-password", "7077")}));

    // Without the flag the names are left as they are.
    request = with(json());
    // The over-long password is replaced, so this part shows only that nothing is sent without the
    // flag. It does not show whether such a text would be checked.
    request["captive_portal"]["web_redirector_password"] = "pw";
    EXPECT_FALSE(call(request).contains("error"));
    EXPECT_EQ(sent(), texts{""});
}

// A secret and its input mode count only as a pair: with either one missing, the other is neither
// checked nor sent. "ascii-text none" sends the text as hexadecimal, and "ascii-text encrypted"
// sends it as given. An empty DAS key or private key password is reset, but an empty profile
// password is set to an empty value.
TEST_F(ap_profile_settings_hub, secrets) {
    struct row {
        char const* name;
        json request;
        texts commands;  // {""}: the bare transaction
    } const rows[] = {
        {"empty password in clear: set, never reset",
         {{"common_settings", {{"password", ""}, {"password_input_mode", "ascii-text none"}}}},
         {set("", "password", "ascii-text none ")}},
        {"password in clear: hexadecimal",
         {{"common_settings", {{"password", "abc"}, {"password_input_mode", "ascii-text none"}}}},
         {set("", "password", "ascii-text none 616263")}},
        {"stored password sent back: unchanged",
         {{"common_settings", {{"password", "$sim1$pw"}, {"password_input_mode", "ascii-text encrypted"}}}},
         {set("", "password", "ascii-text encrypted $sim1$pw")}},
        {"empty DAS key: reset",
         {{"services", {{"das_server_key", ""}, {"das_server_key_input_mode", "ascii-text none"}}}},
         {reset("services", "das-server-key")}},
        {"stored DAS key sent back",
         {{"services", {{"das_server_key", "$sim1$das"}, {"das_server_key_input_mode", "ascii-text encrypted"}}}},
         {set("services", "das-server-key", "ascii-text encrypted $sim1$das")}},
        {"empty private key password: reset",
         {{"captive_portal",
           {{"crypto_private_key_password", ""}, {"crypto_private_key_password_input_mode", "ascii-text encrypted"}}}},
         {reset("captive-portal", "crypto-private-key-password")}},
        {"a secret without its mode", {{"common_settings", {{"password", std::string(100, 'x')}}}}, {""}},
        {"a mode without its secret", {{"services", {{"das_server_key_input_mode", "bogus"}}}}, {""}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        json resp = call(r.request);
        EXPECT_FALSE(resp.contains("error")) << resp.dump();
        EXPECT_EQ(sent(), r.commands);
    }

    // Refused secrets: reported without their values, nothing sent.
    json resp = call({
        {"common_settings", {{"password", std::string(65, 'x')}, {"password_input_mode", "ascii-text none"}}},
        {"services", {{"das_server_key", "secret-key"}, {"das_server_key_input_mode", "clear"}}},
        {"captive_portal",
         {{"crypto_private_key_password", "a b"}, {"crypto_private_key_password_input_mode", "ascii-text encrypted"}}},
    });
    // A bad mode is reported under the mode's own key. A refused text is reported under the
    // secret's key, with a type that depends on the mode: the encrypted form has the one ending in
    // _SECRET.
    EXPECT_EQ(error_names(resp), (texts{"password TYPE_WLC_COMMON_PASSWORD", "das_server_key_input_mode RequiredField",
                                        "crypto_private_key_password TYPE_WLC_COMMON_PASSWORD_SECRET"}))
        << resp.dump();
    for (auto const& e : resp["error"]["errors"]) EXPECT_FALSE(e["desc"].contains("value")) << e.dump();
    // Searches the whole reply, so the key would also be found in a message or another field that
    // the loop above does not look at.
    EXPECT_EQ(resp.dump().find("secret-key"), std::string::npos);
    EXPECT_TRUE(sent().empty());
}

// Errors of every section in one reply, in the checks' order (which is not
// the request's nor the commands' order); nothing is sent.
TEST_F(ap_profile_settings_hub, errors_of_all_sections_together) {
    // Each key given here has a bad value, and a switch that is not a boolean is reported as
    // RequiredField. Numbers lie just outside or beyond their range, such as 0 for a port and 9
    // for a retry count of 0 to 5.
    json resp = call({
        {"wlc_connections", {{"keepalive", 0}, {"require_time_sync", "yes"}}},
        {"captive_portal", {{"proxy_https", "x"}, {"ap_ip_alias", "no alias!"}}},
        {"services", {{"snmp_rwcommunity", std::string(33, 'c')}, {"telnet_port", 0}, {"telnet_enable", "on"}}},
        {"traces",
         {{"neighbour_scan_enable", "x"},
          {"acsd_debug_5g", "x"},
          {"captive_portal_loglevel", "loud"},
          {"bandsteer_sta_mac", "mac"},
          {"configd_logfile_limit", 0},
          {"networkd_enable", "x"},
          {"autolog_retry", 9}}},
        {"syslog", {{"syslog_port", 0}, {"syslog_mode", "Cloud"}}},
        {"common_settings", {{"neighbour_scan", "yes"}, {"description", "bad\x01"}}},
    });
    // This order differs from the command order inside sections too: autolog_retry comes before
    // the daemons' keys, acsd's after neighbour_scan's, and telnet_enable before telnet_port.
    // Changing one order does not call for changing the other.
    EXPECT_EQ(error_names(resp), (texts{
                                     "description TYPE_DESCRIPTION_INCORRECT_SYMB_WEB",
                                     "neighbour_scan RequiredField",
                                     "syslog_mode TYPE_WLC_AP_SYSLOG_MODE",
                                     "syslog_port TYPE_TCP_UDP_PORT_1_65535",
                                     "autolog_retry TYPE_UINT_0_5",
                                     "networkd_enable RequiredField",
                                     "configd_logfile_limit TYPE_UINT_1_30000",
                                     "bandsteer_sta_mac TYPE_MAC_ADDR",
                                     "captive_portal_loglevel TYPE_WLC_AP_TRACE_LOGLEVEL",
                                     "neighbour_scan_enable RequiredField",
                                     "acsd_debug_5g RequiredField",
                                     "telnet_enable RequiredField",
                                     "telnet_port TYPE_AP_SERVICE_PORT",
                                     "snmp_rwcommunity TYPE_SNMP_COMMUNITY_NAME",
                                     "ap_ip_alias TYPE_DNS_NAME",
                                     "proxy_https RequiredField",
                                     "keepalive TYPE_AP_WLC_CONNECTIONS_KEEPALIVE_TIME",
                                     "require_time_sync RequiredField",
                                 }))
        << resp.dump();
    EXPECT_EQ(resp["error"]["status"], 400);
    EXPECT_TRUE(sent().empty());
}

// A section that is not an object is neither checked nor sent.
TEST_F(ap_profile_settings_hub, sections_that_are_not_objects) {
    json resp = call({{"syslog", "ServerAndFile"}, {"services", json::array({1, 2})}, {"traces", 5}});
    EXPECT_FALSE(resp.contains("error")) << resp.dump();
    // The three sections are skipped without an error, so the request acts like one with no
    // sections and still sends the bare transaction.
    EXPECT_EQ(sent(), texts{""});
}

// The profile as read, sent back unchanged: accepted; the stored secrets go
// back as they were, the redirector names as hexadecimal.
TEST_F(ap_profile_settings_hub, profile_read_is_accepted_back) {
    // Built by hand because call() is tied to set_one.
    json req = {{"method", kPrefix + "get_one"},
                {"args", {{"id", "p1"}, {"user", {{"name", "alice"}, {"edit_mode", "CA"}}}}}};
    json read = json::object();
    ASSERT_TRUE(hubrpc2_rpc_query(&req, &read)) << read.dump();
    json args = read["data"];
    // What is left are the sections, in the form set_one takes them; call() adds the id itself.
    args.erase("id");
    json resp = call(args);
    ASSERT_FALSE(resp.contains("error")) << resp.dump();
    // after_change_ is empty, so the hub gives the same record after the change. The reply to
    // set_one therefore has to match that of get_one in full.
    EXPECT_EQ(resp, read);
    texts const commands = sent();
    // The user name is sent and the empty redirector password is reset, which happens only if the
    // profile as read carries the redefining flag as true. Otherwise the names would be four
    // resets or nothing.
    for (auto const& c : {set("", "password", "ascii-text encrypted $sim1$pw"),
                          set("services", "das-server-key", "ascii-text encrypted $sim1$das"),
                          set("captive-portal", "crypto-private-key-password", "ascii-text encrypted $sim1$key"),
                          set("captive-portal", "web-redirector-username", "75736572"),
                          reset("captive-portal", "web-redirector-password"), set("", "description", "6c6f626279")})
        EXPECT_NE(std::find(commands.begin(), commands.end(), c), commands.end()) << c;
    // Every stored setting once: common settings 3, syslog 5, traces 70,
    // services 16, captive portal 5 and the four names, connection 2.
    EXPECT_EQ(commands.size(), 3u + 5 + 70 + 16 + 5 + 4 + 2);
}

TEST_F(ap_profile_settings_hub, frame) {
    // Running configuration, unknown profile, refused transaction.
    EXPECT_EQ(call({{"syslog", {{"syslog_port", 514}}}}, "RU"),
              (json{{"error", {{"message", "Edit Mode not enabled"}, {"status", 400}}}}));
    std::string other = full_profile();
    put(other, 13, std::string("p2\0", 3));
    answer_reads(other);
    EXPECT_EQ(call({{"syslog", {{"syslog_port", 514}}}}),
              (json{{"error", {{"message", "profile not found"}, {"status", 400}}}}));
    // Covers both calls above: neither the wrong edit mode nor the unknown profile may lead to a
    // transaction, and sent() would report one from either.
    EXPECT_TRUE(sent().empty());
    answer_reads(full_profile());
    // From here the hub refuses changes but still answers reads. The failure is reported with
    // status 500, while the two cases stopped before sending have 400.
    refusal_ = "port in use";
    EXPECT_EQ(call({{"syslog", {{"syslog_port", 514}}}}),
              (json{{"error", {{"message", "port in use"}, {"status", 500}}}}));
    // The refused transaction did reach the hub, so it is recorded like an accepted one.
    EXPECT_EQ(sent(), texts{set("", "syslog-port", "514")});
}

// A changed port is audited; the new password is not shown.
TEST_F(ap_profile_settings_hub, change_is_audited) {
    // The record read after the change differs from the first in just the two fields written
    // below, so exactly two audit lines are expected. The scripted hub does not apply commands
    // itself, which is why the new state has to be prepared by hand.
    after_change_ = full_profile();
    put(after_change_, 6249, le(2323, 4));
    put(after_change_, 574, "$sim1$new");
    json resp = call({{"services", {{"telnet_port", 2323}}},
                      {"common_settings", {{"password", "hunter2"}, {"password_input_mode", "ascii-text none"}}}});
    ASSERT_FALSE(resp.contains("error")) << resp.dump();
    EXPECT_EQ(resp["data"]["services"]["telnet_port"], 2323);
    // Put together from the user and breadcrumbs that call() sends; each audit line starts with
    // it.
    std::string const who = "user alice with IP 198.51.100.7 from page AP profiles ";
    // The full list is compared, so an extra line would fail too. The password comes first
    // although the request names services first, and it is shown as encrypted with both values
    // masked, although it was sent in clear.
    EXPECT_EQ(testing_support::audit_command_lines(),
              (texts{who + "set attr password ascii-text encrypted from ******** to ********",
                     who + "set attr telnet_port from 23 to 2323"}));
}

}  // namespace
