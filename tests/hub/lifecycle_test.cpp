// The configuration lifecycle methods against a scripted hub: what each sends,
// how replies, refusals and their error lists are turned into answers.
#include "configuration/lifecycle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

// Appends four bytes, low byte first, whatever the host's byte order: 0x1241 becomes 41 12 00 00.
void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One pair of an error list. The size of each string becomes its length prefix, so a stored NUL
// counts: z("a") is written with length 2.
struct entry {
    std::string first;   // bytes as stored, NUL included when wanted
    std::string second;  // likewise
};

// An error list: 8 unread bytes, the count, 4 unread bytes, then the entries.
std::string error_list(uint32_t count, std::vector<entry> const& entries) {
    // The unread bytes are filled with a non-zero value, so a reader that took the count from the
    // wrong place would not get a plausible one. The head is 8 + 4 + 4 = 16 bytes.
    std::string out(8, '\x5A');
    // The count is written as given and not taken from entries, which lets a test announce more or
    // fewer pairs than follow.
    put_u32(out, count);
    out.append(4, '\x5A');
    for (auto const& e : entries) {
        put_u32(out, static_cast<uint32_t>(e.first.size()));
        out += e.first;
        put_u32(out, static_cast<uint32_t>(e.second.size()));
        out += e.second;
    }
    return out;
}

// The NUL is added as a counted string, since appending the literal "\0" would stop at the
// terminator and add nothing.
std::string z(std::string const& text) { return text + std::string(1, '\0'); }

json config_error_list(std::string const& payload) {
    return config_error_list_to_json(reinterpret_cast<unsigned char const*>(payload.data()), payload.size());
}

TEST(lifecycle_error_list, reads_pairs_within_the_payload) {
    // Texts are NUL-terminated inside their lengths; bytes after the NUL are not text.
    std::string p = error_list(3, {{z("bridge 1"), z("no such bridge")}, {"", z("second only")}, {z("first"), ""}});
    // An empty half has length 0 and no bytes, yet it keeps its place in the pair as an empty
    // string.
    EXPECT_EQ(config_error_list(p), json::array({json::array({"bridge 1", "no such bridge"}),
                                                 json::array({"", "second only"}), json::array({"first", ""})}));

    std::string padded = error_list(1, {{std::string("ab\0junk", 7), std::string("cd\0\0", 4)}});
    // The text stops at the NUL but the reader still has to step over all 7 bytes; otherwise it
    // would take the next length from "junk".
    EXPECT_EQ(config_error_list(padded), json::array({json::array({"ab", "cd"})}));
}

TEST(lifecycle_error_list, bounds) {
    std::vector<entry> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back({z("path " + std::to_string(i)), z("error " + std::to_string(i))});
    json ten = config_error_list(error_list(12, twelve));
    // Reading stops after ten pairs even though twelve are announced and present, so the last one
    // kept is number 9.
    ASSERT_EQ(ten.size(), 10u);
    EXPECT_EQ(ten[9], (json{"path 9", "error 9"}));

    struct row {
        char const* what;
        std::string payload;
        size_t entries;
    };
    std::string truncated = error_list(2, {{z("a"), z("b")}, {z("c"), z("dddd")}});
    // The last text announces 5 bytes and 3 are left. The pair is dropped whole, including its
    // readable "c", while the pair before it stays.
    truncated.resize(truncated.size() - 2);
    std::string huge_first = error_list(1, {});
    // The text would start at offset 20, and 20 + 0xFFFFFFFF wraps to 19 in 32 bits. A bounds
    // check that adds first would let it pass, so the length has to be held against the bytes that
    // remain.
    put_u32(huge_first, 0xFFFFFFFFu);
    huge_first += "xyz";
    std::string huge_second = error_list(1, {});
    put_u32(huge_second, 2);
    huge_second += z("a");
    // The same trap in the second half: the text would start at offset 26, and 26 + 0xFFFFFFF0
    // wraps to 10.
    put_u32(huge_second, 0xFFFFFFF0u);
    const row rows[] = {
        {"empty payload", "", 0},
        {"shorter than the head", std::string(15, '\0'), 0},
        {"head only, count 0", error_list(0, {}), 0},
        {"count larger than the entries present", error_list(5, {{z("a"), z("b")}}), 1},
        {"second entry cut short", truncated, 1},
        {"first length past the end", huge_first, 0},
        {"second length past the end", huge_second, 0},
        {"count 0 with entries", error_list(0, {{z("a"), z("b")}}), 0},
    };
    // Damage is not reported as an error; the result is simply the pairs read up to that point.
    for (auto const& r : rows) EXPECT_EQ(config_error_list(r.payload).size(), r.entries) << r.what;
    // A null pointer gives an empty list whatever length comes with it. The empty string among the
    // rows does not cover this, because its data pointer is not null.
    EXPECT_EQ(config_error_list_to_json(nullptr, 100), json::array());
}

class lifecycle_hub : public ::testing::Test {
protected:
    json call(std::string const& method, json args = json::object()) {
        // The default user is added when the key is absent and is never merged into a given one,
        // so a case that leaves out sid really sends a request without it.
        if (!args.contains("user")) args["user"] = {{"name", "admin"}, {"sid", 42}, {"edit_mode", "CA"}};
        json req = {{"method", method}, {"args", args}};
        json resp = json::object();
        // The dispatcher's result is kept aside for the test to check after the call; the next
        // call overwrites it.
        ok_ = hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    // Frames sent to the configuration manager (the audit log's accounting
    // records go to another target).
    std::vector<hub_request> cfg_requests() const {
        std::vector<hub_request> out;
        for (auto const& r : hub_.requests())
            if (r.header.target == 3) out.push_back(r);
        return out;
    }
    // Builds a 16-byte reply with the timer word first and zeros behind it. A negative value goes
    // out in two's complement, so -1 becomes four FF bytes.
    static std::string timers(int32_t v) {
        std::string p;
        put_u32(p, static_cast<uint32_t>(v));
        p.append(12, '\0');
        return p;
    }

    temp_root root_;
    scripted_hub hub_;
    bool ok_ = false;
};

TEST_F(lifecycle_hub, session_operations_send_sid_and_name) {
    struct row {
        char const* method;
        uint16_t code;
    };
    const row rows[] = {{"configuration.commit", 0x1241},
                        {"configuration.confirm", 0x1247},
                        {"configuration.rollback", 0x1242},
                        {"configuration.restore", 0x1243}};
    // Counts along with the loop, so each method has to send exactly one frame to the
    // configuration manager.
    size_t sent = 0;
    for (auto const& r : rows) {
        hub_.push_ok();
        json resp = call(r.method, {{"user", {{"name", "operator"}, {"sid", 7}, {"edit_mode", "CA"}}}});
        EXPECT_TRUE(ok_) << r.method;
        EXPECT_EQ(resp, (json{{"data", {{"status", 200}, {"message", "ok"}}}})) << r.method;
        auto frames = cfg_requests();
        ASSERT_EQ(frames.size(), ++sent) << r.method;
        auto const& f = frames.back();
        EXPECT_EQ(f.header.code, r.code);
        // The payload has a fixed size of 332 bytes: the sid in the first 4, low byte first, then
        // the name in the zero-filled rest.
        ASSERT_EQ(f.payload.size(), 332u);
        EXPECT_EQ(f.payload.substr(0, 4), std::string("\x07\0\0\0", 4));
        EXPECT_EQ(f.payload.substr(4, 9), std::string("operator\0", 9));
        // "operator" takes bytes 4 to 11, so from 12 on there must be zeros and no leftover
        // memory.
        EXPECT_EQ(f.payload.find_first_not_of('\0', 12), std::string::npos);
    }
}

TEST_F(lifecycle_hub, refused_commit_reads_ten_of_twelve_entries) {
    std::vector<entry> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back({z("ssid-profile p" + std::to_string(i)), z("invalid")});
    hub_.push(hub_reply{3, error_list(12, twelve), -1, false});
    json resp = call("configuration.commit");
    EXPECT_FALSE(ok_);
    ASSERT_TRUE(resp.contains("error"));
    EXPECT_FALSE(resp.contains("data"));
    EXPECT_EQ(resp["error"]["status"], 500);
    // The hub's status byte is handed on as rcode, while the answer's own status stays 500.
    EXPECT_EQ(resp["error"]["rcode"], 3);
    ASSERT_EQ(resp["error"]["message"].size(), 10u);
    for (auto const& pair : resp["error"]["message"]) EXPECT_EQ(pair.size(), 2u);
    EXPECT_EQ(resp["error"]["message"][0], (json{"ssid-profile p0", "invalid"}));

    hub_.push(hub_reply{5, "", -1, false});
    resp = call("configuration.rollback");
    // A refusal without a list still has an array as its message, so callers can loop over it
    // without a special case.
    EXPECT_EQ(resp["error"], (json{{"status", 500}, {"rcode", 5}, {"message", json::array()}}));
}

TEST_F(lifecycle_hub, bad_user_arguments_send_nothing) {
    // Each row spoils one argument: wrong type, missing, fractional or too large. The sid travels
    // in 4 bytes, which 1e12 does not fit, so it has to be refused and not cut down.
    const json cases[] = {
        {{"user", {{"name", "admin"}, {"sid", "42"}, {"edit_mode", "CA"}}}},
        {{"user", {{"name", 5}, {"sid", 42}, {"edit_mode", "CA"}}}},
        {{"user", {{"name", "admin"}, {"edit_mode", "CA"}}}},
        {{"user", {{"name", "admin"}, {"sid", 1.5}, {"edit_mode", "CA"}}}},
        {{"user", {{"name", "admin"}, {"sid", 1e12}, {"edit_mode", "CA"}}}},
        {{"user", {{"name", "admin"}, {"sid", 42}}}},
        {{"user", {{"name", "admin"}, {"sid", 42}, {"edit_mode", 1}}}},
    };
    for (auto const& args : cases) {
        json resp = call("configuration.commit", args);
        EXPECT_FALSE(ok_) << args.dump();
        EXPECT_EQ(resp["error"]["status"], 400) << args.dump();
    }
    EXPECT_TRUE(cfg_requests().empty());
}

// The session operations change what is in force or in the candidate: a
// caller working on the running configuration is refused as every change is.
TEST_F(lifecycle_hub, session_operations_need_edit_mode) {
    for (char const* method :
         {"configuration.commit", "configuration.confirm", "configuration.rollback", "configuration.restore"}) {
        json resp = call(method, {{"user", {{"name", "operator"}, {"sid", 7}, {"edit_mode", "RU"}}}});
        EXPECT_FALSE(ok_) << method;
        EXPECT_EQ(resp, (json{{"error", {{"status", 400}, {"message", "Edit Mode not enabled"}}}})) << method;
    }
    // This looks at all targets and not just the configuration manager, so the refusal does not
    // send an accounting record either.
    EXPECT_TRUE(hub_.requests().empty());
    // Validation and the reads of the cycle's state stay open.
    hub_.push_ok();
    call("configuration.validate", {{"user", {{"name", "operator"}, {"sid", 7}, {"edit_mode", "RU"}}}});
    EXPECT_TRUE(ok_);
}

TEST_F(lifecycle_hub, no_usable_reply_is_executing_failed) {
    // Status 8 is not handled like the refusals with 2, 3 or 5: the message is a plain string and
    // not a list of pairs.
    hub_.push(hub_reply{8, "", -1, false});  // target offline
    json resp = call("configuration.commit");
    EXPECT_FALSE(ok_);
    EXPECT_EQ(resp["error"]["status"], 500);
    EXPECT_EQ(resp["error"]["message"], "executing failed");
}

TEST_F(lifecycle_hub, validate_keeps_no_data_and_refuses_like_commit) {
    hub_.push_ok();
    json resp = call("configuration.validate");
    EXPECT_TRUE(ok_);
    EXPECT_FALSE(resp.contains("data"));
    EXPECT_FALSE(resp.contains("error"));
    ASSERT_EQ(cfg_requests().size(), 1u);
    EXPECT_EQ(cfg_requests()[0].header.code, 0x1259);
    // Validation sends an empty payload, without the sid and name block of the session operations.
    EXPECT_EQ(cfg_requests()[0].header.length, 0u);

    hub_.push(hub_reply{2, error_list(1, {{z("radius-profile r1"), z("no server")}}), -1, false});
    resp = call("configuration.validate");
    EXPECT_FALSE(ok_);
    EXPECT_EQ(resp["error"], (json{{"status", 500},
                                   {"rcode", 2},
                                   {"message", json::array({json::array({"radius-profile r1", "no server"})})}}));
}

TEST_F(lifecycle_hub, is_changed_follows_the_status_byte) {
    // Status 0 means there are changes and 1 means there are none. Both are good answers, so a
    // non-zero status must not be turned into an error here.
    hub_.push_ok();
    EXPECT_EQ(call("configuration.is_changed")["data"], (json{{"is_changed", true}}));
    hub_.push(hub_reply{1, "", -1, false});
    EXPECT_EQ(call("configuration.is_changed")["data"], (json{{"is_changed", false}}));
    EXPECT_TRUE(ok_);
    EXPECT_EQ(cfg_requests().back().header.code, 0x1256);
}

TEST_F(lifecycle_hub, timer_word) {
    struct row {
        int32_t timer;
        json commit_timer;
        bool need_confirm;
    };
    // Zero is where the two methods part: the timer no longer runs, but a confirmation is still
    // due. With -1 neither holds, and the reported timer is 0 instead of the negative word.
    const row rows[] = {
        {-1, {{"is_active", false}, {"timer", 0}}, false},
        {0, {{"is_active", false}, {"timer", 0}}, true},
        {120, {{"is_active", true}, {"timer", 120}}, true},
    };
    for (auto const& r : rows) {
        // The status byte is not looked at.
        hub_.push(hub_reply{1, timers(r.timer), -1, false});
        EXPECT_EQ(call("configuration.commit_timer")["data"], r.commit_timer) << r.timer;
        EXPECT_TRUE(ok_);
        hub_.push_ok(timers(r.timer));
        // Reads the same word as commit_timer does, so each row is sent twice, the first time with
        // status 1 and then with 0.
        EXPECT_EQ(call("configuration.is_need_confirm")["data"], (json{{"is_need_to_confirm", r.need_confirm}}))
            << r.timer;
    }
    EXPECT_EQ(cfg_requests().back().header.code, 0x1263);

    // A reply too short for the timer word is no answer.
    for (char const* method : {"configuration.commit_timer", "configuration.is_need_confirm"}) {
        hub_.push_ok("\x01\x00");
        json resp = call(method);
        EXPECT_FALSE(ok_) << method;
        EXPECT_EQ(resp["error"]["message"], "executing failed") << method;
    }
}

TEST_F(lifecycle_hub, applying_lock_file_answers_without_asking) {
    // The file is empty because its presence alone decides. The temporary stream is closed at the
    // end of the statement, so the file is in place before the call.
    std::ofstream(root_.path("/var/run/config_applying.lock")) << "";
    json resp = call("configuration.is_need_confirm");
    EXPECT_TRUE(ok_);
    EXPECT_EQ(resp["data"], (json{{"is_need_to_confirm", false}}));
    // No reply was scripted, so the answer can come from the lock file alone.
    EXPECT_TRUE(cfg_requests().empty());
}

TEST_F(lifecycle_hub, ipv4_interfaces_from_the_candidate) {
    hub_.push_ok(z("bridge  bridge2 lo1 "));
    json resp = call("configuration.ipv4", {{"user", {{"name", "admin"}, {"sid", 1}, {"edit_mode", "RU"}}}});
    EXPECT_TRUE(ok_);
    EXPECT_EQ(resp["data"], (json{"bridge", "bridge2", "lo1"}));
    ASSERT_EQ(cfg_requests().size(), 1u);
    // The command names the candidate, CA, although the user's edit mode is RU; this read does not
    // follow the caller's mode.
    EXPECT_EQ(cfg_requests()[0].text(), "CA|ip-interfaces|ifaces|#|OBJ_GET_ELEM_NAMES|ipv4");

    hub_.push(hub_reply{4, "", -1, false});  // status not looked at, empty text
    EXPECT_EQ(call("configuration.ipv4")["data"], json::array());
    EXPECT_TRUE(ok_);
}

TEST_F(lifecycle_hub, object_groups_both_lists) {
    // Replies are used up in the order they are pushed, so the first belongs to networks and the
    // second to urls. Changing the order of the two reads would swap the lists.
    hub_.push_ok(z("office  lab "));
    hub_.push_ok(z("blocked"));
    json resp = call("configuration.object_group");
    EXPECT_TRUE(ok_);
    EXPECT_EQ(resp["data"], (json{{"network", {"office", "lab"}}, {"urls", {"blocked"}}}));
    auto frames = cfg_requests();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].text(), "CA|object-group|networks|#|OBJ_GET_ELEM_NAMES");
    EXPECT_EQ(frames[1].text(), "CA|object-group|urls|#|OBJ_GET_ELEM_NAMES");

    // A list without an answer leaves its key out.
    hub_.push(hub_reply{8, "", -1, false});
    // An empty text with a good status is an answer, so urls stays as an empty array, whereas
    // status 8 for networks removes that key.
    hub_.push_ok("");
    resp = call("configuration.object_group");
    EXPECT_TRUE(ok_);
    EXPECT_EQ(resp["data"], (json{{"urls", json::array()}}));
}

TEST(lifecycle_unreachable, object_group_still_succeeds_with_empty_data) {
    temp_root root;  // no hub listens here
    json req = {{"method", "configuration.object_group"},
                {"args", {{"user", {{"name", "admin"}, {"sid", 1}, {"edit_mode", "CA"}}}}}};
    json resp = json::object();
    // Neither list gets an answer, so both keys are left out. The call still succeeds, and data
    // must be an empty object rather than null or missing.
    EXPECT_TRUE(hubrpc2_rpc_query(&req, &resp));
    EXPECT_EQ(resp, (json{{"data", json::object()}}));
}

}  // namespace
