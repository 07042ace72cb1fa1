// The web-server harness end to end: HTTP in, the plug-in, the simulated device.
#include <gtest/gtest.h>

#include <string>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

using testing_support::child_process;
using testing_support::devsim_process;
using testing_support::temp_root;
using testing_support::webd_process;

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
