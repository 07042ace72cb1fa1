// The push channel: envelope bytes, reconnects after the listener goes away,
// sessions ids of requests and received envelopes.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "classes/hub-rpc-ws.h"
#include "support/push_reader.h"
#include "support/temp_root.h"

namespace {

using testing_support::temp_root;
using push_listener = testing_support::push_reader;

// Builds the same notification each time except for the sid, which lets a test tell from a
// received envelope which send it came from.
hub_rpc_ws_ctx copy_success(int sid) {
    hub_rpc_ws_ctx ctx;
    ctx.sid = sid;
    ctx.key = "qiv-file-copy";
    ctx.data = {{"type", "success"}};
    return ctx;
}

// The exact text expected on the socket: no spaces, and keys in alphabetical order at each level,
// as the JSON library writes them.
char const kEnvelope[] =
    R"({"info":{"data":{"type":"success"},"key":"qiv-file-copy"},"name":"hub_rpc_ws_message","sid":7,"type":"HUB_RPC_WS_MESSAGE"})";

// The channel's functions take no handle, so their connection is shared by the whole process.
// Closing it before and after each test keeps one test from sending into the socket of another;
// TearDown runs while the temporary root still exists.
class push_channel : public ::testing::Test {
protected:
    void SetUp() override { hub_rpc_ws_close(); }
    void TearDown() override { hub_rpc_ws_close(); }
    std::string socket_path() const { return root.path(HUB_RPC_WS_SOCKET_PATH); }
    temp_root root;
};

TEST_F(push_channel, envelope_travels_as_compact_text_and_one_nul) {
    push_listener listener(socket_path());
    ASSERT_TRUE(send_message_to_ws(copy_success(7)));
    auto messages = listener.read_messages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], kEnvelope);
    // Nothing may remain after the message's NUL; a second NUL or a stray byte would show up here.
    EXPECT_EQ(listener.pending(), "");
}

TEST_F(push_channel, no_listener_loses_the_notification_and_the_next_one_connects) {
    EXPECT_FALSE(send_message_to_ws(copy_success(1)));
    EXPECT_FALSE(send_message_to_ws(copy_success(2)));
    push_listener listener(socket_path());
    // The first message read is number 3, so the two failed sends were dropped and not queued for
    // later.
    ASSERT_TRUE(send_message_to_ws(copy_success(3)));
    auto messages = listener.read_messages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"sid\":3"), std::string::npos);
}

TEST_F(push_channel, restarted_listener_is_reached_again_without_killing_the_process) {
    {
        // The inner block ends the first listener while the channel still holds its connection to
        // it.
        push_listener first(socket_path());
        ASSERT_TRUE(send_message_to_ws(copy_success(1)));
        ASSERT_EQ(first.read_messages(1).size(), 1u);
    }
    push_listener second(socket_path());
    // The send on the dead connection is reported lost (and raises no SIGPIPE).
    EXPECT_FALSE(send_message_to_ws(copy_success(2)));
    // The failed send gave up the dead connection, so this one opens a new one. Reading sid 3
    // first shows that message 2 was not sent again.
    ASSERT_TRUE(send_message_to_ws(copy_success(3)));
    auto messages = second.read_messages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"sid\":3"), std::string::npos);
}

TEST_F(push_channel, concurrent_notifications_never_interleave) {
    push_listener listener(socket_path());
    constexpr int kThreads = 8;
    constexpr int kEach = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            hub_rpc_ws_ctx ctx;
            ctx.sid = t;
            ctx.key = "qiv-monitor";
            // Each thread fills its message with 3000 copies of its own letter, so mixed writes
            // would break either the JSON or the filler compared below.
            ctx.data = {{"filler", std::string(3000, static_cast<char>('a' + t))}};
            for (int i = 0; i < kEach; ++i) send_message_to_ws(ctx);
        });
    }
    // Reads before joining: 320 messages of more than 3000 bytes come to over 960,000, and senders
    // waiting for room on the socket would never finish if nobody read.
    auto messages = listener.read_messages(kThreads * kEach);
    // The joins must come before the ASSERT below, which returns on failure; destroying a thread
    // that is still joinable ends the process.
    for (auto& th : threads) th.join();
    ASSERT_EQ(messages.size(), static_cast<size_t>(kThreads * kEach));
    for (auto const& m : messages) {
        json parsed = json::parse(m, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << m.substr(0, 80);
        int sid = parsed["sid"].get<int>();
        EXPECT_EQ(parsed["info"]["data"]["filler"], std::string(3000, static_cast<char>('a' + sid)));
    }
}

TEST(push_sid, from_request) {
    // A missing level gives -127. Other JSON numbers are cut to an integer, 12.9 to 12, and true
    // counts as 1.
    struct row {
        json req;
        int sid;
    } const rows[] = {
        {json::object(), -127},
        {{{"args", {{"user", {{"name", "admin"}}}}}}, -127},
        {{{"args", {{"user", {{"sid", 12}}}}}}, 12},
        {{{"args", {{"user", {{"sid", 12.9}}}}}}, 12},
        {{{"args", {{"user", {{"sid", true}}}}}}, 1},
        {{{"args", {{"user", {{"sid", -3}}}}}}, -3},
        {{{"args", "text"}}, -127},
    };
    for (auto const& r : rows) EXPECT_EQ(extract_sid_from_req(r.req), r.sid) << r.req.dump();
    // A sid given as a string is not treated as missing: the JSON library's type_error reaches the
    // caller.
    EXPECT_THROW(extract_sid_from_req(json{{"args", {{"user", {{"sid", "12"}}}}}}), json::type_error);
}

TEST(push_sid, from_message) {
    temp_root root;
    // A numeric sid is taken out of the message. Any JSON object is written back compactly, even
    // without a sid, while other text stays as it was. A string sid gives -127 and remains in
    // place, where a request would throw.
    struct row {
        std::string message;
        int sid;
        std::string left;
    } const rows[] = {
        {kEnvelope, 7,
         R"({"info":{"data":{"type":"success"},"key":"qiv-file-copy"},"name":"hub_rpc_ws_message","type":"HUB_RPC_WS_MESSAGE"})"},
        {R"({ "a" : 1 })", -127, R"({"a":1})"},
        {"not json", -127, "not json"},
        {"[1,2]", -127, "[1,2]"},
        {R"({"sid":"7"})", -127, R"({"sid":"7"})"},
    };
    for (auto const& r : rows) {
        // The call rewrites its argument, so it works on a copy and the row stays intact for the
        // failure text.
        std::string message = r.message;
        EXPECT_EQ(extract_sid_from_message(message), r.sid) << r.message;
        EXPECT_EQ(message, r.left);
    }
}

}  // namespace
