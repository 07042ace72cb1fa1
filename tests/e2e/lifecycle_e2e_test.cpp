// The configuration lifecycle end to end: the plug-in's methods against the
// simulated device's configuration manager, which holds the candidate and
// running datastores, the restore point and the confirm timer.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/plugin_device.h"
#include "support/replies.h"
#include "support/temp_root.h"

namespace {

using testing_support::devsim_process;
using testing_support::temp_root;

// The helpers look at the lifecycle from two sides. is_changed, need_confirm and commit_timer go
// through the plug-in's methods, while dump, holds and frames_of_code ask the simulated device
// directly, so a test can set the plug-in's answer against the real state of the datastores.
class lifecycle_device : public testing_support::plugin_device {
protected:
    // The default caller of each test; the device's operation list is expected to show this name
    // and session id 77.
    lifecycle_device() { as = testing_support::caller{"alice", "198.51.100.7", "CA", 77}; }

    // A change of the candidate through the plug-in's own transport.
    void create_sample(std::string const& id) {
        json resp;
        // The main socket is shared, so its mutex is held for the whole exchange and released on
        // return, before the test makes its next call.
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        // A failed ASSERT leaves only this helper; the test itself runs on.
        ASSERT_TRUE(apply_command("CA|devsim-test|samples|#|OBJ_CREATE|" + id, resp)) << id;
        ASSERT_TRUE(resp.contains("data")) << resp.dump();
    }
    std::string dump(char const* store) {
        return device.control({{"cmd", "cfg_dump"}, {"datastore", store}})["text"].get<std::string>();
    }
    bool holds(char const* store, std::string const& id) {
        // The closing newline makes the id match whole: looking for "alpha" does not find a line
        // that ends in "alpha2".
        return dump(store).find("samples|#|OBJ_CREATE|" + id + "\n") != std::string::npos;
    }
    // An error reply has no "data", so get throws and the test fails instead of taking the error
    // for false.
    bool is_changed() { return call("configuration.is_changed")["data"]["is_changed"].get<bool>(); }
    bool need_confirm() { return call("configuration.is_need_confirm")["data"]["is_need_to_confirm"].get<bool>(); }
    json commit_timer() { return call("configuration.commit_timer")["data"]; }
    size_t frames_of_code(int code) {
        size_t n = 0;
        // The reply is kept in a variable because the loop walks a part of it; looping over a
        // member of the temporary would leave a dangling reference before C++23.
        json frames = device.control({{"cmd", "frames"}});
        for (auto const& f : frames["frames"])
            if (f.value("code", -1) == code) ++n;
        return n;
    }
};

using testing_support::kOk;

TEST_F(lifecycle_device, commit_then_confirm) {
    EXPECT_FALSE(is_changed());
    EXPECT_EQ(commit_timer(), (json{{"is_active", false}, {"timer", 0}}));
    EXPECT_FALSE(need_confirm());

    create_sample("alpha");
    EXPECT_TRUE(is_changed());
    // The new entry is in the candidate only; the running datastore changes with the commit.
    EXPECT_FALSE(holds("RU", "alpha"));

    EXPECT_EQ(call("configuration.commit"), kOk);
    EXPECT_TRUE(last_result);
    // The list holds one entry although several queries and a change came before: of the calls so
    // far, only the commit is recorded.
    json ops = control({{"cmd", "cfg_operations"}})["operations"];
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0], (json{{"code", 0x1241}, {"operation", "commit"}, {"sid", 77}, {"user", "alice"}}));
    EXPECT_TRUE(holds("RU", "alpha"));
    EXPECT_FALSE(is_changed());

    json timer = commit_timer();
    EXPECT_EQ(timer["is_active"], true);
    // The time left depends on how fast the test runs, so only its range is checked: above 0 and
    // at most 600.
    EXPECT_GT(timer["timer"].get<int>(), 0);
    EXPECT_LE(timer["timer"].get<int>(), 600);
    EXPECT_TRUE(need_confirm());

    EXPECT_EQ(call("configuration.confirm"), kOk);
    EXPECT_EQ(commit_timer(), (json{{"is_active", false}, {"timer", 0}}));
    EXPECT_FALSE(need_confirm());
    // Confirming ends the timer and leaves the committed configuration in place.
    EXPECT_TRUE(holds("RU", "alpha"));
    // Read again because ops is a copy; the device's list keeps growing, so the confirm is its
    // second entry.
    ops = control({{"cmd", "cfg_operations"}})["operations"];
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[1]["operation"], "confirm");
    EXPECT_EQ(ops[1]["sid"], 77);

    // A commit without changes starts no timer.
    EXPECT_EQ(call("configuration.commit"), kOk);
    EXPECT_FALSE(need_confirm());
}

TEST_F(lifecycle_device, rollback_drops_the_candidate_and_restore_returns_before_the_last_commit) {
    // A confirmed commit gives the later steps a known state to fall back to.
    create_sample("alpha");
    ASSERT_EQ(call("configuration.commit"), kOk);
    ASSERT_EQ(call("configuration.confirm"), kOk);

    create_sample("bravo");
    EXPECT_TRUE(is_changed());
    // Another caller drops the change alice made, and the device records the rollback under bob's
    // name and session id.
    EXPECT_EQ(call_as({"bob", "198.51.100.7", "CA", 5}, "configuration.rollback"), kOk);
    EXPECT_FALSE(is_changed());
    EXPECT_FALSE(holds("CA", "bravo"));
    EXPECT_TRUE(holds("CA", "alpha"));
    EXPECT_TRUE(holds("RU", "alpha"));
    EXPECT_EQ(control({{"cmd", "cfg_operations"}})["operations"].back(),
              (json{{"code", 0x1242}, {"operation", "rollback"}, {"sid", 5}, {"user", "bob"}}));

    // Committing charlie moves the restore point: it now stands for the state with alpha and
    // without charlie.
    create_sample("charlie");
    ASSERT_EQ(call("configuration.commit"), kOk);
    ASSERT_EQ(call("configuration.confirm"), kOk);
    ASSERT_TRUE(holds("RU", "charlie"));

    EXPECT_EQ(call_as({"carol", "198.51.100.7", "CA", 9}, "configuration.restore"), kOk);
    EXPECT_TRUE(holds("RU", "alpha"));
    EXPECT_FALSE(holds("RU", "charlie"));
    // The restore resets the candidate too, which is why is_changed is false afterwards.
    EXPECT_FALSE(holds("CA", "charlie"));
    EXPECT_FALSE(is_changed());

    // The restore point is used up: a second restore is refused.
    json resp = call("configuration.restore");
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["error"]["status"], 500);
    EXPECT_EQ(resp["error"]["rcode"], 1);
    // Messages are pairs of a configuration path and a text; here the path is empty.
    EXPECT_EQ(resp["error"]["message"], json::array({json::array({"", "no configuration to restore"})}));
    EXPECT_TRUE(holds("RU", "alpha"));
}

TEST_F(lifecycle_device, unconfirmed_commit_rolls_back_when_its_timer_runs_out) {
    create_sample("alpha");
    ASSERT_EQ(call("configuration.commit"), kOk);
    ASSERT_EQ(call("configuration.confirm"), kOk);

    // Set before the commit that is to expire. The shorter time stays in force for the rest of the
    // test, including the echo commit.
    control({{"cmd", "cfg_confirm_timeout"}, {"ms", 400}});
    create_sample("delta");
    ASSERT_EQ(call("configuration.commit"), kOk);
    EXPECT_TRUE(holds("RU", "delta"));
    EXPECT_TRUE(need_confirm());
    // The time left is given in whole seconds, rounded up: 400 ms or less reads as 1, not 0, while
    // the timer is active.
    EXPECT_EQ(commit_timer(), (json{{"is_active", true}, {"timer", 1}}));

    // The device rolls back on its own, without being asked.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the device itself, so no plug-in call can be what sets off the rollback. The
    // five-second limit keeps a timer that never fires from hanging the test.
    while (control({{"cmd", "cfg_lifecycle"}})["awaiting_confirm"].get<bool>() &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    json view = control({{"cmd", "cfg_lifecycle"}});
    EXPECT_EQ(view["awaiting_confirm"], false);
    // Shows that the commit ended by its timer running out and that this happened once.
    EXPECT_EQ(view["expired_rollbacks"], 1);

    EXPECT_FALSE(holds("RU", "delta"));
    EXPECT_FALSE(holds("CA", "delta"));
    EXPECT_TRUE(holds("RU", "alpha"));
    EXPECT_FALSE(is_changed());
    EXPECT_FALSE(need_confirm());
    EXPECT_EQ(commit_timer(), (json{{"is_active", false}, {"timer", 0}}));
    // The running configuration file follows.
    EXPECT_EQ(testing_support::read_file(root.path("/mnt/data/system/running_config")).find("delta"),
              std::string::npos);

    // A confirm in time keeps the commit.
    create_sample("echo");
    ASSERT_EQ(call("configuration.commit"), kOk);
    ASSERT_EQ(call("configuration.confirm"), kOk);
    // Longer than the 400 ms timeout, so an unconfirmed commit would have been rolled back by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(holds("RU", "echo"));
}

TEST_F(lifecycle_device, validation_refusal_of_twelve_entries_reads_ten) {
    json entries = json::array();
    // Each entry is a pair of path and text, numbered so that the one at the cut can be
    // recognised.
    for (int i = 0; i < 12; ++i)
        entries.push_back(json::array({"wlc ssid-profiles p" + std::to_string(i), "entry " + std::to_string(i)}));
    // The device's status 3 comes back as rcode, while the reply's own status is 500.
    control({{"cmd", "cfg_validation"}, {"entries", entries}, {"status", 3}});

    json resp = call("configuration.validate");
    EXPECT_FALSE(last_result);
    EXPECT_FALSE(resp.contains("data"));
    EXPECT_EQ(resp["error"]["status"], 500);
    EXPECT_EQ(resp["error"]["rcode"], 3);
    // The first ten entries are kept and "entry 10" and "entry 11" are dropped. The size is
    // asserted first because the next line reads index 9.
    ASSERT_EQ(resp["error"]["message"].size(), 10u);
    EXPECT_EQ(resp["error"]["message"][9], entries[9]);

    // A commit is validated first and changes nothing when refused.
    create_sample("alpha");
    json refused = call("configuration.commit");
    EXPECT_FALSE(last_result);
    // The commit gives the same error as the validate call, and the lines below show that the
    // change stays in the candidate and no timer starts.
    EXPECT_EQ(refused["error"], resp["error"]);
    EXPECT_FALSE(holds("RU", "alpha"));
    EXPECT_TRUE(is_changed());
    EXPECT_FALSE(need_confirm());

    control({{"cmd", "cfg_validation"}, {"clear", true}});
    resp = call("configuration.validate");
    EXPECT_TRUE(last_result);
    // A passed validation answers with an empty object, not with the ok message the commit gives.
    EXPECT_EQ(resp, json::object());
}

TEST_F(lifecycle_device, applying_lock_file) {
    create_sample("alpha");
    // The file is left empty: its presence alone is the lock.
    std::ofstream(root.path("/var/run/config_applying.lock")) << "";
    // Clears the earlier frames so that the count below covers the need_confirm call alone.
    control({{"cmd", "frames_clear"}});
    EXPECT_FALSE(need_confirm());
    EXPECT_TRUE(last_result);
    // While the lock exists the answer is false without a frame of this code going to the device.
    EXPECT_EQ(frames_of_code(0x1263), 0u);

    // The device refuses to start another cycle meanwhile.
    json resp = call("configuration.commit");
    EXPECT_FALSE(last_result);
    EXPECT_EQ(resp["error"]["message"], json::array({json::array({"", "configuration is being applied"})}));
    EXPECT_FALSE(holds("RU", "alpha"));

    // Once the lock is gone the same candidate commits, so the refusal lost nothing.
    std::remove(root.path("/var/run/config_applying.lock").c_str());
    EXPECT_EQ(call("configuration.commit"), kOk);
    EXPECT_TRUE(need_confirm());

    // A confirm is never refused for the lock.
    std::ofstream(root.path("/var/run/config_applying.lock")) << "";
    EXPECT_EQ(call("configuration.confirm"), kOk);
    // The lock has to go before need_confirm is asked: with the file in place the answer would be
    // false whether or not the confirm had worked.
    std::remove(root.path("/var/run/config_applying.lock").c_str());
    EXPECT_FALSE(need_confirm());
    EXPECT_TRUE(holds("RU", "alpha"));
}

TEST_F(lifecycle_device, interface_and_object_group_names) {
    // The replies are used up in order: the first answers the ipv4 call, the other two answer
    // object_group.
    json replies = json::array({{{"payload", std::string("bridge 1 bridge 2 ")}},
                                {{"payload", std::string("office lab ")}},
                                {{"payload", std::string("blocked ")}}});
    control({{"cmd", "script"}, {"target", 3}, {"replies", replies}});
    control({{"cmd", "frames_clear"}});
    json resp = call("configuration.ipv4");
    EXPECT_TRUE(last_result);
    // The text is split at each blank, so "bridge 1 bridge 2 " gives four words rather than two
    // names, and the blank at the end adds no empty one.
    EXPECT_EQ(resp["data"], (json{"bridge", "1", "bridge", "2"}));
    resp = call("configuration.object_group");
    EXPECT_TRUE(last_result);
    EXPECT_EQ(resp["data"], (json{{"network", {"office", "lab"}}, {"urls", {"blocked"}}}));
    json frames = control({{"cmd", "frames"}})["frames"];
    // One query for ipv4 and two for object_group, with networks asked before urls.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0]["text"], "CA|ip-interfaces|ifaces|#|OBJ_GET_ELEM_NAMES|ipv4");
    EXPECT_EQ(frames[1]["text"], "CA|object-group|networks|#|OBJ_GET_ELEM_NAMES");
    EXPECT_EQ(frames[2]["text"], "CA|object-group|urls|#|OBJ_GET_ELEM_NAMES");
}

// Through the web-server harness the user name and session id come from the
// login, not from the browser.
TEST(lifecycle_webd, commit_carries_the_session_user_to_the_device) {
    // The order of these objects matters: they are destroyed in reverse, so the web server goes
    // before the device and the device before the root directory.
    temp_root root;
    devsim_process device;
    ASSERT_TRUE(device.ready()) << device.output();
    testing_support::webd_process web;
    ASSERT_TRUE(web.ready()) << web.output();
    // The commit cycle is the edit-mode holder's.
    ASSERT_NO_FATAL_FAILURE(testing_support::log_in_admin(web, true));
    // The change is made on the device directly, so the web server is used only for the lifecycle
    // calls.
    json applied = device.control({{"cmd", "cfg_apply"}, {"text", "CA|devsim-test|samples|#|OBJ_CREATE|alpha"}});
    ASSERT_EQ(applied["ok"], true) << applied.dump();

    auto r = web.post(json{{"method", "configuration.is_changed"}, {"args", json::object()}});
    EXPECT_EQ(r.json()["data"], (json{{"is_changed", true}})) << r.body;
    // The request carries a forged user name and session id in its arguments; the device must see
    // neither.
    r = web.post(
        json{{"method", "configuration.commit"}, {"args", {{"user", {{"name", "mallory"}, {"sid", 999999}}}}}});
    EXPECT_EQ(r.json(), kOk) << r.body;
    json ops = device.control({{"cmd", "cfg_operations"}})["operations"];
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0]["user"], "admin");
    // The real id is given out at login and not known here, so the test checks only that it is not
    // the forged one.
    EXPECT_NE(ops[0]["sid"], 999999);
    r = web.post(json{{"method", "configuration.is_need_confirm"}, {"args", json::object()}});
    EXPECT_EQ(r.json()["data"], (json{{"is_need_to_confirm", true}})) << r.body;
    r = web.post(json{{"method", "configuration.confirm"}, {"args", json::object()}});
    EXPECT_EQ(r.json(), kOk) << r.body;
    r = web.post(json{{"method", "configuration.commit_timer"}, {"args", json::object()}});
    EXPECT_EQ(r.json()["data"], (json{{"is_active", false}, {"timer", 0}})) << r.body;
}

}  // namespace
