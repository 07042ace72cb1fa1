// The plug-in's hub transport against the simulated device: connection reuse,
// reconnection after the hub went away or dropped the connection, offline
// targets and the device's refusals.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "core/core.h"
#include "core/sock-wrapper.h"
#include "lh.h"
#include "support/plugin_device.h"

namespace {

// One configuration query, as a request would run it (holding the main socket's mutex).
struct query_outcome {
    bool result = false;
    int calls = 0;
    int status = -1;
};

query_outcome query_cfg(std::string const& text, bool callback_result = true) {
    query_outcome out;
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    out.result = hubrpc2_query_cfg(text.c_str(), [&](message_s* reply) {
        ++out.calls;
        out.status = reply->status;
        return callback_result;
    });
    return out;
}

class hub_transport : public testing_support::plugin_device {
protected:
    // Queues canned replies for target 3, so the tests do not depend on what
    // the configuration manager would answer.
    void script_cfg(json replies) {
        json r = device.control({{"cmd", "script"}, {"target", 3}, {"replies", std::move(replies)}});
        ASSERT_EQ(r.value("ok", false), true) << r.dump();
    }
    uint64_t accepted() { return device.control({{"cmd", "connections"}})["accepted"].get<uint64_t>(); }
};

TEST_F(hub_transport, first_query_connects_and_later_queries_reuse_the_connection) {
    EXPECT_LT(get_sock_wrapper().fd, 0);
    script_cfg(json::array({{{"status", 0}}, {{"status", 0}}, {{"status", 0}}}));
    ASSERT_TRUE(query_cfg("abc").result);
    int fd = get_sock_wrapper().fd;
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(query_cfg("second").result);
    EXPECT_TRUE(query_cfg("third").result);
    EXPECT_EQ(get_sock_wrapper().fd, fd);
    EXPECT_EQ(accepted(), 1u);

    json frames = device.control({{"cmd", "frames"}})["frames"];
    ASSERT_EQ(frames.size(), 3u);
    // A text of three characters travels with its NUL: four bytes.
    EXPECT_EQ(frames[0]["code"], 0x1400);
    EXPECT_EQ(frames[0]["target"], 3);
    EXPECT_EQ(frames[0]["unit"], lh_unit_id_get());
    EXPECT_EQ(frames[0]["length"], 4);
    EXPECT_EQ(frames[0]["payload_hex"], "61626300");
    EXPECT_EQ(frames[2]["text"], "third");
}

TEST_F(hub_transport, hub_down_fails_without_callback_and_the_next_query_reconnects) {
    script_cfg(json::array({{{"status", 0}}}));
    ASSERT_TRUE(query_cfg("before").result);

    device.stop();
    // The open connection is gone: the exchange fails and the socket is closed.
    query_outcome lost = query_cfg("lost");
    EXPECT_FALSE(lost.result);
    EXPECT_EQ(lost.calls, 0);
    EXPECT_LT(get_sock_wrapper().fd, 0);
    // Nobody listens: the connect fails, every time.
    for (int i = 0; i < 2; ++i) {
        query_outcome down = query_cfg("down");
        EXPECT_FALSE(down.result);
        EXPECT_EQ(down.calls, 0);
        EXPECT_LT(get_sock_wrapper().fd, 0);
    }
    bool connect_error = false, sock_null = false, send_failed = false;
    for (auto const& line : testing_support::local_log_lines()) {
        if (line.rfind("4 sock_wrapper: connect errcode ", 0) == 0) connect_error = true;
        if (line.rfind("4 nipc[sock_conf]: sock is null", 0) == 0) sock_null = true;
        if (line.rfind("4 nipc[sock_conf]: failed to send message (errcode=", 0) == 0) send_failed = true;
    }
    EXPECT_TRUE(connect_error);
    EXPECT_TRUE(sock_null);
    EXPECT_TRUE(send_failed);

    ASSERT_TRUE(device.start());
    script_cfg(json::array({{{"status", 0}}}));
    query_outcome back = query_cfg("back");
    EXPECT_TRUE(back.result);
    EXPECT_EQ(back.calls, 1);
    EXPECT_GE(get_sock_wrapper().fd, 0);
}

TEST_F(hub_transport, dropped_connection_fails_and_the_next_query_reconnects) {
    struct drop_case {
        char const* name;
        json arm;  // control request that makes the device drop the next frame
    };
    drop_case const cases[] = {
        {"drop_next", {{"cmd", "drop_next"}, {"count", 1}}},
        {"scripted drop", {{"cmd", "script"}, {"target", 3}, {"replies", json::array({{{"drop", true}}})}}},
    };
    uint64_t connections = 0;
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        script_cfg(json::array({{{"status", 0}}}));
        ASSERT_TRUE(query_cfg("warm").result);
        connections = accepted();
        ASSERT_EQ(device.control(c.arm).value("ok", false), true);
        query_outcome dropped = query_cfg("dropped");
        EXPECT_FALSE(dropped.result);
        EXPECT_EQ(dropped.calls, 0);
        EXPECT_LT(get_sock_wrapper().fd, 0);
        script_cfg(json::array({{{"status", 0}}}));
        EXPECT_TRUE(query_cfg("again").result);
        EXPECT_EQ(accepted(), connections + 1);
    }
}

// The first request after a device restart finds the old connection closed:
// a read is sent again on a new connection and answers at once; a change is
// never sent twice (it fails, and the next one goes out on a new connection).
TEST_F(hub_transport, a_read_after_a_device_restart_answers_at_once) {
    std::string const read = "CA|devsim-test|samples|#|OBJ_GET_ELEM_NAMES";
    std::string const change = "CA|devsim-test|samples|#|OBJ_CREATE|p1";
    ASSERT_TRUE(query_cfg(read).result);
    ASSERT_TRUE(device.stop() == 0 && device.start()) << device.output();
    query_outcome after_restart = query_cfg(read);
    EXPECT_TRUE(after_restart.result);
    EXPECT_EQ(after_restart.calls, 1);
    EXPECT_EQ(after_restart.status, 0);

    // Dropped by the device after it read the query, before any reply byte.
    ASSERT_EQ(device.control({{"cmd", "drop_next"}, {"count", 1}}).value("ok", false), true);
    EXPECT_TRUE(query_cfg(read).result);

    ASSERT_TRUE(device.stop() == 0 && device.start()) << device.output();
    device.control({{"cmd", "frames_clear"}});
    query_outcome lost = query_cfg(change);
    EXPECT_FALSE(lost.result);
    EXPECT_EQ(lost.calls, 0);
    EXPECT_TRUE(device.control({{"cmd", "frames"}})["frames"].empty());
    EXPECT_TRUE(query_cfg(change).result);
    ASSERT_EQ(device.control({{"cmd", "drop_next"}, {"count", 1}}).value("ok", false), true);
    EXPECT_FALSE(query_cfg("CA|devsim-test|samples|#|OBJ_CREATE|p2").result);
    EXPECT_EQ(device.control({{"cmd", "cfg_dump"}})["text"], "#!/usr/bin/clish\ndevsim-test|samples|#|OBJ_CREATE|p1\n");
}

TEST_F(hub_transport, offline_status_never_reaches_the_callback_other_failures_do) {
    // The remote-execution daemon is served by the device: switched offline it
    // answers status 8, which the transport swallows.
    ASSERT_EQ(device.control({{"cmd", "offline"}, {"target", 49}, {"value", true}}).value("ok", false), true);
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        EXPECT_FALSE(write_tacacs_log("u", "a", "offline"));
    }
    EXPECT_TRUE(device.control({{"cmd", "accounting"}})["records"].empty());
    EXPECT_GE(get_sock_wrapper().fd, 0) << "an offline target keeps the connection";
    bool offline_logged = false;
    for (auto const& line : testing_support::local_log_lines())
        if (line.rfind("4 nipc[sock_conf]: target offline", 0) == 0) offline_logged = true;
    EXPECT_TRUE(offline_logged);

    ASSERT_EQ(device.control({{"cmd", "offline"}, {"target", 49}, {"value", false}}).value("ok", false), true);
    {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        EXPECT_TRUE(write_tacacs_log("u", "a", "online"));
    }

    // A scripted status 8 is swallowed the same way; status 1 reaches the
    // callback, whose result is the query's.
    script_cfg(json::array({{{"status", 8}}, {{"status", 1}}, {{"status", 1}}}));
    query_outcome offline = query_cfg("x");
    EXPECT_FALSE(offline.result);
    EXPECT_EQ(offline.calls, 0);
    query_outcome refused = query_cfg("x", true);
    EXPECT_TRUE(refused.result);
    EXPECT_EQ(refused.calls, 1);
    EXPECT_EQ(refused.status, 1);
    EXPECT_FALSE(query_cfg("x", false).result);
}

TEST_F(hub_transport, a_target_nobody_serves_answers_offline) {
    message_s header{};
    header.code = 0x0101;
    header.target = 77;
    int calls = 0;
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    EXPECT_FALSE(hubrpc2_query_pure_(
        &header, nullptr, [&](message_s*) { return ++calls, true; }, 5000));
    EXPECT_EQ(calls, 0);
}

TEST_F(hub_transport, apply_command_reports_the_device_answer) {
    struct apply_case {
        char const* name;
        json scripted;
        bool result;
        json reply;
    };
    auto error = [](char const* message) { return json{{"error", {{"message", message}, {"status", 500}}}}; };
    apply_case const cases[] = {
        {"success", {{"status", 0}}, true, {{"data", {{"message", "ok"}, {"status", 200}}}}},
        {"refusal without text", {{"status", 1}}, false, error("unknown payload")},
        {"refusal text without NUL", {{"status", 1}, {"payload", "refused"}}, false, error("refused")},
        {"refusal text up to its NUL", {{"status", 2}, {"payload_hex", "6e6f0078797a"}}, false, error("no")},
        // The header says 3 bytes: the reader stops there although more follow.
        {"text longer than the header length",
         {{"status", 1}, {"payload", "refused"}, {"length", 3}},
         false,
         error("ref")},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        script_cfg(json::array({c.scripted}));
        json resp = json::object();
        bool result;
        {
            std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
            result = apply_command("wlc|x#ATTR_SET|a|b", resp);
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(resp, c.reply);
        // A crafted length leaves bytes behind on the connection: start afresh.
        testing_support::reset_plugin_sockets();
    }
}

}  // namespace
