// The bytes the transport puts on the hub socket: headers, query texts,
// operation records and accounting records, checked offset by offset.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "core/core.h"
#include "core/sock-wrapper.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"

using testing_support::hub_reply;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

// Each test gets a fresh pair of members. temp_root is declared first, so it is constructed before
// the scripted hub and destroyed after it; keep that order when adding members.
class TransportRecords : public ::testing::Test {
protected:
    // The caller of a query holds the main socket's mutex.
    bool locked(std::function<bool()> const& query) {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        // The result is computed before the guard releases the mutex, so the whole exchange runs
        // under the lock. std::mutex is not recursive, so a query passed in here must not take the
        // same mutex itself.
        return query();
    }
    // Returns the newest request from a copy of the hub's list. gtest's fatal assertions need a
    // void function, so an empty list is reported with EXPECT and a default request is returned,
    // which keeps back() from being called on an empty container.
    testing_support::hub_request last() {
        auto all = hub_.requests();
        EXPECT_FALSE(all.empty());
        return all.empty() ? testing_support::hub_request{} : all.back();
    }

    temp_root root_;
    scripted_hub hub_;
};

bool accept_all(message_s*) { return true; }

TEST_F(TransportRecords, QueryTextHeaderAndPayload) {
    ASSERT_TRUE(locked([] { return hubrpc2_query_cfg("abc", accept_all); }));
    auto r = last();
    EXPECT_EQ(r.header.code, 0x1400);
    EXPECT_EQ(r.header.target, 3);
    EXPECT_EQ(r.header.unit, 1);
    EXPECT_EQ(r.header.status, 0);
    // Three characters plus the terminating NUL: the terminator is sent and counted.
    EXPECT_EQ(r.header.length, 4u);
    // The explicit size of 4 keeps the NUL in the expected string; building it from the bare
    // literal would stop after "abc".
    EXPECT_EQ(r.payload, std::string("abc\0", 4));

    // The same kind of text query, but addressed to target 18 instead of 3.
    ASSERT_TRUE(locked([] { return hubrpc2_query_oi("x", accept_all); }));
    EXPECT_EQ(last().header.target, 18);
}

TEST_F(TransportRecords, OperationRecords) {
    // The four operations share one signature and one record layout and differ in the header code,
    // so one loop can check them.
    struct row {
        uint16_t code;
        std::function<bool(char const*, int, query_callback const&)> query;
    } const rows[] = {
        {0x1241, hubrpc2_query_cfg_commit},
        {0x1242, hubrpc2_query_cfg_rollback},
        {0x1243, hubrpc2_query_cfg_restore},
        {0x1247, hubrpc2_query_cfg_confirm},
    };
    // Longer than the user field on purpose, to show the cut: of 400 characters 327 are kept.
    std::string const long_user(400, 'u');
    for (auto const& r : rows) {
        ASSERT_TRUE(locked([&] { return r.query(long_user.c_str(), 77, accept_all); }));
        auto req = last();
        EXPECT_EQ(req.header.code, r.code);
        EXPECT_EQ(req.header.target, 3);
        // 4 bytes for the number plus a 328-byte user field make 332.
        ASSERT_EQ(req.payload.size(), 332u);
        // 77 fits in the first byte, so this line checks that byte alone.
        EXPECT_EQ(static_cast<unsigned char>(req.payload[0]), 77);
        EXPECT_EQ(req.payload.substr(4, 327), std::string(327, 'u'));
        // The user field covers offsets 4 to 331, so its last byte stays NUL however long the name
        // is.
        EXPECT_EQ(req.payload[331], '\0');
    }
    // A null user is accepted and leaves the whole 328-byte field zero.
    ASSERT_TRUE(locked([] { return hubrpc2_query_cfg_commit(nullptr, 1, accept_all); }));
    EXPECT_EQ(last().payload.substr(4), std::string(328, '\0'));

    // These queries carry no payload. The order of this list matters, because the codes below are
    // matched by position from the end of the request list.
    for (auto query :
         {hubrpc2_query_cfg_is_changed, hubrpc2_query_validate_configuration, hubrpc2_query_cfg_get_timers}) {
        ASSERT_TRUE(locked([&] { return query(accept_all); }));
        EXPECT_EQ(last().header.length, 0u);
    }
    auto all = hub_.requests();
    EXPECT_EQ(all[all.size() - 3].header.code, 0x1256);
    EXPECT_EQ(all[all.size() - 2].header.code, 0x1259);
    EXPECT_EQ(all[all.size() - 1].header.code, 0x1263);
}

TEST_F(TransportRecords, AccountingRecordLayout) {
    // The reply payload is a four-byte result code. Zero makes write_tacacs_log return true, which
    // the loop below asserts for every row.
    hub_.set_responder([](testing_support::hub_request const&) {
        return hub_reply{0, std::string(4, '\0'), -1, false};
    });
    // The rows are empty texts, texts that reach or exceed their field sizes, and ordinary short
    // texts. The 32-character user loses one character to the terminator, and the 10000-character
    // action is cut to 8319.
    struct row {
        std::string user, address, action;
    } const rows[] = {
        {"", "", ""},
        {std::string(32, 'n'), std::string(64, 'a'), std::string(10000, 'x')},
        {"admin", "192.0.2.1", "created object s1"},
    };
    for (auto const& r : rows) {
        ASSERT_TRUE(locked([&] { return write_tacacs_log(r.user, r.address, r.action); }));
        auto req = last();
        EXPECT_EQ(req.header.code, 0x4405);
        EXPECT_EQ(req.header.target, 49);
        ASSERT_EQ(req.payload.size(), 8452u);
        auto field = [&](size_t offset, size_t size) { return req.payload.substr(offset, size); };
        // Builds the expected field: at most size - 1 characters, then NULs up to size. For the
        // user field, 32 letters become 31 and one NUL, while "admin" is followed by 27 NULs, so
        // the padding is checked too.
        auto expect_text = [&](size_t offset, size_t size, std::string const& text) {
            std::string want = text.substr(0, size - 1);
            want.resize(size, '\0');
            EXPECT_EQ(field(offset, size), want) << "field at " << offset;
        };
        expect_text(0, 32, r.user);
        expect_text(33, 64, r.address);
        expect_text(98, 32, "web");
        expect_text(131, 8320, r.action);
        // One flag byte follows each text field: 0 + 32 = 32, 33 + 64 = 97, 98 + 32 = 130 and 131
        // + 8320 = 8451, which is also the record's last byte. The flags are 1 even when the text
        // is empty.
        for (size_t flag : {32u, 97u, 130u, 8451u}) EXPECT_EQ(req.payload[flag], 1) << "flag at " << flag;
    }
    EXPECT_EQ(last().payload[8450], '\0');
}

TEST_F(TransportRecords, AccountingResultCodes) {
    // The low byte comes first, so these four bytes read as 5, the rcode expected in the log line.
    std::string five("\x05\0\0\0", 4);
    hub_.push(hub_reply{0, five, -1, false});
    EXPECT_FALSE(locked([] { return write_tacacs_log("u", "a", "x"); }));
    bool debug_only = false, error_line = false;
    for (auto const& line : testing_support::local_log_lines()) {
        // rfind with position 0 matches only at the start of the line, so the leading digit is
        // part of the check. The same refusal must appear with "1" and must not appear with "4".
        debug_only |= line.rfind("1 error sending message to rexd, rcode=5 [", 0) == 0;
        error_line |= line.rfind("4 error sending message to rexd", 0) == 0;
    }
    EXPECT_TRUE(debug_only);
    EXPECT_FALSE(error_line);

    hub_.push(hub_reply{0, std::string(2, '\0'), -1, false});
    EXPECT_FALSE(locked([] { return write_tacacs_log("u", "a", "x"); })) << "a short reply is a refused record";
}

TEST_F(TransportRecords, ReplyTextStopsAtItsLength) {
    // A refusal text without NUL, followed in the frame by nothing: the text is the payload exactly.
    hub_.push(hub_reply{1, "bad value", -1, false});
    json resp;
    EXPECT_FALSE(locked([&] { return apply_command("x", resp); }));
    // Comparing the dumped text fixes the whole object, so an extra key or a stray byte after the
    // message would fail.
    EXPECT_EQ(resp.dump(), R"({"error":{"message":"bad value","status":500}})");

    // Eight bytes with a NUL in the middle: the message ends at the NUL even though the payload
    // goes on.
    hub_.push(hub_reply{1, std::string("cut\0rest", 8), -1, false});
    json cut;
    EXPECT_FALSE(locked([&] { return apply_command("x", cut); }));
    EXPECT_EQ(cut["error"]["message"], "cut");
}

TEST_F(TransportRecords, EmptyCallbackThrows) {
    // The empty callback throws when it is invoked. The lock guard in locked() is unwound by the
    // exception, so the mutex is free again afterwards.
    EXPECT_THROW(locked([] { return hubrpc2_query_cfg("x", query_callback()); }), std::bad_function_call);
}

}  // namespace
