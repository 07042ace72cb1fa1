// The dashboard through the web-server harness after a login, the device
// started as scripts/run.sh starts it: a widget on demand, and the harness's
// manager keeping subscribed widgets fresh.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/webd_device.h"

namespace {

using namespace std::chrono_literals;

class dashboard_webd : public testing_support::webd_device {
protected:
    dashboard_webd() : webd_device(testing_support::demo_scenario()) {}

    // The age of the data of a widget once `window` has passed: under the
    // window when its record was read again meanwhile.
    std::chrono::milliseconds age_after(std::chrono::milliseconds window, std::string const& name = "aps_count") {
        std::this_thread::sleep_for(window);
        auto r = web->get("/dashboard");
        EXPECT_EQ(r.status, 200) << r.body;
        nlohmann::json const shown = r.json();
        if (!shown.contains(name)) return std::chrono::milliseconds(-1);
        return std::chrono::milliseconds(shown[name]["age_ms"].get<int64_t>());
    }
};

TEST_F(dashboard_webd, memory_widget_of_the_demo_controller) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    auto r = web->post(nlohmann::json{{"method", "dashboard.widgets.get"}, {"args", {{"target", "memory"}}}});
    ASSERT_EQ(r.status, 200) << r.body;
    nlohmann::json const data = r.json()["data"];
    EXPECT_EQ(data["total_ram"], 1024.0) << r.body;
    EXPECT_EQ(data["available_ram"], 512.0) << r.body;
    EXPECT_EQ(data["thresholds"]["critical"], nlohmann::json({{"minimum", 90}, {"maximum", 95}})) << r.body;
}

TEST_F(dashboard_webd, subscribed_widgets_from_the_harness_manager) {
    ASSERT_NO_FATAL_FAILURE(start_web());
    EXPECT_EQ(web->get("/dashboard?widgets=aps_count:1000").status, 401);
    ASSERT_EQ(web->login_admin().status, 200);

    for (char const* bad : {"/dashboard?widgets=Memory:1000", "/dashboard?widgets=aps_count",
                            "/dashboard?widgets=aps_count:-1", "/dashboard?widgets=aps_count:4294967296"}) {
        auto r = web->get(bad);
        EXPECT_EQ(r.status, 400) << bad << " " << r.body;
    }

    // The demo's count shows within two seconds.
    nlohmann::json shown;
    auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        auto r = web->get("/dashboard?widgets=aps_count:1000,memory:0");
        ASSERT_EQ(r.status, 200) << r.body;
        shown = r.json();
        if (shown.contains("aps_count") && shown.contains("memory")) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(shown.contains("aps_count")) << shown.dump();
    EXPECT_EQ(shown["aps_count"]["data"], nlohmann::json({{"connected_aps", 6}}));
    EXPECT_GE(shown["aps_count"]["age_ms"].get<int64_t>(), 0);
    EXPECT_EQ(shown["memory"]["data"]["total_ram"], 1024.0);

    // The last logout unsubscribes every widget: their entries stay, no longer rebuilt.
    ASSERT_EQ(web->get("/dashboard?widgets=aps_count:200").status, 200);
    ASSERT_EQ(web->post_raw("", "application/json", "/logout").status, 200);
    ASSERT_EQ(web->login_admin().status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    auto after = web->get("/dashboard");
    ASSERT_EQ(after.status, 200) << after.body;
    EXPECT_GE(after.json()["aps_count"]["age_ms"].get<int64_t>(), 700) << after.body;
}

// The first answer holds the values of the widgets it names.
TEST_F(dashboard_webd, the_first_answer_holds_the_widgets) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    auto r = web->get("/dashboard?widgets=aps_count:1000,memory:0");
    ASSERT_EQ(r.status, 200) << r.body;
    nlohmann::json const shown = r.json();
    EXPECT_EQ(shown["aps_count"]["data"], nlohmann::json({{"connected_aps", 6}})) << r.body;
    EXPECT_EQ(shown["memory"]["data"]["total_ram"], 1024.0) << r.body;
    EXPECT_LT(shown["aps_count"]["age_ms"].get<int64_t>(), 1000) << r.body;
}

// A session's subscriptions end with it, however it ends: a logout ends
// them while another session is still logged in, and a session the device
// closed as idle is dropped without a request of its own.
TEST_F(dashboard_webd, a_session_that_ends_takes_its_subscriptions_with_it) {
    ASSERT_NO_FATAL_FAILURE(log_in());
    ASSERT_EQ(web->get("/dashboard?widgets=aps_count:200").status, 200);
    std::string const first = web->cookie();
    ASSERT_EQ(web->login_admin().status, 200);
    ASSERT_EQ(web->get("/dashboard?widgets=memory:0").status, 200);
    std::string const second = web->cookie();
    EXPECT_LT(age_after(1500ms), 1500ms);  // polled

    web->set_cookie(first);
    ASSERT_EQ(web->post_raw("", "application/json", "/logout").status, 200);
    web->set_cookie(second);
    EXPECT_GE(age_after(1500ms), 1500ms);  // no longer polled

    // Idle past the device's time-out: the device closes the session and the
    // harness's sweep drops it, its subscription with it.
    ASSERT_EQ(web->get("/dashboard?widgets=aps_count:200").status, 200);
    EXPECT_LT(age_after(1500ms), 1500ms);
    device.control({{"cmd", "session_idle_timeout"}, {"seconds", 1}});
    std::this_thread::sleep_for(3000ms);
    EXPECT_EQ(web->get("/dashboard").status, 401);
    device.control({{"cmd", "session_idle_timeout"}, {"seconds", 1800}});
    ASSERT_EQ(web->login_admin().status, 200);
    EXPECT_GE(age_after(1500ms), 1500ms);
}

}  // namespace
