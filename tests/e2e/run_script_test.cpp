// scripts/run.sh as a newcomer meets it: started on a new device root and a
// free port (on what this build directory already holds: BUILD=0), it
// answers within the start budget, the generated password logs in, and the
// demo's configuration names what its monitoring shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "support/devsim.h"
#include "support/temp_root.h"

namespace {

using json = nlohmann::json;
using testing_support::read_file;

// From the start of run.sh to the harness listening, with nothing to build.
constexpr int kStartBudgetMs = 15000;

class run_script : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = testing_support::free_port();
        ASSERT_NE(port_, 0);
        device_root_ = root_.dir() + "/device";  // a root that does not exist yet
        setenv("PORT", std::to_string(port_).c_str(), 1);
        setenv("ROOT", device_root_.c_str(), 1);
        setenv("BUILD", "0", 1);
        setenv("BUILD_DIR", WLC_BUILD_DIR, 1);
        unsetenv("SCENARIO");
        unsetenv("WLC_SECRET_KEY");
        auto const start = std::chrono::steady_clock::now();
        std::string line =
            script_.start({"/bin/bash", std::string(WLC_SOURCE_DIR) + "/scripts/run.sh"}, "listening on", kStartBudgetMs);
        started_ms_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                          .count();
        ASSERT_FALSE(line.empty()) << "run.sh did not answer within " << kStartBudgetMs << " ms:\n"
                                   << script_.output();
    }
    // Logs `web` in as admin with the password the device generated.
    void log_in(testing_support::webd_process& web) {
        std::string password = read_file(device_root_ + "/etc/initial-admin-password");
        while (!password.empty() && password.back() == '\n') password.pop_back();
        ASSERT_FALSE(password.empty());
        ASSERT_EQ(web.login("admin", password).status, 200);
    }
    void TearDown() override {
        script_.stop();
        for (char const* name : {"PORT", "ROOT", "BUILD", "BUILD_DIR"}) unsetenv(name);
    }

    testing_support::temp_root root_;
    std::string device_root_;
    int port_ = 0;
    long long started_ms_ = 0;
    testing_support::child_process script_;
};

mode_t mode_of(std::string const& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return 07777;
    return st.st_mode & 07777;
}

TEST_F(run_script, answers_a_newcomer_with_the_demo) {
    EXPECT_LT(started_ms_, kStartBudgetMs);
    testing_support::webd_process web(port_);
    ASSERT_NO_FATAL_FAILURE(log_in(web));

    // The SSIDs the demo's clients use are configured SSID profiles.
    auto clients = web.post(json{{"method", "monitoring.wlc.clients"},
                                 {"args", {{"offset", "0"}, {"limit", "100"}, {"update-cache", "true"}}}});
    ASSERT_EQ(clients.status, 200);
    std::set<std::string> used;
    json const lines = clients.json()["data"]["lines"];
    for (auto const& line : lines) used.insert(line["ssid"].get<std::string>());
    EXPECT_EQ(used, (std::set<std::string>{"corp", "guest"})) << clients.body.substr(0, 300);
    auto ssids = web.post(json{{"method", "configuration.wlc.ssid_profiles.get_all"}, {"args", json::object()}});
    ASSERT_EQ(ssids.status, 200);
    std::set<std::string> configured;
    json const profiles = ssids.json()["data"];
    for (auto const& p : profiles) configured.insert(p["id"].get<std::string>());
    for (auto const& name : used) EXPECT_EQ(configured.count(name), 1u) << name << " in " << ssids.body.substr(0, 300);

    // The new root keeps its secrets to its owner.
    for (char const* file : {"/etc/initial-admin-password", "/etc/qiv/secret.key", "/mnt/data/system/running_config",
                             "/mnt/data/system/candidate_config"})
        EXPECT_EQ(mode_of(device_root_ + file), 0600u) << file;
}

// Needs the harness's request body limit (1 MiB by default): fails until
// the harness refuses such a body.
TEST_F(run_script, refuses_a_body_over_the_size_limit) {
    testing_support::webd_process web(port_);
    ASSERT_NO_FATAL_FAILURE(log_in(web));
    // A 2 MiB body announced, its first KiB sent: the answer comes before the rest.
    auto client = web.keep_alive();
    auto r = client->send("POST /rpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nCookie: " +
                          web.cookie() + "\r\nContent-Length: " + std::to_string(2 << 20) + "\r\n\r\n" +
                          std::string(1024, ' '));
    EXPECT_EQ(r.status, 413) << r.body.substr(0, 200);
}

// What keeps a second start from answering is said in one line, and the
// script ends at once.
TEST_F(run_script, a_start_that_cannot_answer_says_why_in_one_line) {
    std::string const broken = root_.dir() + "/broken.json";
    std::ofstream(broken) << "not a scenario";
    struct row {
        std::string port, scenario, line_start;
    };
    row const rows[] = {
        {std::to_string(port_), "", "run.sh: port " + std::to_string(port_) + " is taken: set PORT to a free port"},
        {"0", broken, "run.sh: the device did not start: wlc-devsim: scenario " + broken + " is not JSON"},
    };
    int n = 0;
    for (auto const& r : rows) {
        std::string const second_root = root_.dir() + "/second" + std::to_string(++n);
        setenv("ROOT", second_root.c_str(), 1);
        setenv("PORT", r.port.c_str(), 1);
        if (!r.scenario.empty()) setenv("SCENARIO", r.scenario.c_str(), 1);
        testing_support::child_process second;
        auto const start = std::chrono::steady_clock::now();
        std::string const line =
            second.start({"/bin/bash", std::string(WLC_SOURCE_DIR) + "/scripts/run.sh"}, "listening on", 10000);
        EXPECT_EQ(line, "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        std::string const out = second.output();
        // The last line says why; nothing comes after it.
        std::string const last = out.substr(out.rfind('\n', out.size() - 2) + 1);
        EXPECT_EQ(last.compare(0, r.line_start.size(), r.line_start), 0) << out;
        EXPECT_EQ(last.find('\n'), last.size() - 1) << out;
        unsetenv("SCENARIO");
    }
}

}  // namespace
