// The audit log on synthetic requests, replies and before-values: which rows
// write which lines, the set_one comparison with its masks, the lines of
// individual methods, their classes and the accounting record of each line.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/hub-rpc2.h"
#include "core/reply.h"
#include "core/sock-wrapper.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"
#include "syslog_lib.h"
#include "web-log/audit-writers.h"
#include "web-log/web-log.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

// One accounting record as the remote-execution daemon receives it; the
// fields are read at their offsets in the 8452-byte payload.
struct record {
    // Texts end at their first NUL. A payload that is too short puts the mark "<short>" into the
    // field, so a failing comparison prints what went wrong instead of the test stopping on an
    // exception.
    std::string user, address, service, action;
};

// The size is tested first because substr throws when the offset lies past the end and silently
// returns less when the width does. The last field shows the limit: offset 131 and width 8320 need
// 8451 bytes, one less than the payload has.
std::string field(std::string const& payload, size_t offset, size_t width) {
    if (payload.size() < offset + width) return "<short>";
    std::string text = payload.substr(offset, width);
    // Without a NUL, find gives npos and the full width is returned, so a text that fills its
    // field completely is still read whole.
    return text.substr(0, text.find('\0'));
}

// One byte that is not read follows each field: 0+32 is 32 and the next field starts at 33, 33+64
// is 97 and the next starts at 98, 98+32 is 130 and the next starts at 131. Widths and offsets
// must therefore be changed together.
record record_of(hub_request const& r) {
    return record{field(r.payload, 0, 32), field(r.payload, 33, 64), field(r.payload, 98, 32),
                  field(r.payload, 131, 8320)};
}

// The search with rfind at position 0 tests the start of the line alone. An empty result means
// either that the prefix is missing or that nothing follows it; tagged() drops both cases alike.
std::string strip_prefix(std::string const& line, std::string const& prefix) {
    return line.rfind(prefix, 0) == 0 ? line.substr(prefix.size()) : std::string();
}

// The argument is a copy, so a caller's args stay as they were. A null value, which is what `{}`
// gives, turns into an object at the first assignment. A "user" member passed in is overwritten,
// so tests that need another identity build args by hand or change the request afterwards.
json identity(json args = json::object()) {
    args["user"] = {{"name", "admin"}, {"hostname", "192.0.2.10"}, {"edit_mode", "CA"}};
    // A page given by the test is kept; the default fills the gap only. The tests with a list as
    // page, or with the page RADIUS, depend on this.
    if (!args.contains("breadcrumbs")) args["breadcrumbs"] = "SSID";
    return args;
}

// The page ends up beside "user" in args and not inside it, which is where the expected texts take
// it from.
json request(std::string const& method, json args) { return json{{"method", method}, {"args", identity(args)}}; }

// The reply carries no "error" member, and that is what makes it a success for the audit. The
// default data has no lists of names in it.
json ok(json data = json{{"message", "ok"}, {"status", 200}}) { return json{{"data", data}}; }

using texts = std::vector<std::string>;

// What one audit call left behind in a fresh device root: the syslog texts
// of each class (without level and tag), the local audit lines and the
// accounting records, in order.
struct captured {
    // `command` and `critical` are picked out of `syslog` by level and tag, while `syslog` keeps
    // the full lines of both classes. A test that must notice a line of the wrong class has to
    // look at `syslog` or at both lists.
    texts command, critical, local, syslog;
    std::vector<record> records;
    // Keeps the order in which the hub received the records, so the result can be compared with an
    // expected list directly.
    texts actions() const {
        texts out;
        for (auto const& r : records) out.push_back(r.action);
        return out;
    }
};

// Lines with another tag are skipped without a sign, and the order of the rest is kept. A line
// that is nothing but the tag is skipped too, because strip_prefix returns an empty text for it.
texts tagged(texts const& syslog, std::string const& tag) {
    texts out;
    for (auto const& l : syslog) {
        std::string text = strip_prefix(l, tag);
        if (!text.empty()) out.push_back(text);
    }
    return out;
}

// Runs `write` in its own device root, with a hub that accepts every
// accounting record, the syslog gates as given, and (like the dispatcher)
// the main socket's mutex held unless `lock` is false.
captured capture(std::function<void()> const& write, bool gates_open = true, bool lock = true) {
    // A new root for each capture keeps the lines of an earlier call out of this one. It is
    // declared before the hub and therefore destroyed after it.
    temp_root root;
    scripted_hub hub;
    // Every request gets this same reply, whatever its code. The requests themselves are kept by
    // the hub and are read back once `write` has returned.
    hub.set_responder([](hub_request const&) { return hub_reply{0, std::string(4, '\0'), -1, false}; });
    // Both gates are set on each capture, open or closed, so the outcome does not depend on what
    // an earlier capture left. They are set before `write` because the lines are produced during
    // that call.
    syslog_flags_set(93, 8, gates_open);
    syslog_flags_set(93, 2, gates_open);
    // A std::mutex is not recursive. Code that takes the socket lock itself, such as the finished
    // copy from another thread or a whole dispatch, must run with `lock` false; under this guard
    // it would wait forever.
    if (lock) {
        std::lock_guard<std::mutex> guard(get_sock_wrapper().mutex);
        write();
    } else {
        write();
    }
    // The guard has ended with its block by now, and the root and the hub are still alive. Both
    // are needed for reading back the lines and the requests below.
    captured out;
    out.syslog = testing_support::syslog_lines();
    // The prefix holds the level digit as well as the tag, so a line with the right tag at another
    // level would be missing from the list and fail the comparison.
    out.command = tagged(out.syslog, "6 %WEB-I-CMD: ");
    out.critical = tagged(out.syslog, "7 %WEB-D-CRIT: ");
    // Local lines are kept when they start with "2 ", and that start is cut off; lines with any
    // other start are ignored.
    for (auto const& l : testing_support::local_log_lines())
        if (l.rfind("2 ", 0) == 0) out.local.push_back(l.substr(2));
    // Requests with other codes are passed over, so the number of records stays comparable with
    // the number of lines even if the code under test sends something else to the hub.
    for (auto const& r : hub.requests())
        if (r.header.code == 0x4405) out.records.push_back(record_of(r));
    return out;
}

// The facts of a method of the library's table (none for a name it lacks).
method_facts facts_of(std::string const& method) {
    // The facts come from the library's own table and not from a copy in the test, so a changed
    // row there shows up here. A missing row gives default facts instead of a null pointer being
    // followed.
    method_entry const* row = find_method_entry(method);
    return row != nullptr ? row->facts : method_facts{};
}

// `before` stays null except for the set_one tests, which pass the whole reply of the earlier
// read. The request must be a JSON object, because value() throws on other types; a missing
// "method" gives an empty name.
captured capture_log_web(json const& req, json const& resp, json const& before = json()) {
    std::string method = req.value("method", "");
    // Capturing by reference is enough, since capture() runs the function before it returns and
    // keeps no copy that outlives these arguments.
    return capture([&] { log_web(req, resp, method, facts_of(method), before); });
}

// ------------------------------------------------------------------ rows

TEST(Weblog, RowsChooseTheLinesInTheirOrder) {
    // `lines` must match exactly, so an empty list means that nothing may be written. An empty
    // `actions` means that the texts are not compared for this case; the number of records still
    // is.
    struct row_case {
        char const* name;
        json req;
        json resp;
        texts lines;
        texts actions;
    };
    // Two forms of the identity are in use: the generic object lines have no quotes and say "from
    // page", the lines of the client and archive methods put quotes around the three values and
    // say "on page". A case must use the form its writer produces.
    std::string const who = "user admin with IP 192.0.2.10 from page SSID";
    std::string const quoted = "user 'admin' with IP '192.0.2.10' on page 'SSID'";
    // Order matters in the deletion cases. JSON members are sorted by key, so "radio-2g-profiles"
    // comes before "ssids", yet s1 and s2 are expected first: the list named in the request is
    // written before the radio bands, and then r2 before r5. For a partial deletion the reply has
    // both "data" and "error", and the names in "data" are still written, while a create with an
    // error leaves no line at all.
    row_case const cases[] = {
        {"an error reply writes nothing",
         request("configuration.wlc.ssid_profiles.create", {{"id", "guest"}}),
         json{{"data", "x"}, {"error", {{"status", 400}}}},
         {},
         {}},
        {"a reply that is not an object does not stop the tests",
         request("configuration.wlc.ssid_profiles.create", {{"id", "guest"}}),
         json(),
         {who + " created object guest"},
         {"created object guest from page SSID"}},
        {"a method no row names writes nothing", request("configuration.wlc.ssid_profiles.get_all", {}), ok(), {}, {}},
        {"create: the MAC address wins over the id",
         request("configuration.wlc.ap_personal_settings.create", {{"id", "x"}, {"mac", "aa:bb"}}),
         ok(),
         {who + " created object aa:bb"},
         {"created object aa:bb from page SSID"}},
        {"create without a name", request("configuration.acl.create", {}), ok(), {who + " created object "}, {}},
        {"an access-list rule is named by its list and index",
         request("configuration.acl.rules.create", {{"id", "web"}, {"rule_id", "7"}}),
         ok(),
         {who + " created object web 7"},
         {"created object web 7 from page SSID"}},
        {"a per-AP SSID override is named by the AP and the override",
         request("configuration.wlc.ap_personal_settings.ssid_override.create", {{"mac", "aa:bb"}, {"id", "guest"}}),
         ok(),
         {who + " created object aa:bb guest"},
         {"created object aa:bb guest from page SSID"}},
        {"VLAN creation: one line per id",
         request("configuration.network.vlans.create", {{"ids", {"10", "20"}}}),
         ok(json::array()),
         {who + " created object 10", who + " created object 20"},
         {"created object 10 from page SSID", "created object 20 from page SSID"}},
        {"VLAN creation without ids", request("configuration.network.vlans.create", {}), ok(), {}, {}},
        {"client deauthentication is not a generic deletion",
         request("monitoring.wlc.clients.delete_by_macs_list", {{"macs", {"m1"}}}),
         ok({{"macs", {"m1", "m2"}}}),
         {quoted + " deauthenticated client m1", quoted + " deauthenticated client m2"},
         {"deauthenticated client m1 on page SSID", "deauthenticated client m2 on page SSID"}},
        {"generic deletion: the named list, then the radio bands",
         request("configuration.wlc.ssid_profiles.delete_by_ids_list", {{"qiv_profiles_name", "ssids"}}),
         ok({{"ssids", {"s1", "s2"}}, {"radio-5g-profiles", {"r5"}}, {"radio-2g-profiles", {"r2"}}}),
         {who + " deleted object s1", who + " deleted object s2", who + " deleted object r2",
          who + " deleted object r5"},
         {"deleted object s1 from page SSID", "deleted object s2 from page SSID", "deleted object r2 from page SSID",
          "deleted object r5 from page SSID"}},
        {"deletion without a list name writes only the radio bands",
         request("configuration.wlc.radio_profiles.delete_by_ids_list", {}),
         ok({{"ssids", {"s1"}}, {"radio-6g-profiles", {"r6"}}}),
         {who + " deleted object r6"},
         {}},
        {"a partial deletion still names what was deleted",
         request("configuration.wlc.ssid_profiles.delete_by_ids_list", {{"qiv_profiles_name", "ssids"}}),
         json{{"data", {{"ssids", {"s1", "s3"}}}}, {"error", {{"status", 400}, {"errors", {"refused"}}}}},
         {who + " deleted object s1", who + " deleted object s3"},
         {}},
        {"deletion of a list the family fixes: the one list its data holds",
         request("configuration.wlc.schedulers_ssid.delete_by_ids_list", {{"ids", {"a", "b"}}}),
         ok({{"schedulers", {"a", "b"}}}),
         {who + " deleted object a", who + " deleted object b"},
         {}},
        {"the same deletion, partial",
         request("configuration.object_groups.delete_by_ids_list", {{"ids", {"g1", "g2"}}}),
         json{{"data", {{"networks", {"g1"}}}}, {"error", {{"status", 400}, {"errors", {"refused"}}}}},
         {who + " deleted object g1"},
         {"deleted object g1 from page SSID"}},
        {"a radio list alone is written once",
         request("configuration.wlc.radio_profiles.delete_by_ids_list", {}),
         ok({{"radio-5g-profiles", {"r5"}}}),
         {who + " deleted object r5"},
         {}},
        {"a refused deletion without data writes nothing",
         request("configuration.acl.delete_by_ids_list", {{"ids", {"a"}}}),
         json{{"error", {{"status", 400}, {"errors", {"refused"}}}}},
         {},
         {}},
        {"locations with their IP pools",
         request("configuration.wlc.ap_locations.delete_by_ids_list", {{"qiv_profiles_name", "locations"}}),
         ok({{"locations", {"l1", "l2"}}, {"ippools", {json::array({{{"id", "p1"}}, {{"id", "p2"}}}), json::array()}}}),
         {who + " deleted object l1", who + " deleted object l2", who + " deleted object p1",
          who + " deleted object p2"},
         {}},
        {"archived configuration copy is not a generic copy",
         request("administration.file_management.archive_config.copy", {{"id", "b1"}}),
         ok({{"fileName", "backup-1"}}),
         {quoted + " copied config backup-1 to \"candidate\""},
         {"copied config backup-1 to \"candidate\" on page SSID"}},
        {"copy: the MAC address wins",
         request("configuration.wlc.ap_personal_settings.copy", {{"id", "x"}, {"mac", "aa"}, {"new_id", "bb"}}),
         ok(),
         {who + " copied object aa to bb"},
         {"copied object aa to bb from page SSID"}},
        {"copy without new_id names nothing",
         request("configuration.wlc.ssid_profiles.copy", {{"id", "guest"}}),
         ok(),
         {who + " copied object  to "},
         {"copied object  to  from page SSID"}},
        {"copy to the candidate is a copied line",
         request("administration.file_manager.copy_to_candidate", {{"id", "a"}, {"new_id", "b"}}),
         ok(),
         {who + " copied object a to b"},
         {}},
        {"starting a file copy writes nothing",
         request("administration.file_manager.file.copy.start", {}),
         ok(),
         {},
         {}},
        {"listing file copies writes nothing",
         request("administration.file_manager.file.copy.get_all", {}),
         ok(),
         {},
         {}},
        {"the page comes from args, not from args.user",
         json{{"method", "configuration.acl.create"},
              {"args", {{"id", "a1"}, {"user", {{"name", "u"}, {"hostname", "h"}, {"breadcrumbs", "inner"}}}}}},
         ok(),
         {"user u with IP h from page  created object a1"},
         {"created object a1 from page "}},
        {"no user: the identity stays empty",
         json{{"method", "configuration.acl.create"}, {"args", {{"id", "a1"}, {"breadcrumbs", "ACL"}}}},
         ok(),
         {"user  with IP  from page  created object a1"},
         {}},
    };
    // The trace adds the case name to a failure message. The checks are EXPECT, so one failing
    // case does not hide the cases after it.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        captured got = capture_log_web(c.req, c.resp);
        EXPECT_EQ(got.command, c.lines);
        // Each command line has one accounting record. This is tested for every case, including
        // those that leave `actions` empty.
        EXPECT_EQ(got.records.size(), c.lines.size());
        if (!c.actions.empty()) {
            EXPECT_EQ(got.actions(), c.actions);
        }
    }
}

// One line is followed through its three sinks. Syslog and the local log share the text, and the
// local one appends where it was written. The accounting record holds user and address in fields
// of their own, so its action leaves them out and carries the page at the end.
TEST(Weblog, SinksInOrderWithTheIdentity) {
    captured got = capture_log_web(request("configuration.wlc.ssid_profiles.create", {{"id", "guest"}}), ok());
    std::string text = "user admin with IP 192.0.2.10 from page SSID created object guest";
    EXPECT_EQ(got.syslog, texts{"6 %WEB-I-CMD: " + text});
    // ASSERT and not EXPECT, because the lines below read element 0, which does not exist in an
    // empty list.
    ASSERT_EQ(got.local.size(), 1u);
    // A result of 0 from rfind means that the line starts with the text. Only the beginning and
    // the function name of the suffix are fixed here; what stands between them may change when the
    // writer's source is edited.
    EXPECT_EQ(got.local[0].rfind(text + " [web-log:", 0), 0u) << got.local[0];
    EXPECT_NE(got.local[0].find(":write_log]"), std::string::npos) << got.local[0];
    auto const& recs = got.records;
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].user, "admin");
    EXPECT_EQ(recs[0].address, "192.0.2.10");
    EXPECT_EQ(recs[0].service, "web");
    EXPECT_EQ(recs[0].action, "created object guest from page SSID");
}

// ------------------------------------------------------- set_one comparison

TEST(Weblog, SetOneComparesBeforeAndAfter) {
    // `before` and `after` are the bare data objects; the loop wraps each into a reply. As in the
    // row tests, empty `actions` are not compared.
    struct diff_case {
        char const* name;
        json before;
        json after;
        texts lines;
        texts actions;
    };
    // The fixed part ends with "set attr ", so the cases spell out just the attribute name and its
    // two values.
    std::string const who = "user admin with IP 192.0.2.10 from page SSID set attr ";
    // Plain text is shown in quotes, with "NONE" for empty, while a masked value has no quotes:
    // ******** when it holds something and NONE when it is empty. A masked change is reported even
    // though both sides look the same. Names decide about the mask: key_wpa, radius_password and
    // wep_key get it, while Password with a capital does not. Lists are compared and written
    // whole, so in the users case u1 appears again although the reader may look for u2 alone, and
    // each password inside is masked separately.
    diff_case const cases[] = {
        {"nothing changed", {{"a", 1}, {"b", "x"}}, {{"a", 1}, {"b", "x"}}, {}, {}},
        {"number, boolean and text",
         {{"channel", 1}, {"enabled", false}, {"name", "a"}},
         {{"channel", 6}, {"enabled", true}, {"name", "b"}},
         {who + "channel from 1 to 6", who + "enabled from false to true", who + "name from \"a\" to \"b\""},
         {"set attr channel from 1 to 6 from page SSID", "set attr enabled from false to true from page SSID",
          "set attr name from \"a\" to \"b\" from page SSID"}},
        {"empty text shown as NONE", {{"descr", ""}}, {{"descr", "x"}}, {who + "descr from \"NONE\" to \"x\""}, {}},
        {"added and removed members are not reported",
         {{"old", 1}, {"same", 2}},
         {{"new", 1}, {"same", 3}},
         {who + "same from 2 to 3"},
         {}},
        {"nested: depth first, the inner name alone",
         {{"a", 1}, {"inner", {{"deep", {{"x", 1}}}, {"y", "p"}}}, {"z", 1}},
         {{"a", 2}, {"inner", {{"deep", {{"x", 2}}}, {"y", "q"}}}, {"z", 2}},
         {who + "a from 1 to 2", who + "x from 1 to 2", who + "y from \"p\" to \"q\"", who + "z from 1 to 2"},
         {}},
        {"secret with its input mode",
         {{"key_wpa", "s3cret-old"}, {"key_wpa_input_mode", "ascii-text encrypted"}},
         {{"key_wpa", "s3cret-new"}, {"key_wpa_input_mode", "ascii-text encrypted"}},
         {who + "key_wpa ascii-text encrypted from ******** to ********"},
         {"set attr key_wpa ascii-text encrypted from ******** to ******** from page SSID"}},
        {"secret from empty and back",
         {{"radius_password", ""}, {"wep_key", "s3cret-old"}},
         {{"radius_password", "s3cret-new"}, {"wep_key", ""}},
         {who + "radius_password from NONE to ********", who + "wep_key from ******** to NONE"},
         {}},
        {"the three open names are shown in clear",
         {{"session_password_mac_format", "a"},
          {"session_password_mac_format_enable", false},
          {"web_redirector_password", "p1"}},
         {{"session_password_mac_format", "b"},
          {"session_password_mac_format_enable", true},
          {"web_redirector_password", "p2"}},
         {who + "session_password_mac_format from \"a\" to \"b\"",
          who + "session_password_mac_format_enable from false to true",
          who + "web_redirector_password from \"p1\" to \"p2\""},
         {}},
        {"the tests are case-sensitive",
         {{"Password", "a"}},
         {{"Password", "b"}},
         {who + "Password from \"a\" to \"b\""},
         {}},
        {"a secret inside a changed list is masked",
         {{"users", json::array({{{"name", "u1"}, {"password", "s3cret-old"}}})}},
         {{"users", json::array({{{"name", "u1"}, {"password", "s3cret-new"}}, {{"name", "u2"}, {"password", ""}}})}},
         {who + "users from [{\"name\":\"u1\",\"password\":\"********\"}] to "
                "[{\"name\":\"u1\",\"password\":\"********\"},{\"name\":\"u2\",\"password\":\"NONE\"}]"},
         {}},
        {"non-ASCII written as it is",
         {{"name", "a"}},
         {{"name", "Zürich"}},
         {who + "name from \"a\" to \"Zürich\""},
         {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparison is between two replies: what was read before the change and what set_one
        // answered. The request itself carries no new values here, so the lines cannot have come
        // from it.
        json req = request("configuration.wlc.ssid_profiles.set_one", {{"id", "guest"}});
        captured got = capture_log_web(req, ok(c.after), ok(c.before));
        EXPECT_EQ(got.command, c.lines);
        EXPECT_EQ(got.records.size(), c.lines.size());
        if (!c.actions.empty()) {
            EXPECT_EQ(got.actions(), c.actions);
        }
        // No secret value reaches any sink.
        texts everywhere = got.syslog;
        // The full syslog goes into the search and not just the command lines, so a secret written
        // under another tag would be found as well.
        everywhere.insert(everywhere.end(), got.local.begin(), got.local.end());
        for (auto const& a : got.actions()) everywhere.push_back(a);
        // The masked test values that are not empty contain "s3cret", so a single search covers
        // them. Values meant to be shown, such as "p1", are spelled without it. A new masked case
        // should keep to this spelling, or this check will pass without testing anything.
        for (auto const& l : everywhere) EXPECT_EQ(l.find("s3cret"), std::string::npos) << l;
    }
}

// Both sides must be successful replies whose data is an object. Each case breaks this on one side
// and expects silence, not a line with one half missing.
TEST(Weblog, SetOneWithoutBothValuesWritesNothing) {
    json req = request("configuration.wlc.ssid_profiles.set_one", {{"id", "guest"}});
    struct nothing_case {
        char const* name;
        json resp, before;
    };
    // In the last case the data alone would give "a from 1 to 2"; the "error" member beside it is
    // what suppresses the line. This is the opposite of a partial deletion, where the data still
    // counts.
    nothing_case const cases[] = {
        {"nothing read before", ok({{"a", 2}}), json()},
        {"the read failed", ok({{"a", 2}}), json{{"error", {{"status", 404}}}}},
        {"data not an object", ok("text"), ok({{"a", 1}})},
        {"the change failed", json{{"data", {{"a", 2}}}, {"error", {{"status", 400}}}}, ok({{"a", 1}})},
    };
    for (auto const& c : cases) {
        captured got = capture_log_web(req, c.resp, c.before);
        EXPECT_TRUE(got.syslog.empty()) << c.name;
        EXPECT_TRUE(got.records.empty()) << c.name;
    }
}

// ---------------------------------------------------------- line classes

TEST(Weblog, ConfigurationCycleClassesAndGates) {
    // `critical` chooses the level and tag expected for the syslog line. The local line and the
    // accounting record have the same form in both classes.
    struct cycle_case {
        char const* method;
        bool critical;
        std::string text;
        std::string action;
    };
    // Commit and confirm belong to the critical class, restore and rollback to the command class.
    // The texts are compared letter by letter, including the spelling "commited".
    cycle_case const cases[] = {
        {"configuration.commit", true, "commited changes to configuration",
         "commited changes to configuration from page SSID"},
        {"configuration.confirm", true, "confirmed changes to configuration",
         "confirmed changes to configuration from page SSID"},
        {"configuration.restore", false, "restored changes in configuration",
         "restored changes in configuration from page SSID"},
        {"configuration.rollback", false, "rolled back changes in configuration",
         "rolled back changes in configuration from page SSID"},
    };
    // Each method runs with the gates open and closed. Closed gates hold back the syslog line
    // only: the local line and the accounting record are expected in both rounds.
    for (bool open : {true, false}) {
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(c.method) + (open ? " gates open" : " gates closed"));
            json req = request(c.method, {});
            // capture() is called directly because capture_log_web has no parameter for the gates.
            captured got = capture([&] { log_web(req, ok(), c.method, facts_of(c.method), json()); }, open);
            std::string text = "user 'admin' with IP '192.0.2.10' on page 'SSID' " + c.text;
            texts expected_syslog;
            // With closed gates the list stays empty. The comparison below takes the whole syslog,
            // so a line in the wrong class fails in either round.
            if (open) expected_syslog.push_back((c.critical ? "7 %WEB-D-CRIT: " : "6 %WEB-I-CMD: ") + text);
            EXPECT_EQ(got.syslog, expected_syslog);
            ASSERT_EQ(got.local.size(), 1u);
            EXPECT_EQ(got.local[0].rfind(text + " [web-log:", 0), 0u) << got.local[0];
            // The suffix names the writer of the line, which is log_configuration_action here and
            // write_log for a generic create.
            EXPECT_NE(got.local[0].find(":log_configuration_action]"), std::string::npos) << got.local[0];
            EXPECT_EQ(got.actions(), texts{c.action});
        }
    }
}

// The writer is called without log_web and its table, since no method name leads to action 7. The
// number has no text of its own and falls back to the commit text, in the critical class.
TEST(Weblog, ConfigurationActionTreatsUnknownActionsAsCommit) {
    captured got = capture([] { log_configuration_action(json{{"args", identity()}}, 7); });
    EXPECT_EQ(got.critical,
              texts{"user 'admin' with IP '192.0.2.10' on page 'SSID' commited changes to configuration"});
}

// ------------------------------------------------------ individual methods

TEST(Weblog, LinesOfIndividualMethods) {
    // The two classes are listed separately, so a line that moves from one to the other fails
    // twice: once as missing and once as unexpected.
    struct method_case {
        char const* name;
        json req;
        json resp;
        texts command;
        texts critical;
        texts actions;
    };
    auto req = [](char const* method, json args) { return request(method, args); };
    // Three forms of the identity differ in their quotes alone: `q` quotes the address and the
    // page, `half` leaves the page bare, `bare_ip` leaves the address bare. Which one applies
    // belongs to the writer, and the accounting action has no such difference.
    std::string const q = "user 'admin' with IP '192.0.2.10' on page 'SSID'";
    std::string const half = "user 'admin' with IP '192.0.2.10' on page SSID";
    std::string const bare_ip = "user 'admin' with IP 192.0.2.10 on page 'SSID'";
    // The source of a name differs by method. The firmware update takes the MACs from the reply:
    // m1, m2 and m3 were requested, m1 and m3 came back, so m2 gets no line. Terminated sessions
    // come from the request. Registration keeps the order of the reply's array, m3, m1, m2, and
    // does not sort it. In the reload cases month 3 becomes 03, while a missing "minutes" is
    // written as null, which has four characters and is not padded.
    method_case const cases[] = {
        {"download started: the file name after the last slash",
         req("administration.file_manager.is_file_download_allowed", {{"path", "usb://backups/site.cfg"}}),
         ok(),
         {q + " started downloading file 'site.cfg'"},
         {},
         {"started downloading file site.cfg on page SSID"}},
        {"download finished: a path without slash is the name",
         req("administration.file_manager.file_downloaded", {{"path", "site.cfg"}}),
         ok(),
         {q + " successfully downloaded file 'site.cfg'"},
         {},
         {"successfully downloaded file site.cfg on page SSID"}},
        {"files deleted: JSON texts, one line each",
         req("administration.file_manager.directory.delete_by_paths_list", {{"paths", {"usb://a", "usb://b"}}}),
         ok(),
         {half + " deleted file \"usb://a\"", half + " deleted file \"usb://b\""},
         {},
         {"deleted file \"usb://a\" on page SSID", "deleted file \"usb://b\" on page SSID"}},
        {"unmount",
         req("administration.file_manager.device.unmount", {{"deviceName", "usb1"}}),
         ok(),
         {half + " unmount storage \"usb1\""},
         {},
         {"unmount storage \"usb1\" on page SSID"}},
        {"copy cancelled",
         req("administration.file_manager.file.copy.cancel", {}),
         ok(),
         {half + " canceled file copying"},
         {},
         {"canceled file copying on page SSID"}},
        {"config upload reads filename",
         req("administration.file_management.copy", {{"filename", "a.cfg"}}),
         ok(),
         {bare_ip + " uploaded config a.cfg"},
         {},
         {"uploaded config a.cfg on page SSID"}},
        {"config upload falls back to fileName",
         req("administration.file_management.copy", {{"fileName", "b.cfg"}}),
         ok(),
         {bare_ip + " uploaded config b.cfg"},
         {},
         {}},
        {"firmware upload: two blanks in the action",
         req("administration.firmware.copy", {{"fileName", "fw.bin"}}),
         ok(),
         {bare_ip + " uploaded firmware fw.bin"},
         {},
         {"uploaded firmware  fw.bin on page SSID"}},
        {"AP firmware upload: the name from the top level",
         json{{"method", "administration.ap_firmwares.upload"}, {"filename", "ap.bin"}, {"args", identity()}},
         ok(),
         {bare_ip + " uploaded ap firmware ap.bin"},
         {},
         {"uploaded ap firmware ap.bin on page SSID"}},
        {"AP firmware upload: a name inside args is not read",
         req("administration.ap_firmwares.upload", {{"filename", "ap.bin"}}),
         ok(),
         {bare_ip + " uploaded ap firmware "},
         {},
         {}},
        {"reset to factory",
         req("administration.file_management.reset_to_factory", {}),
         ok(),
         {q + " copied config \"factory-config\" to \"candidate\""},
         {},
         {"copied config \"factory-config\" to \"candidate\" on page SSID"}},
        {"archived configurations deleted",
         req("administration.file_management.archive_config.delete", {}),
         ok({{"configs", {"c1", "c2"}}}),
         {q + " deleted config c1", q + " deleted config c2"},
         {},
         {"deleted config c1 on page SSID", "deleted config c2 on page SSID"}},
        {"AP firmware images deleted",
         req("administration.ap_firmwares.delete", {}),
         ok({{"ap-firmwares", {"f1"}}}),
         {q + " deleted firmware f1"},
         {},
         {"deleted firmware f1 on page SSID"}},
        {"AP firmware update: the MACs the reply says were updated, not the request's",
         req("monitoring.wlc.update_access_point.update", {{"macs", {"m1", "m2", "m3"}}}),
         ok({{"macs", {"m1", "m3"}}}),
         {bare_ip + " updated firmware on AP with MAC 'm1'", bare_ip + " updated firmware on AP with MAC 'm3'"},
         {},
         {"updated firmware on AP with MAC m1 on page SSID", "updated firmware on AP with MAC m3 on page SSID"}},
        {"registration in the order of the reply",
         req("monitoring.wlc.registration.add", {{"aps_macs", {"x"}}}),
         ok({{"macs", {"m3", "m1", "m2"}}}),
         {q + " registered access point m3", q + " registered access point m1", q + " registered access point m2"},
         {},
         {}},
        {"unregistration",
         req("monitoring.wlc.registration.remove", {}),
         ok({{"macs", {"m1"}}}),
         {q + " unregistered access point m1"},
         {},
         {"unregistered access point m1 on page SSID"}},
        {"RRM optimization",
         req("monitoring.wlc.skyloom.rrm_optimization_reload", {}),
         ok(),
         {q + " started rrm optimization"},
         {},
         {"started rrm optimization on page SSID"}},
        {"sessions terminated",
         req("monitoring.wlc.skyloom.sessions.terminate", {{"session_macs", {"s1"}}}),
         ok(),
         {q + " terminated session s1"},
         {},
         {"terminated session s1 on page SSID"}},
        {"journal cleared",
         req("monitoring.wlc.journal.clear", {}),
         ok(),
         {q + " cleared journal"},
         {},
         {"cleared journal on page SSID"}},
        {"certificate uploaded",
         req("configuration.wlc.ap_profiles.upload.crypto_cert", {{"fileName", "c.pem"}}),
         ok(),
         {bare_ip + " uploaded certificate c.pem"},
         {},
         {"uploaded certificate c.pem on page SSID"}},
        {"VLANs edited: lower case in the action",
         req("configuration.network.vlans.edit", {{"ids", {"10"}}}),
         ok(json::array()),
         {bare_ip + " edited VLAN 10"},
         {},
         {"edited vlan 10 on page SSID"}},
        {"VLAN edit without ids", req("configuration.network.vlans.edit", {}), ok(), {}, {}, {}},
        {"domains edited",
         req("configuration.aaa.radius_server.domain.edit", {{"ids", {"d1"}}}),
         ok(),
         {bare_ip + " edited Domain d1"},
         {},
         {"edited domain d1 on page SSID"}},
        {"domain edited by its id",
         req("configuration.aaa.radius_server.domain.edit", {{"id", "d2"}}),
         ok(),
         {bare_ip + " edited Domain d2"},
         {},
         {"edited domain d2 on page SSID"}},
        {"domain edit without ids", req("configuration.aaa.radius_server.domain.edit", {}), ok(), {}, {}, {}},
        {"reload cancelled",
         req("system.reload.cancel", {}),
         ok(),
         {},
         {q + " canceled device reload"},
         {"canceled device reload on page SSID"}},
        {"reload scheduled at a time",
         req("system.reload.set.at_time", {}),
         ok({{"year", 2025}, {"month", 3}, {"day", 7}, {"hours", 9}, {"minutes", 5}}),
         {},
         {q + " scheduled device reload at 2025-03-07 09:05"},
         {"scheduled device reload at 2025-03-07 09:05 on page SSID"}},
        {"reload scheduled in a time: a missing member is null",
         req("system.reload.set.in_time", {}),
         ok({{"year", 2025}, {"month", 12}, {"day", 31}, {"hours", 23}}),
         {},
         {q + " scheduled device reload at 2025-12-31 23:null"},
         {}},
        {"password changed: fixed asterisks",
         req("configuration.user.change_password", {{"old_password", "s3cret-o"}, {"new_password", "s3cret-n"}}),
         ok(),
         {},
         {q + " changed password from ******** to ********"},
         {"changed password from ******** to ******** on page SSID"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        captured got = capture_log_web(c.req, c.resp);
        EXPECT_EQ(got.command, c.command);
        EXPECT_EQ(got.critical, c.critical);
        // A line of either class has one accounting record, so the records must add up to both
        // lists together.
        EXPECT_EQ(got.records.size(), c.command.size() + c.critical.size());
        if (!c.actions.empty()) {
            EXPECT_EQ(got.actions(), c.actions);
        }
        // The command and critical lines were compared with their full text above, so only the
        // local lines still need this search. It matters for the password change, whose request
        // holds both passwords in clear.
        for (auto const& l : got.local) EXPECT_EQ(l.find("s3cret"), std::string::npos) << l;
    }
}

// Length does not decide between the two words: "/a" is a directory and "usb" is a storage. A
// single slash after the colon, as in "usb:/", still means the storage, and a second one already
// makes it a directory. The empty path counts as a storage.
TEST(Weblog, StorageOrDirectory) {
    struct path_case {
        char const* path;
        char const* what;
    };
    path_case const cases[] = {
        {"usb:/", "storage"},    {"usb://", "directory"}, {"usb://logs", "directory"},
        {"flash:", "directory"}, {"usb", "storage"},      {"", "storage"},
        {"/", "storage"},        {"/a", "directory"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.path);
        captured got = capture_log_web(request("administration.file_manager.directory.get", {{"path", c.path}}), ok());
        std::string what = c.what;
        // The path is written as it came, without quotes, so the line for an empty path ends with
        // a blank after the word.
        EXPECT_EQ(got.command, texts{"user 'admin' with IP '192.0.2.10' on page SSID opened " + what + " " + c.path});
        EXPECT_EQ(got.actions(), texts{"opened " + what + " " + c.path + " on page SSID"});
    }
}

// A part of exactly one character gets a leading zero, with the year left out of this rule.
// Nothing checks that a part is a number or in range: "null" passes through, and "3" with its JSON
// quotes counts as three characters.
TEST(WeblogTime, FormatReloadTimePadsOneCharacterParts) {
    struct time_case {
        std::vector<std::string> parts;
        std::string expected;
    };
    time_case const cases[] = {
        {{"2025", "3", "7", "9", "5"}, "2025-03-07 09:05"},
        {{"2025", "12", "31", "23", "59"}, "2025-12-31 23:59"},
        {{"2025", "1", "2", "3", "4"}, "2025-01-02 03:04"},
        {{"5", "1", "1", "0", "0"}, "5-01-01 00:00"},  // the year is never padded
        {{"null", "null", "null", "null", "null"}, "null-null-null null:null"},
        {{"2025", "\"3\"", "7", "9", "5"}, "2025-\"3\"-07 09:05"},  // text keeps its quotes, not padded
    };
    // The order is year, month, day, hours, minutes. Each case must give five parts, because
    // operator[] on a vector does not check its index.
    for (auto const& c : cases)
        EXPECT_EQ(format_reload_time(c.parts[0], c.parts[1], c.parts[2], c.parts[3], c.parts[4]), c.expected);
}

TEST(Weblog, ActiveFirmwareSelection) {
    // The image ids are unsigned, while the cases send the id as a signed number or as text. The
    // lookup has to match across these types: id 2 finds the second image and gives version 2.0,
    // and the text "1" finds the first.
    json images = json::array({{{"imageId", 1u}, {"version", "1.0"}}, {{"imageId", 2u}, {"version", "2.0"}}});
    std::string const q = "user 'admin' with IP '192.0.2.10' on page 'SSID'";
    // `args` goes into the request and `data` into the reply, because the id is taken from the one
    // and the version from the list in the other.
    struct firmware_case {
        char const* name;
        json args;
        json data;
        texts lines;
        texts actions;
    };
    // A version that cannot be found leaves an empty text and not a missing line: without an id
    // the number is 0, which no image has, and an object in place of the image list has nothing to
    // search. The two blanks before the id in the actions are part of the text. Unlike most
    // actions these name no page, and the same holds for the action of the message.
    firmware_case const cases[] = {
        {"matching image",
         {{"id", 2}},
         {{"images", images}, {"message", ""}},
         {q + " selected firmware with id 2 and version 2.0 as active"},
         {"selected firmware with id  2 and version 2.0 as active"}},
        {"id turned into text by the handler",
         {{"id", "1"}},
         {{"images", images}, {"message", ""}},
         {q + " selected firmware with id 1 and version 1.0 as active"},
         {}},
        {"no id: id 0 and no version",
         json::object(),
         {{"images", images}},
         {q + " selected firmware with id 0 and version  as active"},
         {"selected firmware with id  0 and version  as active"}},
        {"a message adds a second line",
         {{"id", 1}},
         {{"images", images}, {"message", "reboot needed"}},
         {q + " selected firmware with id 1 and version 1.0 as active", q + " reboot needed"},
         {"selected firmware with id  1 and version 1.0 as active", "reboot needed"}},
        {"images replaced by an error",
         {{"id", 1}},
         {{"images", {{"error", {{"message", "x"}}}}}},
         {q + " selected firmware with id 1 and version  as active"},
         {}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        json req = request("administration.firmware.put", c.args);
        method_facts const facts = facts_of("administration.firmware.put");
        // Three calls run in one capture, but the expected lines are those of the first. Anything
        // the other two wrote would make the list and the record count too long.
        captured got = capture([&] {
            log_web(req, ok(c.data), "administration.firmware.put", facts, json());
            // Without args, or without data, nothing is written.
            log_web(json{{"method", "administration.firmware.put"}}, ok(c.data), "administration.firmware.put", facts,
                    json());
            log_web(req, json::object(), "administration.firmware.put", facts, json());
        });
        EXPECT_EQ(got.command, c.lines);
        EXPECT_EQ(got.records.size(), c.lines.size());
        if (!c.actions.empty()) {
            EXPECT_EQ(got.actions(), c.actions);
        }
    }
}

// ------------------------------------- changes that the fixed rows do not name

TEST(Weblog, ChangesOutsideTheFixedRowsStillLeaveALine) {
    // No list for the critical class is needed, since the cases here are all expected as command
    // lines.
    struct extra_case {
        char const* name;
        json req;
        json resp;
        texts lines;
        texts actions;
    };
    auto req = [](char const* method, json args) { return request(method, args); };
    std::string const who = "user admin with IP 192.0.2.10 from page SSID";
    std::string const q = "user 'admin' with IP '192.0.2.10' on page 'SSID'";
    std::string const bare_ip = "user 'admin' with IP 192.0.2.10 on page 'SSID'";
    // The partial VLAN deletion is worked out from the error text: ids 10, 20 and 30 were
    // requested, "removing vlan 20 is failed" takes out 20, and 10 and 30 remain. That works only
    // for errors of this textual form. A reply with just a message, or with errors that are
    // objects, writes nothing, since it does not say that any VLAN was deleted. For certificates
    // an empty name is written as NONE, and "ca" comes before "private_key".
    extra_case const cases[] = {
        {"VLANs deleted",
         req("configuration.network.vlans.delete", {{"ids", {"10", "20"}}}),
         ok(json::array()),
         {who + " deleted object 10", who + " deleted object 20"},
         {"deleted object 10 from page SSID", "deleted object 20 from page SSID"}},
        {"VLANs partly deleted: the refused one is left out",
         req("configuration.network.vlans.delete", {{"ids", {"10", "20", "30"}}}),
         json{{"error", {{"status", 400}, {"errors", {"removing vlan 20 is failed"}}}}},
         {who + " deleted object 10", who + " deleted object 30"},
         {}},
        {"VLAN deletion refused as a whole",
         req("configuration.network.vlans.delete", {{"ids", {"10"}}}),
         json{{"error", {{"status", 400}, {"message", "Edit Mode not enabled"}}}},
         {},
         {}},
        {"VLAN deletion with validation errors",
         req("configuration.network.vlans.delete", {{"ids", {"10"}}}),
         json{{"error", {{"status", 400}, {"errors", {{{"name", "ids"}, {"desc", "argument not found"}}}}}}},
         {},
         {}},
        {"RADIUS server certificate uploaded",
         req("configuration.aaa.radius-server.upload.certificate", {{"fileName", "srv.pem"}}),
         ok({{"fileName", "srv.pem"}}),
         {bare_ip + " uploaded radius server certificate srv.pem"},
         {"uploaded radius server certificate srv.pem on page SSID"}},
        {"RADIUS server private key uploaded",
         req("configuration.aaa.radius-server.upload.private_key", {{"fileName", "srv.key"}}),
         ok({{"fileName", "srv.key"}}),
         {bare_ip + " uploaded radius server private key srv.key"},
         {"uploaded radius server private key srv.key on page SSID"}},
        {"certificates selected",
         req("configuration.aaa.radius-server.certificate.set", {{"ca", "ca.pem"}, {"private_key", ""}}),
         ok(),
         {q + " set radius server ca certificate ca.pem", q + " set radius server private key NONE"},
         {"set radius server ca certificate ca.pem on page SSID", "set radius server private key NONE on page SSID"}},
        {"access points rebooted",
         req("monitoring.wlc.reboot_access_point.reboot", {{"macs", {"m1"}}}),
         ok({{"macs", {"m1", "m2"}}}),
         {q + " rebooted access point m1", q + " rebooted access point m2"},
         {"rebooted access point m1 on page SSID", "rebooted access point m2 on page SSID"}},
        {"access points moved",
         req("monitoring.wlc.access_point.change_location", {}),
         ok({{"location", "hall"}, {"macs", {"m1"}}}),
         {q + " moved access point m1 to location hall"},
         {"moved access point m1 to location hall on page SSID"}},
        {"service VLANs added",
         req("configuration.softgre_controller.service_vlan.add", {{"vlan", "10-20"}}),
         ok(),
         {q + " added service VLAN 10-20"},
         {"added service vlan 10-20 on page SSID"}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        captured got = capture_log_web(c.req, c.resp);
        EXPECT_EQ(got.command, c.lines);
        // Also covers the cases without expected actions, where this count is the sole check on
        // the accounting side.
        EXPECT_EQ(got.records.size(), c.lines.size());
        if (!c.actions.empty()) {
            EXPECT_EQ(got.actions(), c.actions);
        }
    }
}

// ------------------------------------------------------------ safe texts

TEST(Weblog, RequestTextsCannotForgeLines) {
    // The args are built by hand because request() would replace the user. In the page text the
    // hex escape ends at the bracket, as that is no hex digit; a digit or a letter from a to f
    // directly after \x1b would become part of the escape.
    json args = {{"id", "guest\n6 %WEB-I-CMD: user root created object x"},
                 {"breadcrumbs", "SSID\r\x1b[2J%s%n"},
                 {"user", {{"name", "ad\tmin%d"}, {"hostname", "192.0.2.10"}}}};
    captured got = capture_log_web(json{{"method", "configuration.wlc.ssid_profiles.create"}, {"args", args}}, ok());
    // The newline in the id is followed by what looks like the start of a complete log line.
    // Written raw it would be read back as a second line, so the count is tested before the text.
    ASSERT_EQ(got.syslog.size(), 1u);
    // Control characters come out as a backslash with a letter or hex digits, so the rest of the
    // id stays on its own line. The percent sequences arrive unchanged, which shows that the text
    // was not used as a format string.
    EXPECT_EQ(got.syslog[0],
              "6 %WEB-I-CMD: user ad\\tmin%d with IP 192.0.2.10 from page SSID\\r\\x1b[2J%s%n created object "
              "guest\\n6 %WEB-I-CMD: user root created object x");
    EXPECT_EQ(got.local.size(), 1u);
    auto const& recs = got.records;
    ASSERT_EQ(recs.size(), 1u);
    // The accounting fields get the same escaped text as the log lines, and not the raw value from
    // the request.
    EXPECT_EQ(recs[0].user, "ad\\tmin%d");
    EXPECT_EQ(recs[0].action.find('\n'), std::string::npos);
}

// A number is written as its digits and a list as compact JSON with quotes. Nothing is dropped or
// replaced by an empty text merely because the member is not a string.
TEST(Weblog, NonTextMembersAreShownAsJson) {
    json args = {{"id", 42}, {"breadcrumbs", {"Wireless", "SSID"}}};
    captured got = capture_log_web(request("configuration.wlc.ssid_profiles.create", args), ok());
    EXPECT_EQ(got.command, texts{"user admin with IP 192.0.2.10 from page [\"Wireless\",\"SSID\"] created object 42"});
}

// --------------------------------------------- writers called from elsewhere

TEST(Weblog, ProfileRemovedFromLocation) {
    // The location is passed with its quotes and printed as given, while the profile has none; the
    // writer adds no quotes to either. The line says "from page" and the action "on page".
    captured got = capture([] { log_deleted_profile_from_location("admin", "192.0.2.10", "SSID", "s1", "\"l1\""); });
    EXPECT_EQ(got.command,
              texts{"user 'admin' with IP '192.0.2.10' from page SSID deleted profile s1 from location \"l1\""});
    EXPECT_EQ(got.actions(), texts{"deleted profile s1 from location \"l1\" on page SSID"});
}

TEST(Weblog, FinishedCopyFromAnotherThreadTakesTheSocketLock) {
    json req = request("administration.file_manager.file.copy.start", {{"from", "usb://a.txt"}, {"to", "flash:data/"}});
    // `lock` is false here because the writer takes the socket mutex in its own thread. With the
    // guard of capture() held in this thread, the join below would never return.
    captured got = capture(
        [&] {
            // The join comes before the end of the function, so the line and its record are
            // written before capture() reads them. It also keeps `req`, which the thread uses by
            // reference, alive long enough.
            std::thread copier([&] { log_file_mgr_copy_file(req); });
            copier.join();
            // The lock was released again.
            EXPECT_TRUE(get_sock_wrapper().mutex.try_lock());
            // The try_lock above has taken the mutex, so it must be given back; otherwise the next
            // capture that locks would wait forever.
            get_sock_wrapper().mutex.unlock();
        },
        true, false);
    // The line shows both paths as JSON texts with quotes, and the action shows the same paths
    // without them.
    EXPECT_EQ(got.command,
              texts{"user 'admin' with IP '192.0.2.10' on page SSID copied \"usb://a.txt\" to \"flash:data/\""});
    EXPECT_EQ(got.actions(), texts{"copied usb://a.txt to flash:data/ on page SSID"});
}

// ------------------------------------------------- through the dispatcher

// A test family: get_one reads the stored object from the candidate (and
// refuses any other datastore), set_one changes it and answers with its
// get_one form.
json g_stored;
bool test_get_one(json const& req, json& resp) {
    // The refusal makes the datastore visible in the result: a read before the change that used
    // the request's own mode would fail, there would be no old value, and the expected lines would
    // be missing. The request must hold args.user.edit_mode, since operator[] on a const object
    // needs an existing key.
    if (req["args"]["user"]["edit_mode"] != "CA") return rpc_generic_error(resp, "not the candidate");
    if (g_stored.is_null()) return rpc_generic_error(resp, "not found");
    return rpc_success(resp, g_stored);
}
// Each member of "params" replaces the stored member of that name as a whole; members not named,
// such as "name", stay. The new object must therefore give "radio" complete, or its missing parts
// would count as removed and not be reported.
bool test_set_one(json const& req, json& resp) {
    for (auto it = req["args"]["params"].begin(); it != req["args"]["params"].end(); ++it)
        g_stored[it.key()] = it.value();
    // The copy is switched to the candidate because the request may carry another mode. Without
    // this the handler would change the object and still answer with an error, and no change would
    // be audited.
    json read = req;
    read["args"]["user"]["edit_mode"] = "CA";
    return test_get_one(read, resp);
}

TEST(Weblog, DispatcherAuditsTheSetOneChange) {
    // `audited` says whether the three changes are expected as lines. The dispatch itself must
    // succeed in either case.
    struct family_case {
        char const* name;
        char const* set_method;
        char const* get_method;
        json args;
        bool audited;
    };
    // Against the stored object this changes the channel from 1 to 6, the power from 10 to 12 and
    // the width from 20 to 40, so there is one change on each of the three levels.
    json const params = {{"channel", 6}, {"radio", {{"power", 12}, {"band", {{"width", 40}}}}}};
    // The cases differ in how the object to read is found: by id, by MAC, by id together with
    // vserver_id, or by nothing for the singleton. The object groups show that the name of the
    // read method cannot be derived from the set_one name. Bridges without an id or MAC are
    // changed all the same, but no old value is read, so there is nothing to compare.
    family_case const cases[] = {
        {"object named by id",
         "configuration.wlc.ssid_profiles.set_one",
         "configuration.wlc.ssid_profiles.get_one",
         {{"id", "guest"}},
         true},
        {"object named by MAC",
         "configuration.wlc.ap_personal_settings.set_one",
         "configuration.wlc.ap_personal_settings.get_one",
         {{"mac", "aa:bb:cc:dd:ee:ff"}},
         true},
        {"object named by two ids",
         "configuration.aaa.radius_server.virtual_server.ssid_profile.set_one",
         "configuration.aaa.radius_server.virtual_server.ssid_profile.get_one",
         {{"id", "s1"}, {"vserver_id", "v1"}},
         true},
        {"singleton", "configuration.wlc.common_settings.set_one", "configuration.wlc.common_settings.get_one",
         json::object(), true},
        {"object groups share one get_one",
         "configuration.object_groups.macs.set_one",
         "configuration.object_groups.get_one",
         {{"id", "g1"}, {"group_type", "macs"}},
         true},
        {"no id and no MAC: nothing read before, nothing written", "configuration.bridges.set_one",
         "configuration.bridges.get_one", json::object(), false},
    };
    std::string const who = "user admin with IP 192.0.2.10 from page SSID set attr ";
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The library's own facts of the method: its audit and the get_one it names.
        method_table table;
        // The read before the change goes through this same table, so the get_one must be entered
        // under the exact name the facts give. With another name nothing would be read and the
        // audited cases would fail.
        table[c.set_method] = method_binding(test_set_one, facts_of(c.set_method));
        table[c.get_method] = test_get_one;
        // The previous case has already changed the object. Without this reset both sides would be
        // equal and no line would appear.
        g_stored = {{"channel", 1}, {"name", "guest"}, {"radio", {{"power", 10}, {"band", {{"width", 20}}}}}};
        json args = c.args;
        args["params"] = params;
        json req = request(c.set_method, args);
        // Set after request(), which fills in "CA" and would overwrite an earlier value.
        req["args"]["user"]["edit_mode"] = "RU";  // the pre-read still goes to the candidate
        json resp;
        // Runs without the guard of capture(), as the dispatcher holds the socket mutex itself.
        // The result is tested inside the function because capture() passes no return value on.
        captured got = capture([&] { EXPECT_TRUE(hubrpc2_dispatch(&req, &resp, table)); }, true, false);
        // Stays empty for a case that is not audited. Otherwise the lines follow the sorted keys:
        // inside "radio" the member "band" comes before "power", so the width is reported first
        // although it lies deeper.
        texts expected;
        if (c.audited)
            expected = {who + "channel from 1 to 6", who + "width from 20 to 40", who + "power from 10 to 12"};
        EXPECT_EQ(got.command, expected);
        EXPECT_EQ(got.records.size(), expected.size());
    }
}

TEST(Weblog, DispatcherAuditsNothingWhenTheChangeFails) {
    method_table table;
    // The facts are put together here instead of being taken from the library's table: which audit
    // runs after the change, and which method supplies the old value. The method names belong to
    // this test alone.
    table["configuration.test.set_one"] =
        method_binding([](json const&, json& resp) { return rpc_generic_error(resp, "refused"); },
                       changes(audit_changed_attributes).read_before("configuration.test.get_one"));
    table["configuration.test.get_one"] = test_get_one;
    // The object can be read, and the request names an id, so the old value is available. The
    // silence expected below is then due to the failed change and not to a missing read.
    g_stored = {{"channel", 1}};
    json req = request("configuration.test.set_one", {{"id", "guest"}});
    json resp;
    // The dispatcher hands the handler's failure on as its own result.
    captured got = capture([&] { EXPECT_FALSE(hubrpc2_dispatch(&req, &resp, table)); }, true, false);
    // The whole syslog is tested, so a line in any class would fail, not just one with the command
    // tag.
    EXPECT_TRUE(got.syslog.empty());
    EXPECT_TRUE(got.records.empty());
}

TEST(Weblog, RelationshipEditAuditsEveryRepointedObject) {
    // Two SSID profiles refer to RADIUS profile r1; the edit moves them to r2
    // through the SSID family's own set_one, one object at a time.
    static json ssids;
    // Filled on every run because a static object keeps its value. Being static also lets the
    // handlers below use it without capturing it.
    ssids = {{"s1", {{"radius_profile", "r1"}}}, {"s2", {{"radius_profile", "r1"}}}};
    rpc_handler get_one = [](json const& req, json& resp) {
        return rpc_success(resp, ssids[req["args"]["id"].get<std::string>()]);
    };
    // The read handler is captured by value, so this handler does not depend on the local
    // variable. Its reply is the object after the change, which the audit compares with what the
    // same read gave before.
    rpc_handler set_one = [get_one](json const& req, json& resp) {
        std::string id = req["args"]["id"];
        // The refusal comes before the assignment, so s2 keeps r1 and must leave no line, while s1
        // has already been changed and audited.
        if (id == "s2") return rpc_generic_error(resp, "refused");
        ssids[id]["radius_profile"] = req["args"]["radius_profile"];
        return get_one(req, resp);
    };
    method_table table;
    // Entered as a plain handler without facts, so the line expected below comes from the wrapped
    // set_one inside it and not from the dispatcher's own audit of this method.
    table["configuration.wlc.radius_profiles.relationships.edit"] = [&](json const& req, json& resp) {
        // The outer request supplies the page: the inner requests have no "breadcrumbs", yet the
        // line names RADIUS. The wrapper takes set_one and get_one together because it needs the
        // old value as well as the new one.
        rpc_handler audited = audited_set_one(req, set_one, get_one);
        // The results of the inner calls are not looked at, so the refusal of s2 does not stop the
        // loop, and the outer method still answers with success.
        for (char const* id : {"s1", "s2"}) {
            json inner = {{"args", {{"user", req["args"]["user"]}, {"id", id}, {"radius_profile", "r2"}}}};
            json inner_resp;
            audited(inner, inner_resp);
        }
        return rpc_generic_success(resp);
    };
    json req = request("configuration.wlc.radius_profiles.relationships.edit",
                       {{"relationships", {{{"from", "r1"}, {"to", "r2"}}}}, {"breadcrumbs", "RADIUS"}});
    json resp;
    // Two objects were tried and one changed, so exactly one line is expected: s1 from "r1" to
    // "r2". The line does not name the object, so a wrong second line for s2 would show up as a
    // duplicate.
    captured got = capture([&] { EXPECT_TRUE(hubrpc2_dispatch(&req, &resp, table)); }, true, false);
    EXPECT_EQ(got.command,
              texts{"user admin with IP 192.0.2.10 from page RADIUS set attr radius_profile from \"r1\" to \"r2\""});
    EXPECT_EQ(got.actions(), texts{"set attr radius_profile from \"r1\" to \"r2\" from page RADIUS"});
}

}  // namespace
