// Reboot now, after a delay or at a date and time, cancel and read back,
// against the simulated device's system manager, in fixed time zones.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "core/top-mgr-wrappers.h"
#include "device_root.h"
#include "support/plugin_device.h"
#include "support/time_zone.h"
#include "syslog_lib.h"

namespace {

using testing_support::time_zone;

// Turns a time into the reply's form, in the zone of the running test. tm counts months from 0 and
// years from 1900, hence the offsets; seconds are dropped. 1924991940 in UTC gives minutes 59,
// hours 23, day 31, month 12, year 2030.
json schedule_of(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return json{{"minutes", local.tm_min},
                {"hours", local.tm_hour},
                {"day", local.tm_mday},
                {"month", local.tm_mon + 1},
                {"year", local.tm_year + 1900}};
}

json const kUser = {{"name", "admin"}, {"hostname", "192.0.2.7"}};
// One general answer for each refusal by the system manager; which call failed is told only in the
// syslog.
json const kExecutingFailed = {{"message", "executing failed"}, {"status", 500}};

// Counts lines, not occurrences: a line holding the text twice adds 1. The text may stand anywhere
// in the line.
size_t count_containing(std::vector<std::string> const& lines, std::string const& part) {
    size_t n = 0;
    for (auto const& l : lines)
        if (l.find(part) != std::string::npos) ++n;
    return n;
}

// The time zone is set before the device starts, which takes it over.
struct utc_zone {
    time_zone tz{"UTC0"};
};

// Base classes are built in the order listed, so utc_zone has to stay in front of plugin_device;
// swapped, the device fixture would be built before the zone is set.
class reload : public utc_zone, public testing_support::plugin_device {
protected:
    reload() { as.reset(); }  // requests carry their own args.user (with_user), or none
    // Runs the base setup first. Both syslog gates are opened because several tests count syslog
    // lines, which a closed gate would keep out.
    void SetUp() override {
        plugin_device::SetUp();
        testing_support::reset_plugin_sockets();
        syslog_flags_set(93, 2, true);
        syslog_flags_set(93, 3, true);
    }

    // Takes args by value, so the const case tables stay untouched, and overwrites any user or
    // breadcrumbs already in it. Tests for a missing user must therefore build their arguments
    // without it.
    json with_user(json args) {
        args["user"] = kUser;
        args["breadcrumbs"] = "System / Reload";
        return args;
    }
    // A fresh snapshot on each call: reload_time, which is -1 when nothing is scheduled, and the
    // lists of alarms and reboots the device has received so far.
    json state() { return device.control({{"cmd", "system_state"}}); }
    // Makes one named operation of the system manager fail, so a handler can be tested for what it
    // does after its arguments were accepted.
    void fault(std::string const& op) { device.control({{"cmd", "manager_fault"}, {"manager", "system"}, {"op", op}}); }
    std::string reason() { return testing_support::read_file(device::device_path("/mnt/critlog/.reload_reason.txt")); }
};

// No schedule is a success with an empty list under data, which a caller can tell from the error
// object of a failed read.
TEST_F(reload, nothing_scheduled_reads_back_as_an_empty_list) {
    EXPECT_EQ(call("system.reload.get.time"), json({{"data", json::array()}}));
    EXPECT_TRUE(last_result);
    EXPECT_EQ(call("system.reload.check_availability"), json({{"data", {{"message", "ok"}, {"status", 200}}}}));
    EXPECT_TRUE(last_result);
}

TEST_F(reload, in_time_round_trip_through_get_time) {
    struct delay_case {
        json minutes, hours;
        // Expected delay, whole minutes times 60 plus hours times 3600. A fraction is cut off, so
        // 5.7 minutes is 300 seconds, and a negative part is subtracted: -30 minutes and 1 hour
        // make 1800. A delay of zero is accepted.
        long seconds;
    } const cases[] = {
        {1, 0, 60}, {90, 0, 5400}, {0, 24, 86400}, {5.7, 0, 300}, {0, 0, 0}, {-30, 1, 1800},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.minutes.dump() + " min " + c.hours.dump() + " h");
        // The handler reads the clock somewhere between these two calls, so the held time is
        // checked against a range. For 90 minutes it lies from before + 5400 to after + 5400, even
        // if a second passes meanwhile.
        std::time_t before = std::time(nullptr);
        json r = call("system.reload.set.in_time", with_user({{"minutes", c.minutes}, {"hours", c.hours}}));
        std::time_t after = std::time(nullptr);
        ASSERT_TRUE(last_result) << r.dump();
        int64_t held = state()["reload_time"].get<int64_t>();
        EXPECT_GE(held, before + c.seconds);
        EXPECT_LE(held, after + c.seconds);
        // The reply is the read-back of the schedule.
        EXPECT_EQ(r, json({{"data", schedule_of(held)}}));
        EXPECT_EQ(call("system.reload.get.time"), r);
    }
    // Six schedules leave a single line, so each one replaces the stored reason instead of
    // appending to it.
    EXPECT_EQ(reason(), "WEB: System reboot initiated by user admin from 192.0.2.7\n");
    // The shutdown-timer alarm carries each new time.
    json alarms = state()["alarms"];
    ASSERT_EQ(alarms.size(), 6u);
    // The value depends on the clock and is taken from the alarm itself; this comparison fixes the
    // other fields and rules out extra ones. The value is checked on the last alarm.
    EXPECT_EQ(
        alarms[0],
        json({{"source", 92}, {"kind", 3}, {"value", alarms[0]["value"]}, {"name", "ALARM_ENVMON_SHUTDOWN_TIMER"}}));
    // An alarm value holds the low 32 bits of the time, so the held time is masked before
    // comparing.
    EXPECT_EQ(alarms[5]["value"].get<int64_t>(), state()["reload_time"].get<int64_t>() & 0xffffffff);
}

TEST_F(reload, at_time_reads_back_the_chosen_date_and_time) {
    // The last minute of a year exposes a shifted month or year: month 12 has to become tm_mon 11
    // on the way in and 12 again in the reply.
    json r = call("system.reload.set.at_time",
                  with_user({{"minutes", 59}, {"hours", 23}, {"day", 31}, {"month", 12}, {"year", 2030}}));
    ASSERT_TRUE(last_result) << r.dump();
    EXPECT_EQ(r, json({{"data", {{"minutes", 59}, {"hours", 23}, {"day", 31}, {"month", 12}, {"year", 2030}}}}));
    EXPECT_EQ(state()["reload_time"], 1924991940);  // 2030-12-31 23:59:00 UTC
    // The audit log writes the schedule it read back.
    EXPECT_EQ(count_containing(testing_support::local_log_lines(),
                               "on page 'System / Reload' scheduled device reload at 2030-12-31 23:59"),
              1u);

    // Fields out of range carry over: day 31 of February is in March.
    r = call("system.reload.set.at_time",
             with_user({{"minutes", 0}, {"hours", 12}, {"day", 31}, {"month", 2}, {"year", 2031}}));
    ASSERT_TRUE(last_result);
    // February 2031 has 28 days, so day 31 is 31 - 28 = 3 days into March. The reply shows the
    // date in force, not the one sent.
    EXPECT_EQ(r["data"], json({{"minutes", 0}, {"hours", 12}, {"day", 3}, {"month", 3}, {"year", 2031}}));
}

TEST_F(reload, at_time_in_the_past_is_expired) {
    // A schedule is put in place first, so the final comparison of states would notice a refused
    // request that cleared or replaced it.
    ASSERT_TRUE(call("system.reload.set.in_time", with_user({{"minutes", 30}, {"hours", 0}})).contains("data"));
    json before = state();
    // Yesterday is built by taking 1 from the day. On the first of a month that sends day 0, which
    // carries back to the last day of the month before and is still past.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    struct past_case {
        char const* name;
        json args;
    } const cases[] = {
        {"a year ago", {{"minutes", 0}, {"hours", 0}, {"day", 1}, {"month", 1}, {"year", local.tm_year + 1900 - 1}}},
        {"yesterday",
         {{"minutes", local.tm_min},
          {"hours", local.tm_hour},
          {"day", local.tm_mday - 1},
          {"month", local.tm_mon + 1},
          {"year", local.tm_year + 1900}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        json r = call("system.reload.set.at_time", with_user(c.args));
        EXPECT_FALSE(last_result);
        EXPECT_EQ(r, json({{"error", {{"message", "this date and time is expired"}, {"status", 400}}}}));
    }
    // No alarm raised, the schedule unchanged.
    EXPECT_EQ(state(), before);
}

TEST_F(reload, at_time_follows_the_wall_clock_in_daylight_saving_time) {
    // Replaces the fixture's UTC once the device is up. In this notation CET-1 lies one hour east
    // of UTC; summer time runs from the last Sunday of March to the last Sunday of October.
    time_zone cet{"CET-1CEST,M3.5.0,M10.5.0/3"};
    struct dst_case {
        char const* name;
        int month;
        int64_t utc;
    } const cases[] = {
        {"summer, CEST", 7, 1940666400},  // 2031-07-01 12:00 CEST = 10:00 UTC
        {"winter, CET", 1, 1925031600},   // 2031-01-01 12:00 CET = 11:00 UTC
    };
    // Noon is asked for on both dates. They are 181 days apart, yet the two UTC values differ by
    // one hour less, 15634800 seconds, because of summer time. A fixed offset would miss one of
    // them.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        json r = call("system.reload.set.at_time",
                      with_user({{"minutes", 0}, {"hours", 12}, {"day", 1}, {"month", c.month}, {"year", 2031}}));
        ASSERT_TRUE(last_result) << r.dump();
        EXPECT_EQ(state()["reload_time"], c.utc);
        EXPECT_EQ(r["data"], json({{"minutes", 0}, {"hours", 12}, {"day", 1}, {"month", c.month}, {"year", 2031}}));
    }
}

TEST_F(reload, cancel_raises_the_alarm_and_clears_the_schedule) {
    ASSERT_TRUE(call("system.reload.set.in_time", with_user({{"minutes", 10}, {"hours", 1}})).contains("data"));
    // Kept for the comparison after the cancel. The check that it is not empty stops two missing
    // reasons from passing as equal.
    std::string kept = reason();
    ASSERT_FALSE(kept.empty());

    json r = call("system.reload.cancel", with_user(json::object()));
    ASSERT_TRUE(last_result);
    EXPECT_EQ(r, json({{"data", {{"message", "ok"}, {"status", 200}}}}));
    json s = state();
    EXPECT_EQ(s["reload_time"], -1);
    // One alarm came from scheduling and one from cancelling. The assertion also guards the index
    // below.
    ASSERT_EQ(s["alarms"].size(), 2u);
    // Cancelling sends -1 as the time, which as an unsigned 32-bit value is 0xffffffff.
    EXPECT_EQ(s["alarms"][1]["value"], 0xffffffffu);
    EXPECT_EQ(call("system.reload.get.time"), json({{"data", json::array()}}));
    EXPECT_EQ(count_containing(testing_support::local_log_lines(), "on page 'System / Reload' canceled device reload"),
              1u);
    // Cancelling leaves the reason of the schedule as it was.
    EXPECT_EQ(reason(), kept);

    // Nothing scheduled: the cancel still raises the alarm and succeeds.
    call("system.reload.cancel", with_user(json::object()));
    EXPECT_TRUE(last_result);
    EXPECT_EQ(state()["alarms"].size(), 3u);
}

TEST_F(reload, argument_refusals) {
    // These cases bypass with_user so that the user can be left out or incomplete. The message is
    // only a fragment to look for: the path of the missing argument, or the type found where a
    // number was needed.
    struct refusal_case {
        char const* method;
        json args;
        std::string message;
    } const cases[] = {
        {"system.reload.set.in_time",
         {{"minutes", "5"}, {"hours", 0}, {"user", kUser}},
         "expected, actual type: string"},
        {"system.reload.set.in_time", {{"minutes", 5}, {"user", kUser}}, "args.hours"},
        {"system.reload.set.in_time", {{"minutes", 5}, {"hours", 0}}, "args.user"},
        {"system.reload.set.at_time",
         {{"minutes", 5}, {"hours", 0}, {"day", 1}, {"month", 1}, {"user", kUser}},
         "args.year"},
        {"system.reload", {{"user", {{"name", "admin"}}}}, "args.user.hostname"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.args.dump());
        json r = call(c.method, c.args);
        EXPECT_FALSE(last_result);
        ASSERT_TRUE(r.contains("error"));
        EXPECT_EQ(r["error"]["status"], 400);
        EXPECT_NE(r["error"]["message"].get<std::string>().find(c.message), std::string::npos) << r.dump();
    }
    // Looked at once after all refusals: no schedule, reboot or alarm means the arguments are
    // checked before the system manager is asked for anything.
    json s = state();
    EXPECT_EQ(s["reload_time"], -1);
    EXPECT_EQ(s["reboots"], json::array());
    EXPECT_EQ(s["alarms"], json::array());
}

TEST_F(reload, system_manager_refusals_answer_executing_failed) {
    // Here op is the manager operation made to fail and line is the syslog text it must cause.
    // Schedule and cancel share set_reload_time, since a cancel is a schedule set to -1.
    struct refusal_case {
        char const* name;
        char const* op;
        char const* method;
        json args;
        char const* line;
    } const cases[] = {
        {"reboot", "reload", "system.reload", json::object(), "top_mgr_reload_system() failed"},
        {"schedule",
         "set_reload_time",
         "system.reload.set.in_time",
         {{"minutes", 1}, {"hours", 0}},
         "top_mgr_set_reload_time() failed"},
        {"cancel", "set_reload_time", "system.reload.cancel", json::object(), "top_mgr_set_reload_time() failed"},
        {"read-back", "get_reload_time", "system.reload.get.time", json::object(), "top_mgr_get_reload_time() failed"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Schedule and cancel write the same text, so by the third case an earlier line already
        // matches. Comparing with the count before the call shows that this case added exactly
        // one.
        size_t before = count_containing(testing_support::syslog_lines(), c.line);
        fault(c.op);
        json r = call(c.method, with_user(c.args));
        EXPECT_FALSE(last_result);
        EXPECT_EQ(r, json({{"error", kExecutingFailed}}));
        EXPECT_EQ(count_containing(testing_support::syslog_lines(), c.line), before + 1);
    }
    EXPECT_EQ(state()["reboots"], json::array());
    // The handler's own reboot line is written only once the reboot was accepted.
    EXPECT_EQ(count_containing(testing_support::local_log_lines(), "on page 'System / Reload' initiated system reboot"),
              0u);
}

TEST_F(reload, a_reason_that_cannot_be_stored_stops_the_reboot) {
    // A directory where the reason file should be.
    ASSERT_TRUE(device::make_dirs(device::device_path("/mnt/critlog/.reload_reason.txt")));
    // The reason is stored before the manager is called, both for a reboot and for a schedule, so
    // a failed write ends the request with nothing begun.
    call("system.reload", with_user(json::object()));
    EXPECT_FALSE(last_result);
    call("system.reload.set.in_time", with_user({{"minutes", 1}, {"hours", 0}}));
    EXPECT_FALSE(last_result);
    json s = state();
    EXPECT_EQ(s["reboots"], json::array());
    EXPECT_EQ(s["reload_time"], -1);
    // The cancel writes no reason and still goes ahead.
    call("system.reload.cancel");
    // This cancel carried no user either, which the scheduling methods would have refused.
    EXPECT_TRUE(last_result);
}

TEST_F(reload, reboot_now_is_recorded_with_its_reason_lines_and_accounting_records) {
    json request = {{"method", "system.reload"}, {"args", with_user(json::object())}};
    json reply;
    // Sends a complete request through the query entry point, so the dispatcher's notice and the
    // handler's own both take place.
    EXPECT_TRUE(hubrpc2_rpc_query(&request, &reply));
    // An accepted reboot leaves both keys out of the reply; success shows only in the return
    // value.
    EXPECT_FALSE(reply.contains("data"));
    EXPECT_FALSE(reply.contains("error"));

    EXPECT_EQ(reason(), "WEB: System reboot initiated by user admin from 192.0.2.7\n");
    json s = state();
    ASSERT_EQ(s["reboots"].size(), 1u);
    EXPECT_EQ(s["reboots"][0]["flags"], 17);

    // The dispatcher's notice (JSON texts, before the handler) and the handler's (plain texts).
    std::string const dispatcher =
        "user '\"admin\"' with IP '\"192.0.2.7\"' on page '\"System / Reload\"' initiated system reboot";
    // Without the JSON quotes this text is no part of the dispatcher's, nor the other way round,
    // so each count of 1 below belongs to one writer.
    std::string const handler = "user 'admin' with IP '192.0.2.7' on page 'System / Reload' initiated system reboot";
    auto syslog = testing_support::syslog_lines();
    auto local = testing_support::local_log_lines();
    EXPECT_EQ(count_containing(syslog, "7 %WEB-D-CRIT: " + dispatcher), 1u);
    EXPECT_EQ(count_containing(syslog, "7 %WEB-D-CRIT: " + handler), 1u);
    EXPECT_EQ(count_containing(local, "2 " + dispatcher + " ["), 1u);
    EXPECT_EQ(count_containing(local, "2 " + handler + " ["), 1u);

    json records = device.control({{"cmd", "accounting"}})["records"];
    // The order is fixed: the dispatcher's record with JSON texts comes first, the handler's with
    // plain texts second.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["user"], "\"admin\"");
    EXPECT_EQ(records[0]["action"], "initiated system reboot on page \"System / Reload\"");
    EXPECT_EQ(records[1]["user"], "admin");
    EXPECT_EQ(records[1]["address"], "192.0.2.7");
    EXPECT_EQ(records[1]["action"], "initiated system reboot on page System / Reload");
}

TEST_F(reload, control_characters_cannot_forge_a_log_line) {
    json args = with_user(json::object());
    // Written out raw, the line break would end the entry and let the rest start a line of its own
    // that looks like a critical notice.
    args["breadcrumbs"] = "System\n7 %WEB-D-CRIT: forged";
    call("system.reload", args);
    // The odd page name does not get the request refused. The loop then tests only how lines
    // begin, so the text may still appear inside one.
    ASSERT_TRUE(last_result);
    for (auto const& l : testing_support::syslog_lines()) EXPECT_NE(l.rfind("7 %WEB-D-CRIT: forged", 0), 0u);
}

TEST(reload_reason, text_of_user_and_host) {
    // The text has no line break at its end, while the stored file does, so the break is added
    // when writing. An empty user is not replaced and leaves two spaces in a row.
    EXPECT_EQ(reload_reason_text("admin", "192.0.2.7"), "WEB: System reboot initiated by user admin from 192.0.2.7");
    EXPECT_EQ(reload_reason_text("", "192.0.2.7"), "WEB: System reboot initiated by user  from 192.0.2.7");
}

}  // namespace
