// The RADIUS virtual server read through the dispatcher against a scripted
// hub that plays the configuration manager: the server, its SSID overrides,
// networks-group ranges, SSID profiles, pools and the global object, all
// built byte by byte from the layout tables (offsets written out here, not
// taken from the reader's header).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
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
using testing_support::scripted_hub;
using testing_support::temp_root;
using texts = std::vector<std::string>;

namespace {

// Tests how the virtual-server methods build one answer from several reads: the server record, its
// overrides, a group's address ranges, the SSID and pool lists and the global object. A test
// scripts these replies by query text, calls a method through `hubrpc2_rpc_query` and compares the
// JSON. When the read a method is mainly about fails, that failure is the answer; when a read that
// only completes the server fails, its field stays empty and the local log tells of it. The
// methods called here only read, so no test has to follow changes.
constexpr size_t kVserverSize = 1384;
constexpr size_t kOverrideSize = 557;
constexpr size_t kRangeSize = 89;
constexpr size_t kServerSize = 1931;
constexpr size_t kSsidSize = 2691;
constexpr size_t kPoolSize = 298;

std::string const kVserverRead = "CA|radius|virtual-servers|#|OBJ_GET_BY_FILTER|all";
// The server's id is part of the path, so this text fits `vs1` alone, the name that `vserver`
// writes and `on_vs1` passes.
std::string const kOverridesRead = "CA|radius|virtual-servers|vs1|ssid-profiles|#|OBJ_GET_BY_FILTER|all";
std::string const kServerRead = "CA|radius|#|OBJ_GET";
std::string const kSsidRead = "CA|wlc|ssids|#|OBJ_GET_BY_FILTER|all";
std::string const kPoolRead = "CA|radius|upstream-pools|#|OBJ_GET_BY_FILTER|all";
std::string const kGet = "configuration.aaa.radius_server.virtual_server.";

// Ranges are asked for with the filter `all;all`, where the other lists use `all`. The text must
// match exactly, or the hub sends no bytes and the group seems to have no ranges.
std::string ranges_read(std::string const& group) {
    return "CA|object-group|networks|" + group + "|ipranges|#|OBJ_GET_BY_FILTER|all;all";
}

// Fills the field with zero bytes so that noise cannot run on after the text. `text` must not be
// longer than `width`: the unsigned subtraction would wrap and the string constructor throw.
std::string text_field(std::string const& text, size_t width) { return text + std::string(width - text.size(), '\0'); }

// Byte 249 shows as `enable` and byte 262 as `das_enable`; both are written because noise there
// could read as on. The proxy pool is fixed to `pool1`, which the relationship test builds on.
std::string vserver(std::string const& group, std::string const& address = ipv4(192, 0, 2, 1)) {
    std::string r = noise(kVserverSize);
    r[4] = '\x01';
    put(r, 13, text_field("vs1", 236));
    r[249] = '\x01';
    put(r, 250, le(1812, 4));
    put(r, 254, le(1813, 4));
    put(r, 258, le(3799, 4));
    r[262] = '\x00';
    put(r, 263, text_field(group, 32));
    put(r, 295, address);
    put(r, 331, le(1, 4));  // proxy
    put(r, 335, text_field("pool1", 236));
    return r;
}

std::string override_record(std::string const& id, std::string const& group, std::string const& pool,
                            uint8_t flags = 1) {
    std::string r = noise(kOverrideSize);
    r[4] = static_cast<char>(flags);
    put(r, 13, text_field(id, 236));
    put(r, 249, text_field(group, 32));
    put(r, 281, ipv4(192, 0, 2, 30));
    put(r, 317, le(0, 4));  // local
    put(r, 321, text_field(pool, 236));
    return r;
}

// Both address fields get the same value, so `range(1, 5)` can yield nothing but 10.0.0.5. Unit 0
// stands for every unit, and `flags` 0 makes a record that the reader has to skip.
std::string range(int32_t unit, uint8_t last_byte, uint8_t flags = 1) {
    std::string r = noise(kRangeSize);
    r[4] = static_cast<char>(flags);
    put(r, 13, le(static_cast<uint32_t>(unit), 4));
    put(r, 17, ipv4(10, 0, 0, last_byte));
    put(r, 53, ipv4(10, 0, 0, last_byte));
    return r;
}

// The LDAP profile's name takes 32 bytes at 114. No valid flag is written; the bad replies tested
// below differ in length.
std::string global(std::string const& ldap) {
    std::string r = noise(kServerSize);
    put(r, 114, text_field(ldap, 32));
    return r;
}

// The id and the SSID are separate fields, at 13 and 506. Tests give them different texts, such as
// `guest` and `Guest WiFi`, so that a mix-up shows.
std::string ssid_profile(std::string const& id, std::string const& ssid) {
    std::string r = noise(kSsidSize);
    r[4] = '\x01';
    put(r, 13, text_field(id, 236));
    put(r, 506, text_field(ssid, 33));
    return r;
}

std::string pool(std::string const& id, uint32_t type) {
    std::string r = noise(kPoolSize);
    r[4] = '\x01';
    put(r, 13, text_field(id, 236));
    put(r, 249, le(type, 4));
    return r;
}

// Plays a read-only configuration manager: `answer` sets the bytes for a query, and `call` runs a
// method as `alice` in `CA`. A query without a script gets an empty reply, so a test sets up the
// lists it needs and the others read as empty.
class radius_vserver_hub : public ::testing::Test {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~radius_vserver_hub() override { hub_.stop(); }

    void SetUp() override {
        // The group tests depend on this unit number: with 1, ranges of unit 1 and unit 0 match,
        // those of 2 and 3 do not. The environment belongs to the whole process, so `TearDown`
        // removes the variable before the next test.
        setenv("WLC_DEVICE_UNIT", "1", 1);
        syslog_flags_set(93, 8, true);
        hub_.set_responder([this](hub_request const& r) {
            if (r.header.target == 49) return hub_reply{0, std::string(4, '\0'), -1, false};
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = reads_.find(r.text());
            return hub_reply{0, it != reads_.end() ? it->second : std::string(), -1, false};
        });
    }
    void TearDown() override { unsetenv("WLC_DEVICE_UNIT"); }

    // A second payload for the same query replaces the first, which lets the loops run one method
    // against several replies.
    void answer(std::string const& query, std::string payload) {
        std::lock_guard<std::mutex> lock(mutex_);
        reads_[query] = std::move(payload);
    }

    // Writes a full `user` over one given by the caller, so tests of a missing or bad edit mode
    // use `call_as_given` instead.
    json call(std::string const& method, json args = json::object()) {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", "CA"}, {"sid", 7}};
        json req = {{"method", method}, {"args", args}};
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    // The request as the client gave it: args.user is not completed.
    static json call_as_given(std::string const& method, json args) {
        json req = {{"method", method}, {"args", std::move(args)}};
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    // Expects one server and returns it. ASSERT cannot be used here, as it returns without a value
    // and so needs a void function; after a failed EXPECT the caller gets a null JSON value
    // instead of an index into an empty list.
    json the_server() {
        json resp = call(kGet + "get_all");
        EXPECT_TRUE(resp.contains("data")) << resp.dump();
        EXPECT_EQ(resp["data"].size(), 1u) << resp.dump();
        return resp["data"].empty() ? json() : resp["data"][0];
    }
    // Counts over the whole local log, so a test that repeats a failure has to compare with an
    // earlier count.
    static size_t logged(std::string const& text) {
        size_t n = 0;
        for (auto const& line : testing_support::local_log_lines())
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    temp_root root_;
    scripted_hub hub_;
    std::mutex mutex_;
    std::map<std::string, std::string> reads_;
};

// An empty reply is an empty list, not an error. Without a group the stored address shows in both
// address fields. `ldap_profile` is not taken from the server's record but from the global object.
TEST_F(radius_vserver_hub, server_read_with_its_members) {
    EXPECT_EQ(call(kGet + "get_all"), (json{{"data", json::array()}}));

    answer(kVserverRead, vserver(""));
    answer(kServerRead, global("corp"));
    EXPECT_EQ(the_server(), (json{{"id", "vs1"},
                                  {"enable", true},
                                  {"auth_port", 1812},
                                  {"acct_port", 1813},
                                  {"das_port", 3799},
                                  {"das_enable", false},
                                  {"mode", "proxy"},
                                  {"proxy_pool", "pool1"},
                                  {"nas_object_group", ""},
                                  {"nas_ip_address", "192.0.2.1"},
                                  {"displayed_nas_ip_address", "192.0.2.1"},
                                  {"ldap_profile", "corp"},
                                  {"ssid_profiles", json::array()}}));
    EXPECT_EQ(call(kGet + "get_one", {{"id", "vs1"}})["data"]["ldap_profile"], "corp");

    // The global object is read for its LDAP profile only when it is one whole record.
    for (size_t size : {size_t{0}, kServerSize - 1, kServerSize + 1}) {
        SCOPED_TRACE(size);
        std::string payload = global("corp");
        // Cuts the record to 0 or 1930 bytes, or adds one `Z` to make 1932. In all three cases the
        // server is still answered, with a blank profile.
        payload.resize(size, 'Z');
        answer(kServerRead, payload);
        EXPECT_EQ(the_server()["ldap_profile"], "");
    }
    EXPECT_GE(logged("get ldap_profile error"), 3u);
}

// The server list takes at most one record: two whole ones, 2768 bytes, are refused like the
// ragged reply of 1385. `get_all` reports this with 400, `get_one` with 500.
TEST_F(radius_vserver_hub, length_rule_and_valid_flags) {
    struct reply_case {
        char const* what;
        std::string payload;
    };
    std::string invalid = vserver("");
    invalid[4] = '\x02';
    for (auto const& c : std::vector<reply_case>{{"two whole records", vserver("") + vserver("")},
                                                 {"a ragged record", vserver("") + "Z"}}) {
        SCOPED_TRACE(c.what);
        answer(kVserverRead, c.payload);
        json const message = "invalid response from qiv ref mgr: invalid header len";
        EXPECT_EQ(call(kGet + "get_all"), (json{{"error", {{"message", message}, {"status", 400}}}}));
        EXPECT_EQ(call(kGet + "get_one", {{"id", "vs1"}}), (json{{"error", {{"message", message}, {"status", 500}}}}));
    }
    // The length is right but the flag byte 2 lacks the valid bit, so the record is dropped and
    // the list is empty without an error.
    answer(kVserverRead, invalid);
    EXPECT_EQ(call(kGet + "get_all"), (json{{"data", json::array()}}));

    // Overrides and ranges without their flag are left out too.
    answer(kVserverRead, vserver("g1"));
    // The range without its flag comes first and has the right unit, so ignoring the flag would
    // give 10.0.0.9.
    answer(ranges_read("g1"), range(1, 9, 0) + range(1, 5));
    answer(kOverridesRead, override_record("hidden", "", "", 0) + override_record("shown", "", ""));
    json const shown = the_server();
    EXPECT_EQ(shown["displayed_nas_ip_address"], "10.0.0.5");
    ASSERT_EQ(shown["ssid_profiles"].size(), 1u);
    EXPECT_EQ(shown["ssid_profiles"][0]["id"], "shown");

    // Overrides that cannot be read leave the server without any.
    answer(kOverridesRead, override_record("shown", "", "") + "Z");
    EXPECT_EQ(the_server()["ssid_profiles"], json::array());
    EXPECT_GT(logged("getting ssids for vserver 'vs1' failed"), 0u);
}

TEST_F(radius_vserver_hub, nas_address_of_a_group) {
    answer(kVserverRead, vserver("g1", ipv4(192, 0, 2, 99)));
    struct group_case {
        char const* what;
        std::string ranges;
        char const* displayed;
        bool logs;
    };
    for (auto const& c : std::vector<group_case>{
             {"the first of this unit or every unit", range(2, 2) + range(0, 10) + range(1, 11), "10.0.0.10", false},
             {"this unit's", range(3, 3) + range(1, 11), "10.0.0.11", false},
             {"none for this unit", range(2, 2) + range(3, 3), "", false},
             {"no ranges", "", "", true},
             {"ranges unreadable", range(1, 1) + "Z", "", true},
         }) {
        SCOPED_TRACE(c.what);
        answer(ranges_read("g1"), c.ranges);
        // Lines of earlier cases stay in the log, so what counts is whether the number grows.
        // Ranges that fit no unit give a blank address without a log line; an empty or unreadable
        // reply is logged as a failure.
        size_t const before = logged("failed to get nas ip");
        json const shown = the_server();
        EXPECT_EQ(shown["nas_object_group"], "g1");
        EXPECT_EQ(shown["nas_ip_address"], "") << "the stored address does not show beside a group";
        EXPECT_EQ(shown["displayed_nas_ip_address"], c.displayed);
        EXPECT_EQ(logged("failed to get nas ip") > before, c.logs);
    }
}

// Each override is completed from other lists: the SSID by its own id, the server type by its
// pool, the address by its group. What is not found leaves a blank and keeps the override: `gone`
// has no SSID profile, and `staff` still shows the pool `missing`, with an empty `server_type`.
TEST_F(radius_vserver_hub, overrides_with_ssid_names_and_pool_types) {
    answer(kVserverRead, vserver(""));
    answer(kSsidRead, ssid_profile("guest", "Guest WiFi") + ssid_profile("staff", "Staff"));
    answer(kPoolRead, pool("pool1", 1) + pool("pool2", 2));
    answer(ranges_read("g2"), range(0, 7));
    answer(kOverridesRead, override_record("guest", "", "pool2") + override_record("gone", "g2", "") +
                               override_record("staff", "", "missing"));
    json const overrides = the_server()["ssid_profiles"];
    EXPECT_EQ(overrides, (json{{{"id", "guest"},
                                {"mode", "local"},
                                {"proxy_pool", "pool2"},
                                {"server_type", "all"},
                                {"ssid", "Guest WiFi"},
                                {"nas_object_group", ""},
                                {"nas_ip_address", "192.0.2.30"},
                                {"displayed_nas_ip_address", "192.0.2.30"}},
                               {{"id", "gone"},
                                {"mode", "local"},
                                {"proxy_pool", ""},
                                {"server_type", ""},
                                {"ssid", ""},
                                {"nas_object_group", "g2"},
                                {"nas_ip_address", ""},
                                {"displayed_nas_ip_address", "10.0.0.7"}},
                               {{"id", "staff"},
                                {"mode", "local"},
                                {"proxy_pool", "missing"},
                                {"server_type", ""},
                                {"ssid", "Staff"},
                                {"nas_object_group", ""},
                                {"nas_ip_address", "192.0.2.30"},
                                {"displayed_nas_ip_address", "192.0.2.30"}}}));
}

std::string const kOverride = kGet + "ssid_profile.";

// Adds the server whose overrides are read. It must be `vs1` to match the path in
// `kOverridesRead`.
json on_vs1(json args = json::object()) {
    args["vserver_id"] = "vs1";
    return args;
}

// 100 overrides, 55700 bytes, are accepted; 101 or a ragged reply are refused, with 400 from the
// list and 500 from `get_one`. The server list has no script here, so these methods answer for
// `vs1` without its record.
TEST_F(radius_vserver_hub, override_list_length_rule_and_valid_flags) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += override_record("s" + std::to_string(i), "", "");
    answer(kOverridesRead, hundred);
    json all = call(kOverride + "get_all", on_vs1());
    ASSERT_TRUE(all.contains("data")) << all.dump();
    EXPECT_EQ(all["data"].size(), 100u);

    json const message = "invalid response from qiv ref mgr: invalid header len";
    for (auto const& payload : texts{hundred + override_record("s100", "", ""), override_record("s0", "", "") + "Z"}) {
        SCOPED_TRACE(payload.size());
        answer(kOverridesRead, payload);
        EXPECT_EQ(call(kOverride + "get_all", on_vs1()), (json{{"error", {{"message", message}, {"status", 400}}}}));
        EXPECT_EQ(call(kOverride + "get_one", on_vs1({{"id", "s0"}})),
                  (json{{"error", {{"message", message}, {"status", 500}}}}));
    }

    answer(kSsidRead, ssid_profile("shown", "Shown"));
    answer(kOverridesRead, override_record("hidden", "", "", 0) + override_record("shown", "", ""));
    all = call(kOverride + "get_all", on_vs1());
    ASSERT_EQ(all["data"].size(), 1u) << all.dump();
    EXPECT_EQ(all["data"][0]["ssid"], "Shown");
    // The record is in the reply but lacks its flag, so it counts as unknown: 400 with its own
    // message, not the 500 of an unreadable list.
    EXPECT_EQ(call(kOverride + "get_one", on_vs1({{"id", "hidden"}})),
              (json{{"error", {{"message", "ssid profile not found"}, {"status", 400}}}}));
}

// The answer is the SSID list without the overridden ids: of A, B and C, with B overridden, A and
// C remain in list order.
TEST_F(radius_vserver_hub, ssids_without_an_override) {
    answer(kSsidRead, ssid_profile("A", "Net A") + ssid_profile("B", "Net B") + ssid_profile("C", "Net C"));
    answer(kOverridesRead, override_record("B", "", ""));
    EXPECT_EQ(call(kOverride + "get_not_overrided", on_vs1()),
              (json{{"data", {{{"id", "A"}, {"ssid", "Net A"}}, {{"id", "C"}, {"ssid", "Net C"}}}}}));

    // Overrides that cannot be read are the answer, not an offer of every SSID.
    answer(kOverridesRead, override_record("B", "", "") + "Z");
    json const refused = call(kOverride + "get_not_overrided", on_vs1());
    // Compared with the answer of `get_all` instead of a copied text, so both methods must report
    // the failure in the same way.
    EXPECT_EQ(refused, call(kOverride + "get_all", on_vs1()));
    EXPECT_EQ(refused["error"]["status"], 400) << refused.dump();
    EXPECT_GT(logged("failed to get overrided ssids"), 0u);
}

// The pool's users as the virtual server and its overrides name it.
TEST_F(radius_vserver_hub, pool_relationships_from_the_server_and_its_overrides) {
    // The server and two overrides use `pool1`. Each of these overrides gives one entry, and
    // `virtual_server` is filled in because the server's own pool is the same one.
    answer(kPoolRead, pool("pool1", 0) + pool("pool2", 2));
    answer(kVserverRead, vserver(""));  // its proxy pool is pool1
    answer(kOverridesRead, override_record("guest", "", "pool1") + override_record("lab", "", "pool2") +
                               override_record("staff", "", "pool1"));
    std::string const method = "configuration.aaa.radius_server.userver_pool.relationships";
    EXPECT_EQ(call(method, {{"id", "pool1"}}), (json{{"data",
                                                      {{"pool1",
                                                        {{{"ssid_profile", "guest"}, {"virtual_server", "vs1"}},
                                                         {{"ssid_profile", "staff"}, {"virtual_server", "vs1"}}}}}}}));
    // `lab` uses `pool2` but the server does not, so `virtual_server` is present and empty.
    EXPECT_EQ(call(method, {{"id", "pool2"}}),
              (json{{"data", {{"pool2", {{{"ssid_profile", "lab"}, {"virtual_server", ""}}}}}}}));
    // Without overrides the server gets an entry of its own, with no `ssid_profile`. A pool that
    // nothing uses answers with an empty list under its id, not with an error.
    answer(kOverridesRead, "");
    EXPECT_EQ(call(method, {{"id", "pool1"}}), (json{{"data", {{"pool1", {{{"virtual_server", "vs1"}}}}}}}));
    EXPECT_EQ(call(method, {{"id", "pool2"}}), (json{{"data", {{"pool2", json::array()}}}}));

    // A virtual-server read that fails is the answer.
    answer(kVserverRead, vserver("") + "Z");
    json const failed = call(method, {{"id", "pool1"}});
    EXPECT_EQ(failed, call(kGet + "get_all"));
    // Makes sure that the two equal answers are failures, not two equal successes.
    EXPECT_TRUE(failed.contains("error")) << failed.dump();
}

// The relationships of a pool and of an upstream server answer an object
// they cannot show as that object's get_one answers it: an unknown id, an id
// that is no text, no edit mode, or one that cannot stand in a command.
TEST_F(radius_vserver_hub, relationships_refuse_as_the_objects_get_one) {
    // The upstream server list has no script, so for that family `pool1` is an unknown id as well.
    answer(kPoolRead, pool("pool1", 0));
    std::string const prefix = "configuration.aaa.radius_server.";
    json const user = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"sid", 7}};
    // The shared `user` has no `edit_mode`, so the first three cases lack it whatever their id.
    // `C|A` contains the character that separates the parts of a command. In the last case the
    // mode is good and the id is the sole fault.
    std::vector<json> const cases = {
        {{"id", "nope"}, {"user", user}},
        {{"id", 7}, {"user", user}},
        {{"id", "pool1"}, {"user", user}},
        {{"id", "pool1"}, {"user", {{"edit_mode", "C|A"}}}},
        {{"id", "nope"}, {"user", {{"edit_mode", "CA"}}}},
    };
    for (std::string const family : {"userver_pool", "upstream_server"})
        for (auto const& args : cases) {
            SCOPED_TRACE(family + " " + args.dump());
            json const answered = call_as_given(prefix + family + ".relationships", args);
            EXPECT_TRUE(answered.contains("error")) << answered.dump();
            // The expected value is whatever `get_one` answers to the same arguments, so no
            // wording is fixed here, and a change to one of the two methods alone fails the test.
            EXPECT_EQ(answered, call_as_given(prefix + family + ".get_one", args));
        }
}

}  // namespace
