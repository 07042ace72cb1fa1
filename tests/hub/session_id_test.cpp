// Every handler that acts for a session reads its id the same way: a sid
// that is not an integer within int is refused before anything is sent.
#include <gtest/gtest.h>

#include <string>

#include "core/hub-rpc2.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"

namespace {

using testing_support::scripted_hub;
using testing_support::temp_root;

TEST(session_id, handlers_refuse_a_sid_without_an_int_value_and_send_nothing) {
    // Declared before the hub, so the root is still there when the hub is destroyed.
    temp_root root;
    scripted_hub hub;
    struct method_case {
        char const* method;
        bool in_user;  // the sid is args.user.sid, else args.sid
        json args;
    };
    // Each row brings the method's other arguments along, so that the sid is what the refusal
    // names.
    method_case const methods[] = {
        {"configuration.commit", true, json::object()},
        {"administration.diagnostics.qiv_techsupport.start", true, json::object()},
        {"administration.diagnostics.qiv_techsupport.cancel", true, json::object()},
        {"administration.file_manager.device.unmount", true, {{"deviceName", "usb"}}},
        {"administration.diagnostics.qiv_monitor.start", true, {{"interface", "eth0"}, {"file", "flash:cap.pcap"}}},
        {"configuration.edit_mode.enable", false, json::object()},
        {"configuration.edit_mode.disable", false, json::object()},
        {"configuration.edit_mode.is_available", false, json::object()},
        {"configuration.user.change_password", false, {{"login", "admin"}, {"password", "Secret-42"}}},
        {"auth.logout", false, {{"session_id", 3}}},
    };
    // Two numbers far outside int, a fraction, 2^31 (one above the largest int) and 2^32 + 1,
    // which would turn into a believable 1 if it were cut to 32 bits.
    json const bad_sids[] = {1e30, -1e30, 1.5, 2147483648LL, 4294967297ull};
    for (auto const& m : methods) {
        for (auto const& sid : bad_sids) {
            SCOPED_TRACE(std::string(m.method) + " sid " + sid.dump());
            // A fresh copy for each value, so nothing set in one round carries over into the next.
            json args = m.args;
            args["user"] = {{"name", "admin"}, {"hostname", "10.0.0.5"}, {"edit_mode", "CA"}};
            if (m.in_user) {
                args["user"]["sid"] = sid;
            } else {
                // A good sid in the user object: a handler that looked there instead of at
                // args.sid would not refuse the call.
                args["user"]["sid"] = 4;
                args["sid"] = sid;
            }
            json req = {{"method", m.method}, {"args", args}};
            json resp = json::object();
            EXPECT_FALSE(hubrpc2_rpc_query(&req, &resp));
            std::string field = m.in_user ? "args.user.sid" : "args.sid";
            // The whole reply is compared, so the path in the message must name the field that was
            // really read and no further member may appear.
            EXPECT_EQ(resp, (json{{"error",
                                   {{"status", 400},
                                    {"message", "invalid type of field `" + field + "`. Type should be integer"}}}}));
        }
    }
    // Nothing reached the device: no query, no accounting record.
    EXPECT_TRUE(hub.requests().empty());
}

// The web server's session calls read their session number and pid the same
// way: no conversion of a number without an int value.
TEST(session_id, auth_calls_refuse_a_session_number_or_pid_without_an_int_value) {
    temp_root root;
    scripted_hub hub;
    struct method_case {
        char const* method;
        char const* field;
        json args;
    };
    // Good values for both numbers. Each round overwrites just one of them, so the error can only
    // name the field under test.
    json const login = {{"username", "admin"}, {"pid", 100}, {"session_id", 3}};
    // Calls that take both a session number and a pid have a row for each, which shows that the
    // two are checked separately.
    method_case const methods[] = {
        {"auth.login", "session_id", login},
        {"auth.login", "pid", login},
        {"auth.session.timer.update", "session_id", login},
        {"auth.session.timer.update", "pid", login},
        {"auth.clear_utmp", "session_id", {{"session_id", 3}}},
        {"auth.logout", "session_id", {{"sid", 4}, {"session_id", 3}}},
    };
    // The same kinds of value as for the sid: out of range, fractional, and just past what 31 or
    // 32 bits can hold.
    json const bad_values[] = {1e30, -1e30, 1.5, 2147483648LL, 4294967297ull};
    for (auto const& m : methods) {
        for (auto const& value : bad_values) {
            SCOPED_TRACE(std::string(m.method) + " " + m.field + " " + value.dump());
            json args = m.args;
            // Replaces the good value under that name; the other arguments stay as the row gives
            // them.
            args[m.field] = value;
            json req = {{"method", m.method}, {"args", args}};
            json resp = json::object();
            EXPECT_FALSE(hubrpc2_rpc_query(&req, &resp));
            EXPECT_EQ(resp, (json{{"error",
                                   {{"status", 400},
                                    {"message", "invalid type of field `args." + std::string(m.field) +
                                                    "`. Type should be integer"}}}}));
        }
        // A text is refused as a text.
        json args = m.args;
        // The text spells a valid integer, so a handler that converted strings would accept it.
        // Only the status is compared here, not the message.
        args[m.field] = "3";
        json req = {{"method", m.method}, {"args", args}};
        json resp = json::object();
        EXPECT_FALSE(hubrpc2_rpc_query(&req, &resp)) << m.method << " " << m.field;
        EXPECT_EQ(resp["error"]["status"], 400) << m.method << " " << m.field;
    }
    // Looked at after all rounds, so a single request sent by any of the refused calls fails the
    // test.
    EXPECT_TRUE(hub.requests().empty());
}

}  // namespace
