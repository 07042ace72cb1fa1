/*
 * Checks the day entries of a schedule and collects each problem as a field name with details
 * instead of stopping at the first. validateOverlaps walks the entries, turns each into a DayCtx,
 * has parseDay convert its timers to sorted intervals in seconds, and passes those to
 * checkOverlaps. The shared state is the error list: a bad timer or an overlap is recorded only
 * there, so the final verdict depends on the list being empty as well as on the local flag. The
 * sorting must come before the overlap check, which makes a single pass.
 */
#include "configuration/schedulers/schedule-checks.h"

#include <algorithm>
#include <cctype>

namespace scheduler {

namespace {

// Strips blanks and tabs only. A line break stays, so "08:00:00" followed by one has nine
// characters and is refused by parseHMS.
std::string trimmed(std::string const& text) {
    size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

json error_of(std::string const& field, std::string const& msg, std::string const& type) {
    return validation_error(field, json{{"msg", msg}, {"type", type}});
}

// Index 2 with "timers" gives "days[2].timers"; with an empty member it gives "days[2]", the entry
// itself.
std::string day_field(size_t index, std::string const& member) {
    std::string field = "days[" + std::to_string(index) + "]";
    return member.empty() ? field : field + "." + member;
}

// A timer as the request wrote it: start-stop.
std::string timer_text(json const& timer) {
    // Call only for a timer that passed holds_times, since get throws on a value that is not text.
    return timer["start_time"].get<std::string>() + "-" + timer["stop_time"].get<std::string>();
}

bool holds_times(json const& timer) {
    return timer.is_object() && timer.contains("start_time") && timer["start_time"].is_string() &&
           timer.contains("stop_time") && timer["stop_time"].is_string();
}

}  // namespace

json validation_error(std::string const& field, json const& details) {
    return json{{"field", field}, {"details", details}};
}

std::optional<int32_t> parseHMS(std::string const& text) {
    std::string const t = trimmed(text);
    // The length test comes first because it makes every fixed index below valid. It also refuses
    // short forms such as "8:00:00".
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
    // The cast is needed because isdigit is undefined for negative char values, which bytes
    // outside ASCII can be.
    for (size_t i : {0, 1, 3, 4, 6, 7})
        if (!std::isdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
    auto two = [&t](size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); };
    int32_t const hours = two(0), minutes = two(3), seconds = two(6);
    // The largest accepted time is 23:59:59, or 86399; "24:00:00" is refused, so a timer cannot
    // end exactly at midnight.
    if (hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    // Example: "08:30:15" gives 28800 + 1800 + 15 = 30615.
    return hours * 3600 + minutes * 60 + seconds;
}

namespace detail {

std::optional<bool> readBool(json const& obj, std::string const& key, bool& ok) {
    ok = true;
    if (!obj.is_object() || !obj.contains(key)) return std::nullopt;
    json const& v = obj[key];
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_string()) {
        std::string const t = trimmed(v.get<std::string>());
        if (t == "true" || t == "1") return true;
        if (t == "false" || t == "0") return false;
    } else if (v.is_number_unsigned()) {
        return static_cast<int32_t>(v.get<uint64_t>()) != 0;
    } else if (v.is_number_integer()) {
        return static_cast<int32_t>(v.get<int64_t>()) != 0;
    }
    // Reached by other texts, fractions, arrays, objects and null. A null "all_day" is therefore
    // an error, whereas validateOverlaps treats null "timers" as absent.
    ok = false;
    return std::nullopt;
}

std::optional<std::vector<Interval>> parseDay(DayCtx const& day, json& errors) {
    std::vector<Interval> intervals;
    // An all-day entry returns before its timers are looked at, so bad ones among them go
    // unreported. When all_day has no value, the timers are checked as usual.
    if ((day.all_day && *day.all_day) || day.timers == nullptr) return intervals;
    json const& timers = *day.timers;
    if (!timers.is_array()) {
        errors.push_back(error_of(day_field(day.index, "timers"), "timers must be array", "WEB_TYPE"));
        return std::nullopt;
    }
    intervals.reserve(timers.size());
    for (size_t k = 0; k < timers.size(); ++k) {
        json const& timer = timers[k];
        if (!holds_times(timer)) {
            errors.push_back(error_of("timers", "start_time,stop_time must be strings", "WEB_TYPE"));
            // A bad timer is left out and the rest are still checked. The function then returns a
            // value all the same, so the caller learns of the problem only from `errors`.
            continue;
        }
        std::optional<int32_t> start = parseHMS(timer["start_time"].get<std::string>());
        std::optional<int32_t> stop = parseHMS(timer["stop_time"].get<std::string>());
        if (!start || !stop) {
            errors.push_back(error_of("timers", "start_time,stop_time must be HH:MM:SS", "WEB_TYPE"));
            continue;
        }
        // Example: 22:00:00 to 06:00:00 is 79200 to 21600 and is refused; such a span has to be
        // given as two timers in two entries.
        if (*stop < *start) {
            errors.push_back(error_of("stop_time", "stop_time before start_time (midnight passing not supported)",
                                      "WEB_TIME_RANGE"));
            continue;
        }
        if (*stop == *start) {
            errors.push_back(error_of("stop_time", "stop_time equal start_time", "WEB_TIME_RANGE"));
            continue;
        }
        // Keeps the place in the request, because skipped timers and the sorting below make the
        // position in `intervals` differ from it.
        intervals.push_back(Interval{*start, *stop, static_cast<int32_t>(k)});
    }
    // Stable, so timers with the same start stay in request order and the earlier one is named
    // first in an overlap.
    std::stable_sort(intervals.begin(), intervals.end(),
                     [](Interval const& a, Interval const& b) { return a.start < b.start; });
    return intervals;
}

void checkOverlaps(DayCtx const& day, std::vector<Interval> const& intervals, json& errors) {
    if (intervals.empty() || day.timers == nullptr) return;
    json const& timers = *day.timers;
    // Comparing neighbours alone would miss overlaps, so the furthest stop so far is carried
    // along. Example: with 08:00-18:00, 09:00-10:00 and 12:00-13:00, the third is compared with
    // 18:00, not 10:00, and both later timers are reported against the first.
    int32_t reach_stop = intervals.front().stop;
    int32_t reach_index = intervals.front().index;
    for (size_t n = 1; n < intervals.size(); ++n) {
        Interval const& next = intervals[n];
        if (next.start < reach_stop) {
            std::string const msg = "timers overlap (" + day.name + "): " + timer_text(timers[reach_index]) +
                                    " \xD0\xB8 " + timer_text(timers[next.index]);
            errors.push_back(validation_error(day_field(day.index, "timers"), json{{"msg", msg},
                                                                                   {"type", "WEB_TIME_OVERLAP"},
                                                                                   {"day_index", day.index},
                                                                                   {"timer_index_a", reach_index},
                                                                                   {"timer_index_b", next.index}}));
        }
        // On equal stops the earlier timer stays the one named in later errors.
        if (next.stop > reach_stop) {
            reach_stop = next.stop;
            reach_index = next.index;
        }
    }
}

}  // namespace detail

bool validateOverlaps(json const& args, json& errors) {
    // Errors the caller already had in an array are kept, and they too make the result false.
    if (!errors.is_array()) errors = json::array();
    if (!args.is_object() || !args.contains("days") || !args["days"].is_array()) {
        errors.push_back(error_of("days", "days must be array", "WEB_TYPE"));
        return false;
    }
    json const& days = args["days"];
    bool ok = true;
    for (size_t i = 0; i < days.size(); ++i) {
        json const& entry = days[i];
        if (!entry.is_object()) {
            errors.push_back(error_of(day_field(i, ""), "object expected", "WEB_TYPE"));
            ok = false;
            continue;
        }
        // Fresh for each entry, so no name or timers carry over. `timers` points into `args`,
        // which stays unchanged throughout the check.
        detail::DayCtx day;
        day.index = i;
        if (entry.contains("day_name")) {
            json const& name = entry["day_name"];
            if (name.is_string()) {
                day.name = name.get<std::string>();
            } else if (name.is_number_unsigned()) {
                day.name = std::to_string(static_cast<int32_t>(name.get<uint64_t>()));
            } else if (name.is_number_integer()) {
                day.name = std::to_string(static_cast<int32_t>(name.get<int64_t>()));
            } else {
                errors.push_back(error_of(day_field(i, "day_name"), "day_name must be string", "WEB_TYPE"));
                ok = false;
            }
        }
        bool read = true;
        day.all_day = detail::readBool(entry, "all_day", read);
        if (!read) {
            errors.push_back(error_of(day_field(i, "all_day"), "all_day must be boolean", "WEB_TYPE"));
            // No `continue` here: the timers of an entry with an unreadable all_day are checked
            // too, so one call reports both problems.
            ok = false;
        }
        if (entry.contains("timers") && !entry["timers"].is_null()) {
            if (entry["timers"].is_array()) {
                day.timers = &entry["timers"];
            } else {
                errors.push_back(error_of(day_field(i, "timers"), "timers must be array", "WEB_TYPE"));
                ok = false;
            }
        }
        std::optional<std::vector<detail::Interval>> intervals = detail::parseDay(day, errors);
        if (!intervals) {
            ok = false;
            continue;
        }
        detail::checkOverlaps(day, *intervals, errors);
    }
    // checkOverlaps and the per-timer checks do not touch `ok`, so the list has to be tested as
    // well.
    return ok && errors.empty();
}

}  // namespace scheduler
