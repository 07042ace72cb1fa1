// The harness's push listener: notifications from the plug-in's push channel
// land in the push log, and the channel finds a restarted listener again.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "classes/hub-rpc-ws.h"
#include "device_root.h"
#include "support/plugin_device.h"
#include "support/temp_root.h"

namespace {

using testing_support::temp_root;
using testing_support::webd_process;

// The percentage serves as a mark by which the tests recognise a push after it has passed through
// the listener.
hub_rpc_ws_ctx progress(int sid, int percent) {
    hub_rpc_ws_ctx ctx;
    ctx.sid = sid;
    ctx.key = "qiv-file-copy";
    ctx.data = {{"type", "progress"}, {"percent", percent}};
    return ctx;
}

// The push log's lines, once it holds at least `count` of them (or after 5 s).
std::vector<std::string> push_log(temp_root const& root, size_t count) {
    // The steady clock keeps the limit right even if the system time is changed during the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> lines;
    // The file is read at least once. On a timeout the lines found so far are returned, and there
    // can also be more than `count`, so callers check the size before they index.
    do {
        lines = testing_support::read_lines(root.path("/var/log/push.log"));
        if (lines.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return lines;
}

// The channel is used through free functions, so its connection would carry over from one test to
// the next. Closing it on both sides of a test makes the first push connect to that test's own
// listener.
class push_listener_e2e : public testing_support::plugin_device {
protected:
    void SetUp() override {
        plugin_device::SetUp();
        hub_rpc_ws_close();
    }
    void TearDown() override { hub_rpc_ws_close(); }
};

TEST_F(push_listener_e2e, pushes_are_logged_with_their_session) {
    webd_process web;
    ASSERT_TRUE(web.ready()) << web.output();
    ASSERT_TRUE(send_message_to_ws(progress(7, 10)));
    ASSERT_TRUE(send_message_to_ws(progress(8, 20)));
    auto lines = push_log(root, 2);
    ASSERT_EQ(lines.size(), 2u);
    // The session id stands before the JSON and is not repeated inside it. The keys come in
    // alphabetical order because the JSON library sorts them, so the whole line can be compared as
    // text.
    EXPECT_EQ(
        lines[0],
        R"(7 {"info":{"data":{"percent":10,"type":"progress"},"key":"qiv-file-copy"},"name":"hub_rpc_ws_message","type":"HUB_RPC_WS_MESSAGE"})");
    EXPECT_EQ(lines[1].substr(0, 2), "8 ");
}

TEST_F(push_listener_e2e, a_restarted_listener_is_reached_by_the_next_push) {
    {
        // The inner block ends the first listener before the second one starts.
        webd_process first;
        ASSERT_TRUE(first.ready()) << first.output();
        ASSERT_TRUE(send_message_to_ws(progress(1, 1)));
        // Waiting for the line proves that the channel was connected to the first listener before
        // it goes away.
        ASSERT_EQ(push_log(root, 1).size(), 1u);
    }
    webd_process second;
    ASSERT_TRUE(second.ready()) << second.output();
    // The notification on the old connection is lost and reported so.
    EXPECT_FALSE(send_message_to_ws(progress(1, 2)));
    // The failed send above makes the channel give up the old connection, and this one opens a new
    // one. The log then holds percent 1 and 3, but not 2.
    ASSERT_TRUE(send_message_to_ws(progress(1, 3)));
    auto lines = push_log(root, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("\"percent\":3"), std::string::npos);
}

// A logged-in browser reads the notifications of its own session.
TEST_F(push_listener_e2e, a_browser_receives_its_own_session_s_pushes_as_events) {
    webd_process web;
    ASSERT_TRUE(web.ready()) << web.output();
    // The file may end in a line break, which would otherwise be sent as part of the password.
    std::string password = testing_support::read_file(device::device_path("/etc/initial-admin-password"));
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();

    httplib::Client client("127.0.0.1", web.port());
    client.set_read_timeout(5, 0);
    auto login = client.Post("/login", json{{"username", "admin"}, {"password", password}}.dump(), "application/json");
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 200) << login->body;
    int sid = json::parse(login->body)["data"]["sid"].get<int>();
    std::string cookie = login->get_header_value("Set-Cookie");
    // A request sends back just the name=value pair: "a=b; Path=/" becomes "a=b".
    cookie = cookie.substr(0, cookie.find(';'));

    // Without the cookie the event stream is refused.
    EXPECT_EQ(httplib::Client("127.0.0.1", web.port()).Get("/events")->status, 401);

    // Set by the reader thread and polled by the test. The plain string beside it needs no lock,
    // because the test reads it after a join.
    std::atomic<bool> connected{false};
    std::string stream;
    std::thread reader([&] {
        httplib::Client events("127.0.0.1", web.port());
        events.set_read_timeout(5, 0);
        // Returning false ends the request. An event can arrive split over several chunks, so the
        // search runs over all the text so far and stops once a blank line follows "data: ".
        events.Get("/events", httplib::Headers{{"Cookie", cookie}}, [&](char const* data, size_t len) {
            stream.append(data, len);
            if (stream.find(": connected") != std::string::npos) connected = true;
            return stream.find("data: ") == std::string::npos ||
                   stream.find("\n\n", stream.find("data: ")) == std::string::npos;
        });
    });
    // A failed check below leaves the test with the reader still running on
    // this frame's variables: it is joined (its read times out) first.
    struct joined {
        std::thread& t;
        // On the normal path the test has already joined the thread, and joining it twice would
        // throw.
        ~joined() {
            if (t.joinable()) t.join();
        }
    } const join_reader{reader};
    // Waits up to 250 x 20 ms = 5 s for the stream to open, since a push sent earlier could miss
    // it.
    for (int i = 0; i < 250 && !connected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(connected);
    // Sent first, so that if it were let through it would be the first event and the percentage
    // below would be 50.
    ASSERT_TRUE(send_message_to_ws(progress(sid + 1, 50)));  // someone else's
    ASSERT_TRUE(send_message_to_ws(progress(sid, 60)));
    reader.join();
    auto start = stream.find("data: ");
    ASSERT_NE(start, std::string::npos) << stream;
    // The 6 is the length of "data: "; the event's JSON runs from there to the blank line.
    std::string event = stream.substr(start + 6, stream.find("\n\n", start) - start - 6);
    json data = json::parse(event);
    EXPECT_FALSE(data.contains("sid"));
    EXPECT_EQ(data["info"]["data"]["percent"], 60);
}

}  // namespace
