/*
 * Reboots the device through the system manager or sets, cancels and reads its reboot time. The
 * two setters turn their arguments into one absolute time and meet in schedule, which raises the
 * alarm, hands the time to the manager and answers with the read-back of
 * rpc_system_reload_get_time. The value -1 means "no schedule" on the whole path: cancel sends it,
 * the reader answers it with an empty array, and the setters refuse a time that equals it.
 */
#include "system/system-reload.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "alarm.h"
#include "core/checks.h"
#include "core/core.h"
#include "core/log.h"
#include "core/reply.h"
#include "core/top-mgr-wrappers.h"
#include "utils/utils.h"
#include "web-log/web-log-text.h"
#include "web-log/web-log.h"

namespace {

// An array and not a pointer, because send_reload_alarm takes its size with sizeof: 27 characters
// and the closing NUL make 28.
constexpr char const kShutdownAlarm[] = "ALARM_ENVMON_SHUTDOWN_TIMER";
constexpr uint32_t kAlarmSource = 92;
constexpr uint32_t kAlarmKind = 3;

// A number argument as a 32-bit signed integer: a fraction is dropped, and a
// value beyond the range is held at its end.
int int_arg(json const& value) {
    if (value.is_number_float()) {
        // 2.9 becomes 2 and -2.9 becomes -2. The limits are tested before the cast, since
        // converting a double that int cannot hold is undefined.
        double d = std::trunc(value.get<double>());
        // Not-a-number fails both comparisons below and would reach the cast, so it is caught
        // first.
        if (std::isnan(d)) return 0;
        if (d <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
        if (d >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
        return static_cast<int>(d);
    }
    // Unsigned values are handled apart from signed ones: read as int64_t, one above its maximum
    // would turn negative and end at the wrong limit.
    if (value.is_number_unsigned()) {
        auto u = value.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                          : static_cast<int>(u);
    }
    auto i = value.get<int64_t>();
    if (i < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    if (i > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(i);
}

// Callers check both user texts beforehand; [] on a const object must not meet a missing key.
std::string user_text(json const& req, char const* name) { return req["args"]["user"][name].get<std::string>(); }

// The read-back that answers a successful schedule.
mgr_callback read_back(json const& req, json& resp) {
    // The callback holds references, so req and resp must live until it has run.
    return [&req, &resp](void*) { return rpc_system_reload_get_time(req, resp); };
}

bool schedule(json const& req, json& resp, std::time_t target) {
    long time = static_cast<long>(target);
    // The alarm precedes the manager's query, and its outcome has no influence on the answer.
    send_reload_alarm(time);
    return hubrpc2_query_system_reload_set_time(time, user_text(req, "name"), user_text(req, "hostname"),
                                                read_back(req, resp));
}

}  // namespace

void send_reload_alarm(long const& time) {
    alarm_s alarm;
    // Clears the fields that are not set below, so that no stack content goes out with the alarm.
    std::memset(&alarm, 0, sizeof alarm);
    alarm.source = kAlarmSource;
    alarm.kind = kAlarmKind;
    // The alarm carries the low 32 bits only: the -1 of a cancel arrives as 4294967295.
    alarm.value = static_cast<uint32_t>(static_cast<uint64_t>(time) & 0xffffffffu);
    alarm.name = kShutdownAlarm;
    alarm.name_size = sizeof kShutdownAlarm;
    if (alarm_send(&alarm) != 0) WEB_LOG_ERROR("%s: alarm_send failed", __func__);
}

bool rpc_system_reload(json const& req, json& resp) {
    if (!check_contains(req, resp, json{{"args.user.name", ""}, {"args.user.hostname", ""}})) return false;
    std::string name = user_text(req, "name");
    std::string host = user_text(req, "hostname");
    // The manager is asked first; a refusal returns here, so the notices below are written only
    // for a reboot it accepted.
    if (!hubrpc2_query_system_reload(name, host, [](void*) { return true; })) return false;

    // The same notice as the dispatcher's, with the plain texts; control
    // characters are escaped so that no text can end the line and forge another.
    std::string user, address, page;
    get_log_identity(req["args"], user, address, page);
    WEB_LOG_CRITICAL(weblog::format(
        "user '%s' with IP '%s' on page '%s' initiated system reboot", weblog_audit::escape_controls(name).c_str(),
        weblog_audit::escape_controls(host).c_str(), weblog_audit::escape_controls(page).c_str()));
    write_tacacs_log(name, host,
                     join_strings({"initiated system reboot on page", weblog_audit::escape_controls(page)}, " "));
    return true;
}

bool rpc_system_reload_set_in_time(json const& req, json& resp) {
    json const spec = {{"args.minutes", 0}, {"args.hours", 0}, {"args.user.name", ""}, {"args.user.hostname", ""}};
    if (!check_contains(req, resp, spec)) return false;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    local.tm_min += int_arg(req["args"]["minutes"]);
    local.tm_hour += int_arg(req["args"]["hours"]);
    // mktime carries overflowing fields upwards: 23:50 plus 20 minutes is minute 70 of hour 23 and
    // becomes 00:10 of the next day. The daylight-saving flag is still the one of the current
    // time, so the sum is read with the clock offset in force now.
    std::time_t target = std::mktime(&local);
    // -1 is the system manager's "no schedule": a time it cannot tell apart is refused.
    if (target == static_cast<std::time_t>(-1)) return rpc_generic_error(resp, "invalid date and time");
    return schedule(req, resp, target);
}

bool rpc_system_reload_set_at_time(json const& req, json& resp) {
    json const spec = {{"args.minutes", 0}, {"args.hours", 0},      {"args.day", 0},           {"args.month", 0},
                       {"args.year", 0},    {"args.user.name", ""}, {"args.user.hostname", ""}};
    if (!check_contains(req, resp, spec)) return false;
    json const& args = req["args"];
    std::tm local{};
    local.tm_min = int_arg(args["minutes"]);
    local.tm_hour = int_arg(args["hours"]);
    local.tm_mday = int_arg(args["day"]);
    // struct tm counts months from 0 and years from 1900: March 2030 is stored as 2 and 130.
    local.tm_mon = int_arg(args["month"]) - 1;
    local.tm_year = int_arg(args["year"]) - 1900;
    local.tm_sec = 0;
    // The wall-clock time the user chose, daylight-saving time or not.
    local.tm_isdst = -1;
    // Fields outside their range are carried over and not refused: 31 April is taken as 1 May.
    std::time_t target = std::mktime(&local);
    if (target == static_cast<std::time_t>(-1)) return rpc_generic_error(resp, "invalid date and time");
    // Seconds are 0 in the target, so the current minute already counts as expired once its first
    // second has passed.
    if (target < std::time(nullptr)) return rpc_generic_error(resp, "this date and time is expired");
    return schedule(req, resp, target);
}

bool rpc_system_reload_cancel(json const&, json& resp) {
    // Alarm and manager both get -1. The manager's call takes no user texts here, and its callback
    // confirms the cancel without reading the schedule back.
    send_reload_alarm(-1);
    return hubrpc2_query_system_reload_set_time(-1, [&resp](void*) { return rpc_generic_success(resp); });
}

bool rpc_system_reload_get_time(json const&, json& resp) {
    return hubrpc2_query_system_reload_get_time([&resp](void* data) {
        // Without data there is no time to read; false is returned and resp stays as it was.
        if (data == nullptr) return false;
        auto time = static_cast<std::time_t>(*static_cast<int64_t const*>(data));
        // An empty array tells the front-end that nothing is scheduled; a set time is an object.
        if (time == -1) return rpc_success(resp, json::array());
        std::tm local{};
        if (localtime_r(&time, &local) == nullptr) return false;
        // Undoes the shifts of rpc_system_reload_set_at_time, so month and year come back as they
        // were given. Seconds are left out, so a reboot set by delay is shown to the minute.
        return rpc_success(resp, json{{"minutes", local.tm_min},
                                      {"hours", local.tm_hour},
                                      {"day", local.tm_mday},
                                      {"month", local.tm_mon + 1},
                                      {"year", local.tm_year + 1900}});
    });
}

// Success without any test: an answer is itself the sign of availability.
bool rpc_system_reload_check_availability(json const&, json& resp) { return rpc_generic_success(resp); }
