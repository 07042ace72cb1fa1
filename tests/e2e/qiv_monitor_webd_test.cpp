// Packet captures through the web-server harness: the captures run on worker
// threads inside wlc-webd, whose push log receives their notifications, and a
// cancel never ends the server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

using json = nlohmann::json;
using testing_support::devsim_process;
using testing_support::temp_root;
using testing_support::webd_process;

// Starts captures through posts to the web server and follows them in two views, the push log
// under the temporary root and the list of background operations. The fixture logs in as
// administrator before each test, and every later call goes out on that login. Since a capture
// goes on after its start has been answered, nothing can be checked right after a call, so both
// views are polled through this function until a deadline passes.
bool wait_until_true(std::function<bool()> const& condition, int timeout_ms = 10000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts, and a timeout of 0 still checks once.
    return condition();
}

class qiv_monitor_webd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.ready());
        ASSERT_TRUE(web.ready());
        ASSERT_EQ(web.login_admin().status, 200);
    }

    json rpc(std::string const& method, json args = json::object()) {
        return web.post({{"method", method}, {"args", std::move(args)}}).json();
    }

    json listed() {
        return rpc("administration.diagnostics.background_operation.get_all", {{"type", "qiv-monitor"}})["data"];
    }

    // The push-log lines ("<sid> <envelope without sid>") of one operation.
    std::vector<json> pushes_of(unsigned long id) {
        std::vector<json> out;
        for (auto const& line : testing_support::read_lines(root.path("/var/log/push.log"))) {
            auto blank = line.find(' ');
            if (blank == std::string::npos || line.substr(0, blank) != "-1") continue;
            // With exceptions off, a malformed or half-written line becomes a discarded value,
            // which is not an object and is skipped below. The next poll reads the whole file
            // again.
            json m = json::parse(line.substr(blank + 1), nullptr, false);
            if (!m.is_object() || m["info"]["key"] != "qiv-monitor") continue;
            if (m["info"]["data"]["message"]["id"] == id) out.push_back(m["info"]["data"]);
        }
        return out;
    }

    // Members are built in this order and destroyed in reverse, so the server goes first, then the
    // device, and the root last.
    temp_root root;
    devsim_process device;
    webd_process web;
};

TEST_F(qiv_monitor_webd, capture_pushes_reach_the_server_and_cancel_keeps_it_running) {
    device.control({{"cmd", "rexd_speed"}, {"step", 10}, {"delay_ms", 20}});
    json done = rpc("administration.diagnostics.qiv_monitor.start",
                    {{"interface", "gigabitethernet 1/0/1"}, {"file", "cap.pcap"}, {"packets", 20}});
    ASSERT_TRUE(done.contains("data")) << done.dump();
    unsigned long id = done["data"]["id"].get<unsigned long>();
    // The empty check has to come before back(), since the first polls may find no push at all.
    ASSERT_TRUE(wait_until_true([&] {
        auto p = pushes_of(id);
        return !p.empty() && p.back()["type"] == "result";
    }));
    EXPECT_EQ(pushes_of(id).front()["type"], "progress");
    ASSERT_TRUE(wait_until_true([&] { return listed().empty(); }));

    device.control({{"cmd", "rexd_speed"}, {"step", 10}, {"delay_ms", 200}});
    for (int i = 0; i < 3; ++i) {
        json started =
            rpc("administration.diagnostics.qiv_monitor.start", {{"interface", "bridge 1"}, {"file", "quick.pcap"}});
        ASSERT_TRUE(started.contains("data")) << started.dump();
        // The start answers the id as a number, while cancel takes it and returns it as text.
        std::string sid = std::to_string(started["data"]["id"].get<unsigned long>());
        json cancel = rpc("administration.diagnostics.background_operation.cancel", {{"ids", {sid}}});
        EXPECT_EQ(cancel["data"]["success"], json({sid})) << cancel.dump();
        // Each round waits for an empty list, so the next start and cancel deal with one capture
        // only.
        ASSERT_TRUE(wait_until_true([&] { return listed().empty(); }));
    }
    // After three cancels the same process must still answer a fresh request.
    EXPECT_TRUE(web.ready());
    EXPECT_TRUE(rpc("administration.diagnostics.qiv_monitor.interfaces.get_all").contains("data"));
}

}  // namespace
