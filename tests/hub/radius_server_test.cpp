// The built-in RADIUS server through the dispatcher against a scripted hub
// that plays the configuration manager: the global object's switch, and the
// NAS clients and upstream servers, their records built byte by byte from
// the layout tables (offsets written out here, not taken from the reader's
// header).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/record_bytes.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::ipv4;
using testing_support::le;
using testing_support::noise;
using testing_support::put;
using testing_support::repeat_record;
using testing_support::scripted_hub;
using testing_support::temp_root;
using texts = std::vector<std::string>;

namespace {

// Runs the RADIUS methods end to end: a test scripts replies by query text, calls a method through
// `hubrpc2_rpc_query`, then compares the JSON answer and the texts that reached the configuration
// manager. The record builders start from noise and write the fields under test, so a reader that
// uses a wrong offset shows up. The responder runs on the hub's thread and shares the reply maps
// with the test under a mutex. The scripted hub records a change but does not apply it, so a read
// back shows the old record unless `after_change_` holds another.
constexpr size_t kServerSize = 1931;
constexpr size_t kNasSize = 813;
constexpr size_t kUpstreamSize = 1715;
// Queries are matched by their whole text, so these strings must equal what the readers send. The
// first part is the datastore: a test with another edit mode, as `switch_reads` has with `RU`,
// scripts its own text.
std::string const kServerRead = "CA|radius|#|OBJ_GET";
std::string const kNasRead = "CA|radius|nases|#|OBJ_GET_BY_FILTER|all";
std::string const kUpstreamRead = "CA|radius|upstream-servers|#|OBJ_GET_BY_FILTER|all";
std::string const kPoolRead = "CA|radius|upstream-pools|#|OBJ_GET_BY_FILTER|all";
std::string const kDomainRead = "CA|radius|domains|#|OBJ_GET_BY_FILTER|all";
std::string const kLdapRead = "CA|access|ldap-profiles|#|OBJ_GET_BY_FILTER|all";

// Members sit below their pool, so there is one query per pool; for `p1` it starts
// `CA|radius|upstream-pools|p1|upstream-servers|`.
std::string members_read(std::string const& pool) {
    return "CA|radius|upstream-pools|" + pool + "|upstream-servers|#|OBJ_GET_BY_FILTER|all";
}
// For the same bad payload `get_one` answers 500 and the list methods 400, so tests of `get_all`
// copy this value and change the status.
json const kBadLength = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};

// No valid flag is written here, unlike in the list records; the tests tell a good reply from a
// bad one by its length.
std::string server(uint8_t enable) {
    std::string r = noise(kServerSize);
    r[13] = static_cast<char>(enable);
    return r;
}

// A valid NAS record (flags, name, network, key); the unread bytes are noise.
std::string nas(std::string const& name, std::string const& network = ipv4(10, 0, 0, 0), int32_t length = 8) {
    std::string r = noise(kNasSize);
    r[4] = '\x01';
    // The name field runs from 13 up to 249, where the network starts. A name over 236 bytes would
    // wrap the unsigned subtraction and make the string constructor throw.
    put(r, 13, name + std::string(236 - name.size(), '\0'));
    put(r, 249, network);
    put(r, 285, le(static_cast<uint32_t>(length), 4));
    // The key field takes 517 bytes, 10 of text and 507 zeros, from 293 up to 810. Without the
    // zeros, noise could be read as more of the key.
    put(r, 293, "$sim1$00aa" + std::string(507, '\0'));
    return r;
}

// An `acct` server on port 1812 with priority 5. Noise stays between some fields (253, 258 to 261,
// 779 to 781), so the offsets are not a running sum of the widths.
std::string upstream(std::string const& name) {
    std::string r = noise(kUpstreamSize);
    r[4] = '\x01';
    put(r, 13, name + std::string(236 - name.size(), '\0'));
    put(r, 249, le(1, 4));  // acct
    put(r, 254, le(1812, 4));
    put(r, 262, "$sim1$00bb" + std::string(507, '\0'));
    put(r, 782, le(5, 4));
    put(r, 786, "radius.example" + std::string(222, '\0'));
    return r;
}

// A valid record of `size` bytes with its name at 13 (`width` bytes), noise elsewhere.
std::string named(size_t size, std::string const& name, size_t width = 236) {
    std::string r = noise(size);
    r[4] = '\x01';
    // A 32-byte name with `width` 32 gets no zero byte at all, and noise follows it directly.
    // `ldap_profiles` uses this to check that the reader stops at the field's width.
    put(r, 13, name + std::string(width - name.size(), '\0'));
    return r;
}

// A test scripts replies with `answer`, sends requests with `call` and checks `sent` or `changes`.
// The request log grows for the whole test, so loops note the count before a call and compare what
// came after it.
class radius_server_hub : public ::testing::Test {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~radius_server_hub() override { hub_.stop(); }

    void SetUp() override {
        syslog_flags_set(93, 8, true);
        hub_.set_responder([this](hub_request const& r) {
            // Requests to target 49 get four zero bytes whatever their text, and do not count as a
            // change.
            if (r.header.target == 49) return hub_reply{0, std::string(4, '\0'), -1, false};
            std::lock_guard<std::mutex> lock(mutex_);
            std::string const text = r.text();
            // A text that starts with `@A|` sets `changed_` for the rest of the test, and from
            // then on `after_change_` wins over `reads_`. A plain command such as
            // `CA|radius|nases|#|OBJ_CREATE|ghost` does not set it.
            if (text.rfind("@A|", 0) == 0) changed_ = true;
            if (changed_) {
                auto late = after_change_.find(text);
                if (late != after_change_.end()) return hub_reply{0, late->second, -1, false};
            }
            // A text without a script gets an empty payload, not a failure. Change commands
            // receive the same, and a query misspelt in a test looks like an empty reply.
            auto it = reads_.find(text);
            return hub_reply{0, it != reads_.end() ? it->second : std::string(), -1, false};
        });
    }

    // Replaces an earlier payload for the same query, so a loop can script a new case per row. The
    // lock is needed because the responder searches the map on the hub's thread.
    void answer(std::string const& query, std::string payload) {
        std::lock_guard<std::mutex> lock(mutex_);
        reads_[query] = std::move(payload);
    }

    // Takes `args` by value because it writes `user` and `breadcrumbs` into them, over what the
    // caller gave. `mode` is the edit mode; the name, IP address and page show up again in the
    // audit line.
    json call(std::string const& method, json args, std::string const& mode = "CA") {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", mode}, {"sid", 7}};
        args["breadcrumbs"] = "RADIUS";
        json req = {{"method", method}, {"args", args}};
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    // What was sent to the configuration manager, reads included.
    texts sent() {
        // Leaves out target 49, so that exact comparisons see the configuration manager's traffic
        // alone.
        texts out;
        for (auto const& r : hub_.requests())
            if (r.header.target == 3) out.push_back(r.text());
        return out;
    }
    // Searching for `|OBJ_GET` also matches `|OBJ_GET_BY_FILTER`, so both kinds of read drop out.
    // Whatever else was sent counts as a change, the empty transaction `@A|CA|` included.
    texts changes() {
        texts out;
        for (auto const& t : sent())
            if (t.find("|OBJ_GET") == std::string::npos) out.push_back(t);
        return out;
    }

    temp_root root_;
    scripted_hub hub_;
    std::mutex mutex_;
    std::map<std::string, std::string> reads_;
    std::map<std::string, std::string> after_change_;  // reads answered once a change was sent
    bool changed_ = false;
};

// The switch: what a change sends, and what is refused before anything is sent.
TEST_F(radius_server_hub, switch_changes) {
    // This record answers each read in the test, so even the row that sends `false` gets `enable:
    // true` back: the reply comes from the read after the change, not from the request.
    answer(kServerRead, server(1));
    struct row {
        json args;
        texts changes;
        bool accepted;
    } const rows[] = {
        {{{"enable", true}}, {"@A|CA|radius|#|ATTR_SET|enable|true"}, true},
        {{{"enable", "false"}}, {"@A|CA|radius|#|ATTR_SET|enable|false"}, true},
        {json::object(), {"@A|CA|"}, true},
        {{{"enable", ""}}, {}, false},
        {{{"enable", "yes"}}, {}, false},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        // Changes pile up over the rows. The third row starts with `before` at 2 and sees its own
        // entry alone; a refused row starts at 3 and must see nothing new.
        size_t const before = changes().size();
        json resp = call("configuration.aaa.radius_server.set_one", r.args);
        texts const all = changes();
        EXPECT_EQ(texts(all.begin() + static_cast<long>(before), all.end()), r.changes);
        if (r.accepted) {
            // The parentheses round the JSON are needed: the preprocessor does not treat braces as
            // grouping, so the commas would split the macro's arguments.
            EXPECT_EQ(resp, (json{{"data", {{"enable", true}}}}));
        } else {
            ASSERT_TRUE(resp["error"].contains("errors")) << resp.dump();
            EXPECT_EQ(resp["error"]["errors"].size(), 1u);
            EXPECT_EQ(resp["error"]["errors"][0]["name"], "enable");
        }
    }
}

// The switch was changed but reading it back fails: the reply says the
// change stands, and the change is audited all the same.
TEST_F(radius_server_hub, switch_changed_but_not_read_back) {
    answer(kServerRead, server(0));
    // One byte short, 1930 instead of 1931. The read before the change still gets the whole
    // record, which gives the audit its `from false`; the read after `@A|` fails.
    after_change_[kServerRead] = server(0).substr(1);
    EXPECT_EQ(
        call("configuration.aaa.radius_server.set_one", {{"enable", true}}),
        (json{{"error",
               {{"message", "the change was applied, but reading it back failed: error getting radius server info"},
                {"status", 500}}}}));
    EXPECT_EQ(changes(), texts{"@A|CA|radius|#|ATTR_SET|enable|true"});
    texts audit;
    // The prefix is 14 characters long, hence `substr(14)`. Comparing the whole list also shows
    // that the change was audited once, not twice.
    for (auto const& l : testing_support::syslog_lines())
        if (l.rfind("6 %WEB-I-CMD: ", 0) == 0) audit.push_back(l.substr(14));
    EXPECT_EQ(audit, texts{"user alice with IP 198.51.100.7 from page RADIUS set attr enable from false to true"});
}

// Byte 13 is the switch; a reply of any other length is no record.
TEST_F(radius_server_hub, switch_reads) {
    json const read_error = {{"error", {{"message", "error getting radius server info"}, {"status", 500}}}};
    // With 255 read as true, the byte is not simply compared with 1. Lengths of 1930, 1932 and 0
    // are refused; for this single object an empty reply is an error, not an empty answer.
    struct row {
        std::string payload;
        json expected;
    } const rows[] = {
        {server(0), {{"data", {{"enable", false}}}}},
        {server(1), {{"data", {{"enable", true}}}}},
        {server(255), {{"data", {{"enable", true}}}}},
        {server(1).substr(1), read_error},
        {server(1) + "Z", read_error},
        {"", read_error},
    };
    for (auto const& r : rows) {
        answer("RU|radius|#|OBJ_GET", r.payload);
        EXPECT_EQ(call("configuration.aaa.radius_server.get_one", json::object(), "RU"), r.expected);
    }
    // Six calls, six reads: an additional read, or one from `CA`, would fail here.
    EXPECT_EQ(sent(), texts(6, "RU|radius|#|OBJ_GET")) << "get_one reads the datastore of the edit mode";

    // The dispatcher reads the candidate for the audit before the handler
    // runs; the handler itself refuses "RU" before reading or sending.
    answer(kServerRead, server(0));
    EXPECT_EQ(call("configuration.aaa.radius_server.set_one", {{"enable", true}}, "RU"),
              (json{{"error", {{"message", "Edit Mode not enabled"}, {"status", 400}}}}));
    // Skips the six reads checked above. The refused change leaves one read, of `CA` although the
    // caller's mode was `RU`, and no `@A|` text.
    texts const all = sent();
    EXPECT_EQ(texts(all.begin() + 6, all.end()), texts{kServerRead});
}

// The length rule of the NAS list for every method that reads it, the
// network's text, and a record without the valid flag, which no method sees.
TEST_F(radius_server_hub, nas_records) {
    // 100 records, 81300 bytes, are the most the list takes. The 99 copies share the name `nx` and
    // are still counted one by one, so entries are not merged by id.
    std::string const full = nas("n0") + repeat_record(nas("nx"), 99);
    struct row {
        char const* name;
        std::string payload;
        bool accepted;
    } const rows[] = {
        {"100 records", full, true},
        {"101 records", full + nas("ny"), false},
        {"ragged", full.substr(0, kNasSize * 2 + 1), false},
    };
    // The ragged payload is 813 * 2 + 1 = 1627 bytes, two whole records and one stray byte.
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        answer(kNasRead, r.payload);
        json all = call("configuration.aaa.radius_nas.get_all", json::object());
        json one = call("configuration.aaa.radius_nas.get_one", {{"id", "n0"}});
        if (r.accepted) {
            EXPECT_EQ(all["data"].size(), 100u);
            EXPECT_EQ(one, (json{{"data",
                                  {{"id", "n0"},
                                   {"network", "10.0.0.0/8"},
                                   {"key", "$sim1$00aa"},
                                   {"key_input_mode", "ascii-text encrypted"}}}}));
        } else {
            json status_400 = kBadLength;
            status_400["status"] = 400;
            EXPECT_EQ(all, (json{{"error", status_400}}));
            EXPECT_EQ(one, (json{{"error", kBadLength}}));
        }
    }

    std::string ghost = nas("ghost", ipv4(192, 168, 1, 0), 24);
    // With 2 instead of 0, a reader that took any nonzero byte as valid would list `ghost` and
    // fail below.
    ghost[4] = '\x02';  // other flags, not the valid one
    answer(kNasRead, nas("n1", ipv4(172, 16, 0, 0), 12) + ghost);
    EXPECT_EQ(call("configuration.aaa.radius_nas.get_all", json::object())["data"],
              (json{{{"id", "n1"},
                     {"network", "172.16.0.0/12"},
                     {"key", "$sim1$00aa"},
                     {"key_input_mode", "ascii-text encrypted"}}}));
    json const not_found = {{"error", {{"message", "nas not found"}, {"status", 400}}}};
    EXPECT_EQ(call("configuration.aaa.radius_nas.get_one", {{"id", "ghost"}}), not_found);
    EXPECT_EQ(call("configuration.aaa.radius_nas.set_one", {{"id", "ghost"}, {"network", "10.1.0.0/16"}}), not_found);
    EXPECT_TRUE(changes().empty());
    // Created (the scripted list stays as it was, so the read back finds nothing).
    call("configuration.aaa.radius_nas.create", {{"id", "ghost"}});
    // A record without the valid flag does not block its name, so the create goes ahead. It is a
    // command of its own without the `@A|` prefix, and with just an id given no attribute follows.
    EXPECT_EQ(changes(), texts{"CA|radius|nases|#|OBJ_CREATE|ghost"});
    EXPECT_EQ(call("configuration.aaa.radius_nas.create", {{"id", "n1"}}),
              (json{{"error", {{"message", "nas already created"}, {"status", 400}}}}));
    // Still one: the refused create of `n1` sent nothing.
    EXPECT_EQ(changes().size(), 1u);
}

// Takes one upstream server through `get_one`, `set_one` and `create`. An accepted `set_one`
// answers the same `shown` record whatever was asked, because the list stays as scripted; the
// proof of a change is the text sent.
TEST_F(radius_server_hub, upstream_record_and_changes) {
    answer(kUpstreamRead, upstream("u1"));
    std::string const prefix = "configuration.aaa.radius_server.upstream_server.";
    json const shown = {{"id", "u1"},
                        {"host", "radius.example"},
                        {"port", 1812},
                        {"priority", 5},
                        {"server_type", "acct"},
                        {"key", "$sim1$00bb"},
                        {"key_input_mode", "ascii-text encrypted"}};
    EXPECT_EQ(call(prefix + "get_one", {{"id", "u1"}}), (json{{"data", shown}}));

    // A `change` text means the call is accepted. An empty one with names in `refused` means those
    // fields are reported, and with both empty the id is not in the list.
    struct row {
        json args;
        std::string change;  // the transaction; "" when refused
        std::vector<std::string> refused;
    } const rows[] = {
        {{{"port", 1812}}, "@A|CA|radius|upstream-servers|u1|#|ATTR_SET|port|1812", {}},
        {json::object(), "@A|CA|", {}},
        {{{"host", "a.example"}, {"server_type", "all"}, {"priority", 0}},
         "@A|CA|radius|upstream-servers|u1|#|ATTR_SET|priority|0\n"
         "radius|upstream-servers|u1|#|ATTR_SET|server-type|all\n"
         "radius|upstream-servers|u1|#|ATTR_SET|host|612e6578616d706c65",
         {}},
        {{{"port", 0}}, "", {"port"}},
        {{{"port", "65536"}}, "", {"port"}},
        {{{"priority", 101}, {"server_type", "both"}, {"port", 65536}}, "", {"port", "server_type", "priority"}},
        {{{"id", "nope"}, {"port", 1}}, "", {}},
    };
    // A port equal to the stored 1812 is sent all the same, so values are not first compared with
    // the record. Several attributes form one transaction, a line each, with `@A|CA|` on the first
    // line alone, in the order priority, server type, host. The host travels as hex: `a` is 61 and
    // `.` is 2e, so `a.example` becomes 18 digits.
    for (auto const& r : rows) {
        SCOPED_TRACE(r.args.dump());
        size_t const before = changes().size();
        json args = r.args;
        // Lets the last row keep its unknown id `nope`; the others work on `u1`.
        if (!args.contains("id")) args["id"] = "u1";
        json resp = call(prefix + "set_one", args);
        texts const all = changes();
        texts const now(all.begin() + static_cast<long>(before), all.end());
        if (!r.change.empty()) {
            EXPECT_EQ(now, texts{r.change});
            EXPECT_EQ(resp, (json{{"data", shown}}));
            continue;
        }
        EXPECT_TRUE(now.empty());
        if (r.refused.empty()) {
            EXPECT_EQ(resp, (json{{"error", {{"message", "userver not found"}, {"status", 400}}}}));
            continue;
        }
        // One answer names each bad field, and the order counts: port, server type, priority.
        // Priority 101 is refused while 0 was accepted above.
        std::vector<std::string> names;
        for (auto const& e : resp["error"]["errors"]) names.push_back(e["name"]);
        EXPECT_EQ(names, r.refused);
    }

    // A create id the type refuses is answered before the list is read.
    size_t const reads = sent().size();
    json resp = call(prefix + "create", {{"id", "bad id!"}});
    EXPECT_EQ(resp["error"]["errors"][0]["name"], "id") << resp.dump();
    EXPECT_EQ(sent().size(), reads);
    EXPECT_EQ(call(prefix + "create", {{"id", "u1"}}),
              (json{{"error", {{"message", "upstream server already created"}, {"status", 400}}}}));
}

// A refused key is never echoed, in either list, whatever its input mode.
TEST_F(radius_server_hub, refused_keys_are_not_echoed) {
    answer(kNasRead, nas("n1"));
    answer(kUpstreamRead, upstream("u1"));
    // The encrypted case puts this same run of 65 characters after other words, so one search of
    // the reply for `long_key` covers both keys.
    std::string const long_key(65, 'k');
    for (std::string const method :
         {"configuration.aaa.radius_nas.set_one", "configuration.aaa.radius_server.upstream_server.set_one"}) {
        // Picks the id that the scripted list holds, so the refusal is about the key and not about
        // a missing record.
        std::string const id = method.find("nas") != std::string::npos ? "n1" : "u1";
        for (auto const& [key, mode] : std::vector<std::pair<std::string, std::string>>{
                 {long_key, "ascii-text none"}, {"not the stored form " + long_key, "ascii-text encrypted"}}) {
            SCOPED_TRACE(method + " " + mode);
            json resp = call(method, {{"id", id}, {"key", key}, {"key_input_mode", mode}});
            ASSERT_EQ(resp["error"]["errors"].size(), 1u) << resp.dump();
            json const& error = resp["error"]["errors"][0];
            EXPECT_EQ(error["name"], "key");
            // The field error must carry no `value`, and the next check searches the entire reply
            // in case the key turned up elsewhere.
            EXPECT_FALSE(error["desc"].contains("value"));
            EXPECT_EQ(resp.dump().find(long_key), std::string::npos);
        }
    }
    EXPECT_TRUE(changes().empty());
}

// A pool's members are read per pool; a member reply that breaks the
// length rule shows the pool without members and leaves the list read.
TEST_F(radius_server_hub, pool_members) {
    std::string p1 = named(298, "p1");
    put(p1, 249, le(2, 4));  // all
    std::string ghost = named(298, "ghost");
    ghost[4] = '\x00';
    std::string p2 = named(298, "p2");
    put(p2, 249, le(0, 4));  // auth
    answer(kPoolRead, p1 + ghost + p2);
    // A member record is 249 bytes and ends with its name field, 13 + 236. A full pool of four
    // would be 996 bytes.
    answer(members_read("p1"), named(249, "s1") + named(249, "s2"));
    answer(members_read("p2"), repeat_record(named(249, "s9"), 5));  // 1245 bytes: one too many
    json const pools = call("configuration.aaa.radius_server.userver_pool.get_all", json::object());
    // `userversIds` holds the ids as read, while `userver1` to `userver4` are present in both
    // pools, filled from the front and empty after the last member.
    EXPECT_EQ(pools, (json{{"data",
                            {{{"id", "p1"},
                              {"server_type", "all"},
                              {"userversIds", {"s1", "s2"}},
                              {"userver1", "s1"},
                              {"userver2", "s2"},
                              {"userver3", ""},
                              {"userver4", ""}},
                             {{"id", "p2"},
                              {"server_type", "auth"},
                              {"userversIds", json::array()},
                              {"userver1", ""},
                              {"userver2", ""},
                              {"userver3", ""},
                              {"userver4", ""}}}}}));
    // In the reply `p2` looks like a pool that simply has no members, so the log is where the
    // failed read can be seen.
    size_t logged = 0;
    for (auto const& line : testing_support::local_log_lines())
        if (line.find("getting uservers for upstream pool 'p2' failed") != std::string::npos) ++logged;
    EXPECT_GT(logged, 0u);
    EXPECT_EQ(sent(), (texts{kPoolRead, members_read("p1"), members_read("p2")}))
        << "members are read for the valid pools only";
}

// Mode 1 reads as true, but 2 gives false. This is not the test that the global switch byte gets,
// where 255 counts as on.
TEST_F(radius_server_hub, domain_tls_mode) {
    std::string domains;
    for (auto const& [name, mode] : std::vector<std::pair<std::string, uint32_t>>{{"on", 1}, {"off", 0}, {"two", 2}}) {
        std::string r = named(33034, name);
        put(r, 249, le(mode, 4));
        domains += r;
    }
    answer(kDomainRead, domains);
    EXPECT_EQ(call("configuration.aaa.radius_server.domain.get_all", json::object()),
              (json{{"data",
                     {{{"id", "on"}, {"tls_mode", true}},
                      {{"id", "off"}, {"tls_mode", false}},
                      {{"id", "two"}, {"tls_mode", false}}}}}));
}

// Profile records are 762 bytes with a name field of 32, not 236. Four records, one of them
// without the valid flag, are accepted and five are refused. An empty reply is an empty list here.
TEST_F(radius_server_hub, ldap_profiles) {
    std::string skipped = named(762, "skipped", 32);
    skipped[4] = '\x02';
    json bad_length = kBadLength;
    bad_length["status"] = 400;
    struct row {
        char const* name;
        std::string payload;
        json expected;
    } const rows[] = {
        {"none", "", {{"data", json::array()}}},
        {"four, one not valid",
         named(762, "a", 32) + skipped + named(762, "b", 32) + named(762, std::string(32, 'c'), 32),
         {{"data", {{{"id", "a"}}, {{"id", "b"}}, {{"id", std::string(32, 'c')}}}}}},
        {"five", repeat_record(named(762, "a", 32), 5), {{"error", bad_length}}},
        {"ragged", named(762, "a", 32) + "Z", {{"error", bad_length}}},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        answer(kLdapRead, r.payload);
        EXPECT_EQ(call("configuration.aaa.radius_server.ldap_profile.get_all", json::object()), r.expected);
    }
}

}  // namespace
