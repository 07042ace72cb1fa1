// SSID schedules on the family engine: a list "schedulers" with no area, each
// schedule's inner list "days" keyed by day name (attribute all-day), each
// day's inner list "timers" whose elements are created from the text
// "start-time HH:MM:SS stop-time HH:MM:SS". Reads walk the three levels;
// set_one rewrites the whole list of days in one transaction.
#include "configuration/schedulers/schedulers.h"

#include <cstring>
#include <ctime>
#include <utility>

#include "configuration/schedulers/schedule-checks.h"
#include "core/checks.h"
#include "core/records.h"
#include "core/reply.h"
#include "core/validation.h"
#include "core/web-validators.h"
#include "qivconfig_wlc_scheduler.h"
#include "utils/conversions.h"

namespace {

struct weekday {
    size_t length;
    char const* text;
};
constexpr weekday kWeekdays[7] = {{6, "monday"}, {7, "tuesday"},  {9, "wednesday"}, {8, "thursday"},
                                  {6, "friday"}, {8, "saturday"}, {6, "sunday"}};

std::vector<std::string> build_day_names() {
    std::vector<std::string> names;
    for (auto const& first : kWeekdays)
        for (auto const& last : kWeekdays)
            if (first.text != last.text)
                names.push_back(std::string(first.text, first.length) + "-" + std::string(last.text, last.length));
    for (auto const& day : kWeekdays) names.emplace_back(day.text, day.length);
    for (char const* group : {"daily", "weekdays", "weekend"}) names.emplace_back(group);
    return names;
}

// The path of a schedule's days: schedulers|<id>|days, and with `day` the
// day's own path or (with `timers`) its timers. The builder joins its
// non-empty slots in order, so the five components take the slots from the
// area on.
attr_params days_path(std::string const& mode, std::string const& id, std::string const& day = "",
                      bool timers = false) {
    if (timers) return attr_params{mode, "schedulers", id, "days", day, "timers"};
    return attr_params{mode, "", "schedulers", id, "days", day};
}

// A time of the record: hours, minutes and seconds taken one by one into a
// zeroed struct tm, so that nothing else of the wire (its zone pointer)
// reaches the C library.
std::string time_text(QIVconfig_tm_s const& wire) {
    std::tm tm{};
    tm.tm_hour = int32_t{wire.tm_hour};
    tm.tm_min = int32_t{wire.tm_min};
    tm.tm_sec = int32_t{wire.tm_sec};
    char text[32] = {};
    stringize_time(&tm, text, sizeof text);
    return text;
}

json timer2json(QIVconfig_wlc_scheduler_timer_s const& r) {
    return json{{"start_time", time_text(r.start)}, {"stop_time", time_text(r.stop)}};
}

bool read_days(json& object, std::string const& mode, json& error) {
    std::string const id = object.value("id", "");
    json days;
    if (!get_days_for_scheduler(days, mode, id)) {
        error = std::move(days);
        return false;
    }
    object["days"] = std::move(days);
    return true;
}

void check_day_name(json& errors, json const& entry) {
    if (entry.contains("day_name") && !entry["day_name"].is_string())
        errors.push_back(validation_error("day_name", "argument not found"));
    else
        qiv_check_args_and_check_value_in(errors, entry, "day_name", scheduler_day_names());
}

// The field checks of the day entries, then the time checks. An entry that
// holds all_day as text and timers as an array is checked whole; every
// other entry has its day name checked (an entry without one is refused:
// the name goes into the commands' paths).
void check_days(json& errors, json const& args) {
    if (safe_contains_is_array(args, "days")) {
        for (auto const& entry : args["days"]) {
            if (!entry.is_object()) continue;
            if (!safe_contains(entry, "all_day") || !safe_contains_is_array(entry, "timers")) {
                check_day_name(errors, entry);
                continue;
            }
            if (entry["all_day"] == "true" && !entry["timers"].empty())
                errors.push_back(validation_error(
                    "timers", json{{"msg", "Can't mix all_day with timers"}, {"type", "WEB_ALL_DAY_TIMERS_MIX"}}));
            check_day_name(errors, entry);
            web_validate_bool(errors, entry, "all_day");
            for (auto const& timer : entry["timers"]) {
                if (!timer.is_object()) continue;
                web_validate_string(errors, timer, "start_time", "TYPE_DATE_TIME");
                web_validate_string(errors, timer, "stop_time", "TYPE_DATE_TIME");
            }
        }
    }
    scheduler::validateOverlaps(args, errors);
}

// Clears the days, then per entry its day and its all-day mark or its timers.
void day_commands(std::vector<std::string>& commands, json const& args, attr_params const& path) {
    std::string const& id = path.object_id;
    commands.push_back(days_path("", id).perform_operation(OBJ_DEFAULT));
    if (!safe_contains_is_array(args, "days")) return;
    for (auto const& entry : args["days"]) {
        if (!safe_contains(entry, "day_name")) continue;
        std::string const day = entry["day_name"];
        attr_params create = days_path("", id);
        create.value2 = day;
        commands.push_back(create.perform_operation(OBJ_CREATE));
        if (!safe_contains(entry, "all_day")) continue;
        if (entry["all_day"] == "true") {
            attr_params all_day = days_path("", id, day);
            all_day.attribute = "all-day";
            all_day.value2 = "true";
            commands.push_back(all_day.perform_operation(ATTR_SET));
        } else if (safe_contains_is_array(entry, "timers")) {
            for (auto const& timer : entry["timers"]) {
                attr_params t = days_path("", id, day, true);
                t.name = "start-time " + get_value_from_args(timer, "start_time") + " stop-time " +
                         get_value_from_args(timer, "stop_time");
                commands.push_back(t.perform_operation(OBJ_CREATE));
            }
        }
    }
}

family_desc make_family() {
    family_desc f;
    f.prefix = "configuration.wlc.schedulers_ssid";
    f.area = "";
    f.list = "schedulers";
    f.id_type = "TYPE_RESTRICTED_NAME_NO_ANY";
    f.record_size = sizeof(QIVconfig_wlc_scheduler_s);
    f.reader_limit = QIVCONFIG_WLC_SCHEDULERS_MAX;
    f.max_count = 10;
    f.decode = [](unsigned char const* record) {
        return json{{"id", record_text(reinterpret_cast<QIVconfig_wlc_scheduler_s const*>(record)->name)}};
    };
    f.nested_read = read_days;
    f.not_found = "schedule not found";
    f.already_created = "schedule already created";
    f.create_reply = reply_with::get_one;
    f.set_one_args = {{"args.days", json::array()}};
    f.check = check_days;
    f.commands = day_commands;
    f.deletion = delete_with::object_list;
    return f;
}

// Copies keep the family's shared texts.
family_desc make_copy_family() {
    family_desc f = make_family();
    f.already_created = "profile already created";
    return f;
}

}  // namespace

family_desc const& schedulers_family() {
    static family_desc const family = make_family();
    return family;
}

std::vector<std::string> const& scheduler_day_names() {
    static std::vector<std::string> const names = build_day_names();
    return names;
}

bool get_all_schedulers(json& out, std::string const& mode) {
    return family_read(schedulers_family(), mode, json::object(), out);
}

bool schedule_named(json const& id, std::string const& mode, json& error) {
    error = json::object();
    if (!check_contains(json{{"id", id}}, error, {{"id", ""}}) || !check_mode_sendable(error, mode)) return false;
    family_desc const& f = schedulers_family();
    json found;
    if (!family_look_up(f, json{{"user", {{"edit_mode", mode}}}}, id.get<std::string>(), found, error)) return false;
    return !found.is_null() || rpc_generic_error(error, f.not_found);
}

bool get_days_for_scheduler(json& out, std::string const& mode, std::string const& id) {
    attr_params p = days_path(mode, id);
    p.value2 = "all";
    json days;
    if (!get_record_list<QIVconfig_wlc_scheduler_day_s>(
            p.perform_operation(OBJ_GET_BY_FILTER), QIVCONFIG_WLC_SCHEDULER_DAYS_MAX, days,
            [](QIVconfig_wlc_scheduler_day_s const& r) {
                return json{{"day_name", record_text(r.day_name)}, {"all_day", r.all_day != 0}};
            })) {
        out = std::move(days);
        return false;
    }
    // The days' reply is done with: their timers are read now.
    for (auto& day : days) {
        json timers;
        if (!get_timers_for_day(timers, mode, id, day["day_name"])) {
            out = std::move(timers);
            return false;
        }
        day["timers"] = std::move(timers);
    }
    out = std::move(days);
    return true;
}

bool get_timers_for_day(json& out, std::string const& mode, std::string const& id, std::string const& day) {
    attr_params p = days_path(mode, id, day, true);
    p.value2 = "all";
    return get_record_list<QIVconfig_wlc_scheduler_timer_s>(p.perform_operation(OBJ_GET_BY_FILTER),
                                                            QIVCONFIG_WLC_SCHEDULER_TIMERS_MAX, out, timer2json);
}

bool rpc_scheduler_ssid_copy(json const& req, json& resp) {
    static family_desc const family = make_copy_family();
    return family_copy(family, req, resp);
}
