// The tech-support archive end to end: start and cancel through the
// dispatcher, the dump thread's pushes to the caller's session and the
// simulated file manager's dump.
#include "administration/techsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "classes/hub-rpc-ws.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "fm_api.h"
#include "support/plugin_device.h"
#include "support/push_reader.h"
#include "support/replies.h"

namespace {

using testing_support::push_reader;

using testing_support::kOk;

using testing_support::error_400;

// Each test starts a dump through the dispatcher and follows it through a push_reader, so the
// replies and the pushes of the dump thread are checked separately.
class techsupport : public testing_support::plugin_device {
protected:
    // Session 7 set here is also the default of start(), cancel() and next(), so a test that names
    // no session expects its pushes on the caller's own one.
    techsupport() {
        as = testing_support::caller{"admin", "10.0.0.5", "CA", 7};
        breadcrumbs = "diagnostics";
    }
    void SetUp() override {
        plugin_device::SetUp();
        // Closed before and after each test, so that a push connection opened towards one test's
        // socket is not carried over to the next test.
        hub_rpc_ws_close();
    }
    void TearDown() override {
        // No dump thread outlives the test's device.
        EXPECT_TRUE(wait_idle());
        // Closed after the wait, because a dump thread still running could push once more and open
        // the connection again.
        hub_rpc_ws_close();
    }

    // A call of the caller with another session id.
    json call_with_sid(std::string const& method, json sid) {
        // A copy, so the other session id holds for this one call and the fixture's caller keeps
        // 7. The id is a json value, which lets a test send the text "7".
        testing_support::caller who = *as;
        who.sid = std::move(sid);
        return call_as(who, method);
    }
    json start(json sid = 7) { return call_with_sid("administration.diagnostics.qiv_techsupport.start", sid); }
    json cancel(json sid = 7) { return call_with_sid("administration.diagnostics.qiv_techsupport.cancel", sid); }
    // Polls up to 1500 times with 10 ms between, about 15 seconds. The state is read once more at
    // the end, so a dump that finishes during the last sleep still counts as idle.
    static bool wait_idle() {
        for (int i = 0; i < 1500 && techsupport_dump_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !techsupport_dump_running();
    }
    // The data of the next push, checked to go to the session under the dump's key.
    static json next(push_reader& reader, int sid = 7) {
        // Without a message the result is a null json. That is not an object, so the callers'
        // loops over progress pushes end and the check after them fails instead of the test
        // hanging.
        auto messages = reader.read_messages(1);
        if (messages.empty()) return json();
        json envelope = json::parse(messages[0]);
        EXPECT_EQ(envelope["sid"], sid);
        EXPECT_EQ(envelope["info"]["key"], "qiv-techsupport");
        return envelope["info"]["data"];
    }
    // The archive a result names, checked to exist as a gzip file.
    void expect_archive(json const& result) {
        // A failed ASSERT leaves just this helper, so the calling test goes on with its next line.
        ASSERT_EQ(result["type"], "result") << result;
        std::string meta = result["message"]["archive_path"];
        EXPECT_TRUE(std::regex_match(meta, std::regex("flash:data/techsupport-[0-9]+\\.tar\\.gz"))) << meta;
        char linux_path[256] = {};
        ASSERT_EQ(path_meta_to_linux(meta.c_str(), linux_path, 255), 0);
        std::string bytes = testing_support::read_file(linux_path);
        ASSERT_GE(bytes.size(), 2u) << linux_path;
        // Every gzip file begins with the bytes 1f 8b. The size is asserted first so that a
        // missing or empty file is reported with its path.
        EXPECT_EQ(bytes.substr(0, 2), "\x1f\x8b");
    }
};

TEST_F(techsupport, dump_pushes_its_steps_then_the_archive_to_the_callers_session) {
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    ASSERT_EQ(start(), kOk);
    // The start is answered while the dump still runs, so a second one meets it and is refused.
    // The refusal holds for another session too, as the start from 9 below shows.
    EXPECT_EQ(start(), error_400("wlc dump already running"));
    json step = next(reader);
    EXPECT_EQ(step, json({{"type", "progress"},
                          {"message", {{"progress_percent", 10}, {"state_desc", "collecting configuration"}}}}));
    EXPECT_EQ(start(9), error_400("wlc dump already running"));
    json last = step;
    while (last.is_object() && last["type"] == "progress") last = next(reader);
    expect_archive(last);
    // The result is pushed by the dump thread before it ends, so the test waits for the thread
    // before it expects that nothing is left to cancel.
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(cancel(), error_400("failed to cancel"));

    // The next dump, from another session, runs on its own.
    ASSERT_EQ(start(9), kOk);
    for (last = next(reader, 9); last.is_object() && last["type"] == "progress";) last = next(reader, 9);
    expect_archive(last);
}

TEST_F(techsupport, cancel_during_the_dump_ends_it_without_an_archive) {
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    ASSERT_EQ(start(), kOk);
    // The first progress push proves that the dump is under way, so the cancel has something to
    // end.
    ASSERT_EQ(next(reader)["type"], "progress");
    EXPECT_EQ(cancel(), kOk);
    // Steps may still arrive between the cancel and its effect. They are skipped, and the first
    // other push has to be the error.
    json last = next(reader);
    while (last.is_object() && last["type"] == "progress") last = next(reader);
    EXPECT_EQ(last, json({{"type", "error"}, {"message", {{"error", "canceled"}}}}));
    ASSERT_TRUE(wait_idle());
    EXPECT_EQ(cancel(), error_400("failed to cancel"));
    EXPECT_FALSE(std::filesystem::exists(root.path("/mnt/data/data/techsupport-1.tar.gz")));
}

TEST_F(techsupport, error_text_is_pushed_without_its_prefix) {
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    device.control({{"cmd", "fm_fail"}, {"op", 5}, {"text", "fm: reason"}});
    ASSERT_EQ(start(), kOk);
    // The error is the very first push, with no progress before it, and "fm: reason" arrives as
    // "reason".
    EXPECT_EQ(next(reader), json({{"type", "error"}, {"message", {{"error", "reason"}}}}));
    ASSERT_TRUE(wait_idle());
    // The failure is used up by one dump, and a failed dump must not block the next start.
    ASSERT_EQ(start(), kOk);
    json last = next(reader);
    while (last.is_object() && last["type"] == "progress") last = next(reader);
    expect_archive(last);
}

TEST_F(techsupport, next_dump_reaches_a_restarted_device) {
    push_reader reader(root.path(HUB_RPC_WS_SOCKET_PATH));
    // An answer the library cannot read fails the dump on a live connection.
    device.control({{"cmd", "script"}, {"target", FM_HUB_TARGET}, {"replies", {{{"status", 0}, {"payload", "?"}}}}});
    ASSERT_EQ(start(), kOk);
    EXPECT_EQ(next(reader)["type"], "error");
    ASSERT_TRUE(wait_idle());
    // Restarting the device breaks the connection that the failed dump left behind, so the next
    // dump succeeds only if it connects anew.
    device.stop();
    ASSERT_TRUE(device.start()) << device.output();
    {
        // Only the main connection is renewed here; the dump's own is the dump's business.
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        get_sock_wrapper().close();
    }
    ASSERT_EQ(start(), kOk);
    json last = next(reader);
    while (last.is_object() && last["type"] == "progress") last = next(reader);
    expect_archive(last);
}

TEST_F(techsupport, session_id_must_be_a_number) {
    for (char const* method :
         {"administration.diagnostics.qiv_techsupport.start", "administration.diagnostics.qiv_techsupport.cancel"}) {
        // Digits in a text are not enough: "7" is refused although the number 7 is accepted
        // elsewhere.
        json resp = call_with_sid(method, "7");
        EXPECT_EQ(resp["error"]["status"], 400) << method << ": " << resp;
    }
    // The refused start must not have launched a dump thread.
    EXPECT_FALSE(techsupport_dump_running());
}

}  // namespace
