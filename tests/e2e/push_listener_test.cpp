// The harness's push listener: notifications from the plug-in's push channel
// land in the push log, and the channel finds a restarted listener again.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "classes/hub-rpc-ws.h"
#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

using testing_support::devsim_process;
using testing_support::temp_root;
using testing_support::webd_process;

hub_rpc_ws_ctx progress(int sid, int percent) {
    hub_rpc_ws_ctx ctx;
    ctx.sid = sid;
    ctx.key = "qiv-file-copy";
    ctx.data = {{"type", "progress"}, {"percent", percent}};
    return ctx;
}

// The push log's lines, once it holds at least `count` of them (or after 5 s).
std::vector<std::string> push_log(temp_root const& root, size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<std::string> lines;
    do {
        lines = testing_support::read_lines(root.path("/var/log/push.log"));
        if (lines.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return lines;
}

class push_listener_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.ready()) << device.output();
        hub_rpc_ws_close();
    }
    void TearDown() override { hub_rpc_ws_close(); }
    temp_root root;
    devsim_process device;
};

TEST_F(push_listener_e2e, pushes_are_logged_with_their_session) {
    webd_process web;
    ASSERT_TRUE(web.ready()) << web.output();
    ASSERT_TRUE(send_message_to_ws(progress(7, 10)));
    ASSERT_TRUE(send_message_to_ws(progress(8, 20)));
    auto lines = push_log(root, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0],
        R"(7 {"info":{"data":{"percent":10,"type":"progress"},"key":"qiv-file-copy"},"name":"hub_rpc_ws_message","type":"HUB_RPC_WS_MESSAGE"})");
    EXPECT_EQ(lines[1].substr(0, 2), "8 ");
}

TEST_F(push_listener_e2e, a_restarted_listener_is_reached_by_the_next_push) {
    {
        webd_process first;
        ASSERT_TRUE(first.ready()) << first.output();
        ASSERT_TRUE(send_message_to_ws(progress(1, 1)));
        ASSERT_EQ(push_log(root, 1).size(), 1u);
    }
    webd_process second;
    ASSERT_TRUE(second.ready()) << second.output();
    // The notification on the old connection is lost and reported so.
    EXPECT_FALSE(send_message_to_ws(progress(1, 2)));
    ASSERT_TRUE(send_message_to_ws(progress(1, 3)));
    auto lines = push_log(root, 2);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("\"percent\":3"), std::string::npos);
}

}  // namespace
