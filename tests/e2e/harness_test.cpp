// The web-server harness end to end: HTTP in, the plug-in, the simulated device.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

using testing_support::child_process;
using testing_support::devsim_process;
using testing_support::temp_root;
using testing_support::webd_process;
using steady = std::chrono::steady_clock;
using namespace std::chrono_literals;

nlohmann::json const kNameRequest = {{"method", "core.generate_name_with_prefix"}, {"args", {{"prefix", "ap-"}}}};

class harness : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.ready());
        ASSERT_TRUE(web.ready());
        auto r = web.login_admin();
        ASSERT_EQ(r.status, 200) << r.body;
    }

    temp_root root;
    devsim_process device;
    webd_process web;
};

TEST_F(harness, generate_name_with_prefix) {
    auto r = web.post({{"method", "core.generate_name_with_prefix"}, {"args", {{"prefix", "ssid-"}}}});
    ASSERT_EQ(r.status, 200) << web.output();
    nlohmann::json reply = r.json();
    ASSERT_TRUE(reply.contains("data")) << r.body;
    std::string name = reply["data"].value("available_name", "");
    ASSERT_EQ(name.size(), 13u) << name;
    EXPECT_EQ(name.substr(0, 5), "ssid-");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 5), std::string::npos) << name;
}

TEST_F(harness, body_that_is_not_json_is_refused) {
    for (char const* body : {"{\"method\": ", "not json", ""}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(web.post_raw(body).status, 400);
    }
}

// A browser's connection stays open across its requests.
TEST_F(harness, requests_share_one_keep_alive_connection) {
    auto client = web.keep_alive();
    for (int i = 0; i < 20; ++i) {
        auto r = client->post({{"method", "core.generate_name_with_prefix"}, {"args", {{"prefix", "ap-"}}}});
        ASSERT_EQ(r.status, 200) << "request " << i << ": " << r.body;
        EXPECT_TRUE(r.json().contains("data")) << "request " << i << ": " << r.body;
    }
    EXPECT_EQ(client->connections(), 1);
}

// A body longer than the limit (1 MiB) is refused before it is read whole:
// the answer comes while most of the body announced was never sent.
TEST_F(harness, body_over_the_limit_is_refused_before_it_is_read) {
    std::string const limit_body = [] {
        std::string head = R"({"method": "core.generate_name_with_prefix", "args": {"prefix": "ap-"}, "pad": ")";
        return head + std::string((1 << 20) - head.size() - 2, 'x') + "\"}";
    }();
    std::string chunks;
    for (int i = 0; i < 20; ++i) chunks += "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
    struct {
        char const* name;
        std::string headers;
        std::string sent;
        int status;
    } const cases[] = {
        {"8 MiB announced, 1 KiB sent", "Content-Length: 8388608\r\n", std::string(1024, ' '), 413},
        {"announced beyond any size", "Content-Length: 99999999999999999999\r\n", "", 413},
        {"chunks past the limit, no last chunk", "Transfer-Encoding: chunked\r\n", chunks, 413},
        {"exactly the limit", "Content-Length: " + std::to_string(limit_body.size()) + "\r\n", limit_body, 200},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto client = web.keep_alive();
        auto const start = steady::now();
        auto r = client->send("POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nCookie: " +
                              web.cookie() + "\r\n" + c.headers + "\r\n" + c.sent);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_LT(steady::now() - start, 2s);
        if (c.status == 413) {
            EXPECT_EQ(r.json()["error"]["status"], 413) << r.body;
        }
    }
    // The harness serves on.
    EXPECT_TRUE(web.post(kNameRequest).json().contains("data"));
}

// Every open keep-alive connection is served, however many a client keeps
// open, each on its own connection.
TEST_F(harness, every_one_of_64_keep_alive_connections_is_answered) {
    std::vector<std::unique_ptr<testing_support::keep_alive_client>> clients;
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < 64; ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", connection " + std::to_string(i));
            if (round == 0) clients.push_back(web.keep_alive());
            auto const start = steady::now();
            auto r = clients[i]->post(kNameRequest);
            EXPECT_LT(steady::now() - start, 1s);
            ASSERT_EQ(r.status, 200) << r.body;
            EXPECT_TRUE(r.json().contains("data")) << r.body;
            EXPECT_EQ(clients[i]->connections(), 1);
        }
    }
}

// A harness that died holding the edit mode does not keep it: the next one
// on the same root closes the dead one's device sessions, and its own
// sessions are on terminals of their own.
TEST_F(harness, a_restarted_harness_frees_what_the_dead_one_held) {
    nlohmann::json const enable = {{"method", "configuration.edit_mode.enable"}, {"args", nlohmann::json::object()}};
    ASSERT_TRUE(web.post(enable).json().contains("data"));
    nlohmann::json const before = device.control({{"cmd", "sessions"}});
    ASSERT_EQ(before["sessions"].size(), 1u) << before.dump();
    std::string const dead_terminal = before["sessions"][0]["terminal"];
    web.stop();  // SIGTERM: the harness ends without closing anything

    webd_process next;
    ASSERT_TRUE(next.ready());
    ASSERT_EQ(next.login_admin().status, 200);
    auto r = next.post(enable);
    EXPECT_TRUE(r.json().contains("data")) << r.body;
    nlohmann::json const after = device.control({{"cmd", "sessions"}});
    ASSERT_EQ(after["sessions"].size(), 1u) << after.dump();
    EXPECT_NE(after["sessions"][0]["terminal"], dead_terminal) << after.dump();
    EXPECT_EQ(after["edit_holder"], after["sessions"][0]["sid"]) << after.dump();
}

// A login whose answer the device lost (it opened the session all the same)
// leaves no session behind: the harness closes it once the device answers.
TEST_F(harness, a_login_whose_answer_was_lost_leaves_no_session) {
    ASSERT_FALSE(device.control({{"cmd", "manager_fault"}, {"manager", "session"}, {"op", "init"}, {"served", true}})
                     .contains("error"));
    std::string const cookie = web.cookie();
    EXPECT_EQ(web.login_admin().status, 403);
    EXPECT_EQ(device.control({{"cmd", "sessions"}})["sessions"].size(), 2u);
    std::this_thread::sleep_for(2500ms);
    nlohmann::json const after = device.control({{"cmd", "sessions"}});
    ASSERT_EQ(after["sessions"].size(), 1u) << after.dump();
    // The session that logged in is untouched.
    web.set_cookie(cookie);
    EXPECT_TRUE(web.post(kNameRequest).json().contains("data"));
}

// A port in use is an error, never a port shared with the harness already on it.
TEST_F(harness, second_harness_on_a_port_in_use_does_not_start) {
    std::string const listen = "127.0.0.1:" + std::to_string(web.port());
    child_process second;
    EXPECT_EQ(second.start({WLC_WEBD_BIN, "--root", root.path(""), "--plugin", WLC_PLUGIN_LIB, "--listen", listen},
                           "listening on", 10000),
              "");
    EXPECT_NE(second.output().find("wlc-webd: cannot listen on " + listen + ": Address already in use"),
              std::string::npos)
        << second.output();
    // The first one still serves its session.
    EXPECT_TRUE(
        web.post({{"method", "core.generate_name_with_prefix"}, {"args", {{"prefix", "x-"}}}}).json().contains("data"));
}

}  // namespace
