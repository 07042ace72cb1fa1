// The dashboard manager in this process against the simulated device: when
// its poll thread reads records and builds widgets, what it caches when
// reads fail, how it stops, and that the dispatcher never waits for it.
// Tolerances are generous: a tick is 200 ms, and waits poll the cache.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/hub-rpc2.h"
#include "dashboard/dashboard.h"
#include "support/devsim.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

namespace {

using namespace std::chrono_literals;
using steady = std::chrono::steady_clock;

size_t lines_with(std::string const& part) {
    size_t n = 0;
    for (auto const& l : testing_support::syslog_lines())
        if (l.find(part) != std::string::npos) ++n;
    return n;
}
// Error lines only (each is followed by a debug line with the same text).
size_t errors_with(std::string const& part) { return lines_with("%WEB-E-ERR: " + part); }

class dashboard_mgr : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(device.ready());
        testing_support::reset_plugin_sockets();
        syslog_flags_set(93, 3, true);
        syslog_flags_set(93, 7, true);
    }
    json control(json const& request) {
        json r = device.control(request);
        EXPECT_FALSE(r.contains("error")) << request.dump() << " -> " << r.dump();
        return r;
    }
    // How many frames with exactly this text the device received.
    size_t received(std::string const& text) {
        json const frames = control({{"cmd", "frames"}})["frames"];
        size_t n = 0;
        for (auto const& f : frames) n += f.value("text", std::string()) == text ? 1 : 0;
        return n;
    }
    // Polls until the condition holds (at most `limit`).
    static bool eventually(std::function<bool()> const& condition, std::chrono::milliseconds limit = 3000ms) {
        auto const end = steady::now() + limit;
        while (!condition()) {
            if (steady::now() > end) return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    // The cache entry of a widget; null data when there is none.
    DashboardMgr::WidgetData entry(std::string const& name) {
        auto cache = mgr->get_cache();
        auto it = cache.find(name);
        return it == cache.end() ? DashboardMgr::WidgetData{} : it->second;
    }
    bool built(std::string const& name) { return entry(name).valid; }
    bool rebuilt(std::string const& name, steady::time_point after) {
        auto e = entry(name);
        return e.valid && e.updated > after;
    }

    // A manager on a clock the test moves (`step`), its poll thread never
    // started: the test runs each cycle with poll_once.
    void use_stepped_clock() {
        mgr = std::make_unique<DashboardMgr>([this] { return clock_now; });
    }
    void step(std::chrono::milliseconds by) { clock_now += by; }

    testing_support::temp_root root;
    testing_support::devsim_process device;
    steady::time_point clock_now = steady::now();
    std::unique_ptr<DashboardMgr> mgr = std::make_unique<DashboardMgr>();
};

std::string const kSysinfo = "sysinfo|#|OBJ_GET";
std::string const kAlarms = "RU|alarms|#|OBJ_GET";
std::string const kCounters = "wlc|global-counters|#|OBJ_GET";

TEST_F(dashboard_mgr, interval_zero_is_built_once_then_only_when_reloaded) {
    mgr->init();
    auto const subscribed = steady::now();
    mgr->subscribe("memory", 0);
    ASSERT_TRUE(eventually([&] { return built("memory"); }));
    auto const first = entry("memory");
    EXPECT_LT(first.updated - subscribed, 1000ms);
    EXPECT_EQ(first.data["available_ram"], 512.0) << first.data.dump();
    EXPECT_EQ(received(kSysinfo), 1u);
    EXPECT_EQ(received(kAlarms), 1u);

    std::this_thread::sleep_for(600ms);  // three ticks
    EXPECT_EQ(entry("memory").updated, first.updated);
    EXPECT_EQ(received(kSysinfo), 1u);

    // A reload re-reads its records whatever their age.
    mgr->force_reload("memory");
    ASSERT_TRUE(eventually([&] { return rebuilt("memory", first.updated); }));
    EXPECT_EQ(received(kSysinfo), 2u);
    EXPECT_EQ(received(kAlarms), 2u);
}

TEST_F(dashboard_mgr, the_smallest_interval_stays_and_a_repeated_subscription_reloads_nothing) {
    use_stepped_clock();
    auto const t0 = clock_now;
    mgr->subscribe("aps_count", 4000);
    mgr->poll_once();
    ASSERT_TRUE(built("aps_count"));
    EXPECT_EQ(entry("aps_count").updated, t0);
    mgr->subscribe("aps_count", 300);
    mgr->subscribe("aps_count", 5000);
    mgr->subscribe("aps_count", 0);
    // 300 kept, not the first 4000 nor the later 5000 or 0.
    step(299ms);
    mgr->poll_once();
    EXPECT_EQ(entry("aps_count").updated, t0);
    step(1ms);
    mgr->poll_once();
    EXPECT_EQ(entry("aps_count").updated, t0 + 300ms);
    // Rebuilt from the record read 300 ms ago: the repeated subscriptions
    // marked nothing for reload.
    EXPECT_EQ(received(kCounters), 1u);
    EXPECT_EQ(entry("aps_count").read, t0);
    EXPECT_TRUE(lines_with("dashboard: subscribe widget 'aps_count' interval=5000ms") > 0);
}

TEST_F(dashboard_mgr, widgets_due_together_share_one_read_of_each_record) {
    use_stepped_clock();
    auto const t0 = clock_now;
    mgr->subscribe("memory", 300);
    mgr->subscribe("disk", 300);
    mgr->poll_once();  // both due in the same cycle
    ASSERT_TRUE(built("memory") && built("disk"));
    EXPECT_EQ(entry("memory").updated, t0);
    EXPECT_EQ(entry("disk").updated, t0);
    EXPECT_EQ(received(kSysinfo), 1u);
    EXPECT_EQ(received(kAlarms), 1u);

    // Records of 999 ms and less serve; one a second old is read again.
    for (auto [by, reads] : {std::pair{300ms, 1u}, {699ms, 1u}, {301ms, 2u}}) {
        step(by);
        mgr->poll_once();
        SCOPED_TRACE((clock_now - t0).count());
        EXPECT_EQ(entry("memory").updated, clock_now);
        EXPECT_EQ(entry("disk").updated, clock_now);
        EXPECT_EQ(received(kSysinfo), reads);
        EXPECT_EQ(received(kAlarms), reads);
    }
    EXPECT_EQ(entry("memory").read, t0 + 1300ms);
    EXPECT_EQ(received(kCounters), 0u);

    // A reload of a widget nobody subscribed re-reads its records and builds nothing.
    mgr->force_reload("temperature");
    mgr->poll_once();
    EXPECT_EQ(received(kSysinfo), 3u);
    EXPECT_EQ(received(kAlarms), 3u);
    EXPECT_EQ(mgr->get_cache().count("temperature"), 0u);
}

// The age of a widget is the age of its data: rebuilt while its record cannot
// be read, it keeps the time of the last read that succeeded.
TEST_F(dashboard_mgr, a_widget_built_from_an_old_record_is_as_old_as_the_record) {
    use_stepped_clock();
    auto const t0 = clock_now;
    mgr->subscribe("memory", 300);
    mgr->poll_once();
    ASSERT_EQ(entry("memory").read, t0);
    control({{"cmd", "oi_fault"}, {"query", "sysinfo|"}, {"status", 1}, {"text", "busy"}});
    for (int i = 1; i <= 5; ++i) {
        step(1000ms);
        mgr->poll_once();
        EXPECT_EQ(entry("memory").updated, clock_now) << i;
        EXPECT_EQ(entry("memory").read, t0) << i;
    }
    control({{"cmd", "oi_fault"}, {"clear", true}});
    step(1000ms);
    mgr->poll_once();
    EXPECT_EQ(entry("memory").read, clock_now);
}

TEST_F(dashboard_mgr, failed_reads_and_unknown_names_are_cached_as_errors) {
    control({{"cmd", "oi_fault"}, {"query", "sysinfo|"}, {"status", 1}, {"text", "busy"}});
    for (char const* name : {"memory", "disk", "temperature", "no-such-widget", "aps_count"}) mgr->subscribe(name, 0);
    mgr->init();
    ASSERT_TRUE(eventually([&] { return built("memory") && built("no-such-widget"); }));
    for (char const* name : {"memory", "disk", "temperature"})
        EXPECT_EQ(entry(name).data, json({{"error", "snapshot not ready"}})) << name;
    EXPECT_EQ(entry("no-such-widget").data, json({{"error", "unknown widget"}}));
    EXPECT_EQ(entry("aps_count").data, json({{"connected_aps", 0}}));
    EXPECT_GE(errors_with("dashboard: sysinfo entry invalid size"), 1u);
    EXPECT_GE(errors_with("dashboard: sysinfo query failed"), 1u);
    EXPECT_GE(errors_with("dashboard: build memory: snapshot not ready (dep=0)"), 1u);
    EXPECT_GE(errors_with("dashboard: build_widget_data_ unknown widget 'no-such-widget'"), 1u);

    // Read once, the record keeps serving after later failures, each logged.
    control({{"cmd", "oi_fault"}, {"clear", true}});
    auto before = entry("memory").updated;
    mgr->force_reload("memory");
    ASSERT_TRUE(eventually([&] { return rebuilt("memory", before); }));
    json const good = entry("memory").data;
    EXPECT_EQ(good["total_ram"], 1024.0) << good.dump();
    size_t const failures = errors_with("dashboard: sysinfo query failed");
    control({{"cmd", "oi_fault"}, {"query", "sysinfo|"}, {"length", 54}});
    for (int i = 0; i < 2; ++i) {
        before = entry("memory").updated;
        mgr->force_reload("memory");
        ASSERT_TRUE(eventually([&] { return rebuilt("memory", before); }));
        EXPECT_EQ(entry("memory").data, good);
    }
    EXPECT_EQ(errors_with("dashboard: sysinfo query failed"), failures + 2);

    // An unsubscribed widget keeps its entry.
    mgr->unsubscribe("memory");
    mgr->unsubscribe_all();
    EXPECT_EQ(mgr->get_cache().at("memory").data, good);
}

TEST_F(dashboard_mgr, stopping) {
    auto started = steady::now();
    mgr.reset();  // never started
    EXPECT_LT(steady::now() - started, 100ms);

    mgr = std::make_unique<DashboardMgr>();
    mgr->init();
    mgr->init();
    EXPECT_EQ(errors_with("dashboard: init ignored, the poll thread already runs"), 1u);
    mgr->subscribe("aps_count", 200);
    ASSERT_TRUE(eventually([&] { return built("aps_count"); }));
    started = steady::now();
    mgr.reset();
    EXPECT_LT(steady::now() - started, 1000ms);  // one tick and a quick query at most
}

TEST_F(dashboard_mgr, the_dispatcher_never_waits_for_the_poller) {
    control({{"cmd", "oi_fault"}, {"query", "sysinfo|"}, {"delay_ms", 2000}, {"count", 1}});
    mgr->subscribe("memory", 0);
    mgr->init();
    ASSERT_TRUE(eventually([&] { return received(kSysinfo) == 1; }));
    // The poller's query is held by the device; a request through the dispatcher completes first.
    json req = {{"method", "monitoring.wlc"}, {"args", json::object()}};
    json resp = json::object();
    EXPECT_TRUE(hubrpc2_rpc_query(&req, &resp)) << resp.dump();
    EXPECT_FALSE(built("memory"));
    ASSERT_TRUE(eventually([&] { return built("memory"); }));
    EXPECT_EQ(entry("memory").data["total_ram"], 1024.0);
}

TEST_F(dashboard_mgr, poller_and_widget_requests_side_by_side) {
    control({{"cmd", "system_info"}, {"sensors", {{{"kind", 0}, {"index", 0}}, {{"kind", 7}, {"index", 1}}}}});
    mgr->subscribe("temperature", 200);
    mgr->subscribe("clients_count", 200);
    mgr->init();
    ASSERT_TRUE(eventually([&] { return built("temperature"); }));
    auto const first = entry("temperature").updated;
    json req = {{"method", "dashboard.widgets.get"}, {"args", {{"target", "temperature"}}}};
    json expected;
    do {
        json resp = json::object();
        ASSERT_TRUE(hubrpc2_rpc_query(&req, &resp)) << resp.dump();
        if (expected.is_null()) expected = resp["data"];
        EXPECT_EQ(resp["data"], expected);
        (void)mgr->get_cache();
    } while (!rebuilt("temperature", first));
    EXPECT_EQ(entry("temperature").data, expected);
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(expected[1]["name"], "coprocessor 2");
}

}  // namespace
