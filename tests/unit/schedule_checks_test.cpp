// The checks of a schedule's day entries: time form, start before stop,
// overlaps inside one entry, and the day names an entry may carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "configuration/schedulers/schedule-checks.h"
#include "configuration/schedulers/schedulers.h"

namespace {

json timer(char const* start, char const* stop) { return json{{"start_time", start}, {"stop_time", stop}}; }

// Builds one entry of args.days. The timers go in unchecked, so a case can also pass null or a
// text where an array belongs.
json day(json name, json timers) {
    json entry = {{"timers", std::move(timers)}};
    // A null name leaves the key out altogether; this is how a case makes a nameless entry.
    if (!name.is_null()) entry["day_name"] = std::move(name);
    return entry;
}

// A braced list of timers is always an array, one timer as well.
json day(json name, std::initializer_list<json> timers) { return day(std::move(name), json::array_t(timers)); }

// Works on its own copy of the entry. A null all_day is still stored as a member, which matters
// because the check refuses a null but accepts an entry without the member.
json with_all_day(json entry, json all_day) {
    entry["all_day"] = std::move(all_day);
    return entry;
}

// The shape shared by the errors that carry no positions: a field, then msg and type under
// details.
json err(std::string const& field, std::string const& msg, std::string const& type) {
    return json{{"field", field}, {"details", {{"msg", msg}, {"type", type}}}};
}

// a and b are "start-stop" texts, a being the timer that comes first after sorting by start. ia
// and ib are the places of these timers in the entry as it was written, not in sorted order, so a
// later timer written first gives 1 and 0.
json overlap(size_t day_index, std::string const& name, std::string const& a, std::string const& b, int ia, int ib) {
    return json{{"field", "days[" + std::to_string(day_index) + "].timers"},
                {"details",
                 {{"msg", "timers overlap (" + name + "): " + a + " \xD0\xB8 " + b},
                  {"type", "WEB_TIME_OVERLAP"},
                  {"day_index", day_index},
                  {"timer_index_a", ia},
                  {"timer_index_b", ib}}}};
}

// The field is a bare "stop_time" without a day index, so the same error is expected whichever
// entry holds the bad timer.
json const equal_error = err("stop_time", "stop_time equal start_time", "WEB_TIME_RANGE");
json const before_error =
    err("stop_time", "stop_time before start_time (midnight passing not supported)", "WEB_TIME_RANGE");
json const not_bool = err("days[0].all_day", "all_day must be boolean", "WEB_TYPE");
json const a_overlap_b = overlap(0, "monday", "08:00:00-12:00:00", "11:00:00-13:00:00", 0, 1);
// The two timers share the hour from 11:00 to 12:00. Several cases reuse them, so that an empty
// error list can only mean the sweep was skipped.
json const crossing = json::array({timer("08:00:00", "12:00:00"), timer("11:00:00", "13:00:00")});

TEST(schedule_checks, validate_overlaps) {
    struct check_case {
        char const* name;
        std::vector<json> days;  // args.days
        // The whole list in the order the check adds to it: with a bad all_day, for example, the
        // type error comes before the overlap.
        std::vector<json> errors;
    };
    // Stops are exclusive: a timer ending at 12:00 and one starting at 12:00 do not overlap. With
    // 08:00-12:00, 09:00-10:00 and 11:00-13:00, the third starts after the second has stopped but
    // before the first has, so comparing only neighbours would miss that pair. The malformed
    // "8:00:00" timer would cross 09:00-10:00 if it were kept; the single expected error shows
    // that it takes no part in the sweep.
    check_case const cases[] = {
        {"equal times", {day("monday", {timer("08:00:00", "08:00:00")})}, {equal_error}},
        {"reversed times", {day("monday", {timer("22:00:00", "02:00:00")})}, {before_error}},
        {"the longest timer", {day("monday", {timer("00:00:00", "23:59:59")})}, {}},
        {"touching timers",
         {day("monday", {timer("08:00:00", "12:00:00"), timer("12:00:00", "16:00:00")})},
         {}},
        {"one inside the first, one crossing it: both paired with the first",
         {day("monday", {timer("08:00:00", "12:00:00"), timer("09:00:00", "10:00:00"), timer("11:00:00", "13:00:00")})},
         {overlap(0, "monday", "08:00:00-12:00:00", "09:00:00-10:00:00", 0, 1),
          overlap(0, "monday", "08:00:00-12:00:00", "11:00:00-13:00:00", 0, 2)}},
        {"sorted by start before the sweep",
         {day("monday", {timer("11:00:00", "13:00:00"), timer("08:00:00", "12:00:00")})},
         {overlap(0, "monday", "08:00:00-12:00:00", "11:00:00-13:00:00", 1, 0)}},
        {"a timer written twice",
         {day("monday", {timer("08:00:00", "12:00:00"), timer("08:00:00", "12:00:00")})},
         {overlap(0, "monday", "08:00:00-12:00:00", "08:00:00-12:00:00", 0, 1)}},
        {"all day true: timers not looked at", {with_all_day(day("monday", crossing), true)}, {}},
        {"all day \"1\" reads true", {with_all_day(day("monday", crossing), "1")}, {}},
        {"all day 1 reads true", {with_all_day(day("monday", crossing), 1)}, {}},
        {"all day \" false \" reads false", {with_all_day(day("monday", crossing), " false ")}, {a_overlap_b}},
        {"all day 1.0: refused, the timers still swept",
         {with_all_day(day("monday", crossing), 1.0)},
         {not_bool, a_overlap_b}},
        {"all day null: refused", {with_all_day(day("monday", crossing), nullptr)}, {not_bool, a_overlap_b}},
        {"timers null is no timers", {day("monday", nullptr)}, {}},
        {"a nameless entry is \"?\"",
         {day(nullptr, crossing)},
         {overlap(0, "?", "08:00:00-12:00:00", "11:00:00-13:00:00", 0, 1)}},
        {"an integer day name is its decimal text",
         {day(7, crossing)},
         {overlap(0, "7", "08:00:00-12:00:00", "11:00:00-13:00:00", 0, 1)}},
        {"a day name of another type",
         {day(true, json::array())},
         {err("days[0].day_name", "day_name must be string", "WEB_TYPE")}},
        {"entries covering the same day are not compared",
         {day("monday", {timer("08:00:00", "12:00:00")}), day("monday-friday", {timer("09:00:00", "10:00:00")})},
         {}},
        {"the second entry's index",
         {day("monday", json::array()), day("sunday", crossing)},
         {overlap(1, "sunday", "08:00:00-12:00:00", "11:00:00-13:00:00", 0, 1)}},
        {"an entry that is not an object",
         {json("monday"), day("sunday", {timer("09:00:00", "09:00:00")})},
         {err("days[0]", "object expected", "WEB_TYPE"), equal_error}},
        {"timers not an array",
         {day("monday", "08:00:00")},
         {err("days[0].timers", "timers must be array", "WEB_TYPE")}},
        {"a timer without its stop, and one that is not an object",
         {day("monday", {json{{"start_time", "08:00:00"}}, json(3)})},
         {err("timers", "start_time,stop_time must be strings", "WEB_TYPE"),
          err("timers", "start_time,stop_time must be strings", "WEB_TYPE")}},
        {"a time that is not HH:MM:SS is left out of the sweep",
         {day("monday", {timer("8:00:00", "12:00:00"), timer("09:00:00", "10:00:00")})},
         {err("timers", "start_time,stop_time must be HH:MM:SS", "WEB_TYPE")}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        json errors = json::array();
        bool ok = scheduler::validateOverlaps(json{{"days", c.days}}, errors);
        EXPECT_EQ(errors, json(c.errors));
        // The result and the list must agree: true goes with an empty list and false with at least
        // one error.
        EXPECT_EQ(ok, c.errors.empty());
    }

    // An empty days array adds no error of its own, so the false comes from the element already
    // there. A caller that wants a verdict on one schedule has to pass a fresh list.
    json errors = json::array({"earlier"});
    EXPECT_FALSE(scheduler::validateOverlaps(json{{"days", json::array()}}, errors))
        << "errors already in the list count";
    // Null arguments, a missing days member and days given as text all end in the same error. The
    // list starts as a text here, and the check replaces it with an array before adding to it.
    for (json const& args : {json(nullptr), json::object(), json{{"days", "monday"}}}) {
        json e = "not a list";
        EXPECT_FALSE(scheduler::validateOverlaps(args, e));
        EXPECT_EQ(e, json::array({err("days", "days must be array", "WEB_TYPE")}));
    }
    // The table compares the check's message with the one built by overlap(), so fixing the bytes
    // between the two times here fixes them for both. They are written as escapes, independent of
    // the encoding of the source.
    std::string const msg = a_overlap_b["details"]["msg"];
    EXPECT_NE(msg.find(std::string("\x20\xD0\xB8\x20", 4)), std::string::npos);
}

TEST(schedule_checks, parse_hms) {
    struct hms_case {
        char const* text;
        // Seconds since midnight, or nothing for a refused text. The optional keeps midnight,
        // which is 0, apart from a failure.
        std::optional<int32_t> seconds;
    };
    // 12:30:15 is 12 * 3600 + 30 * 60 + 15 = 45015, and the last second of the day is 86399.
    // Blanks and tabs are dropped at both ends but not inside, each part needs two digits, and
    // 24:00:00 is refused, so a timer cannot stop at the end of the day.
    hms_case const cases[] = {
        {"00:00:00", 0},  {"23:59:59", 86399}, {" 08:00:00\t", 28800}, {"\t 12:30:15  ", 45015},
        {"24:00:00", {}}, {"8:00:00", {}},     {"08:00:60", {}},       {"08:60:00", {}},
        {"08:00", {}},    {"08-00-00", {}},    {"0a:00:00", {}},       {"", {}},
        {" \t ", {}},     {"08:00:00:", {}},   {"08 00:00", {}},
    };
    // The quotes in the failure text make leading and trailing blanks visible.
    for (auto const& c : cases) EXPECT_EQ(scheduler::parseHMS(c.text), c.seconds) << '"' << c.text << '"';
}

// 7 start days with 6 other stop days each give 42 ranges, and 10 single names follow. The
// positions checked below fit 6 * start + stop, less one when stop comes after start, counting
// monday as 0: tuesday-wednesday is 6 + 2 - 1 = 7 and sunday-saturday is 36 + 5 = 41.
TEST(schedule_checks, the_52_day_names) {
    auto const& names = scheduler_day_names();
    // Stops the test on a wrong size, because the fixed indexes and begin() + 42 below would
    // otherwise run past the end.
    ASSERT_EQ(names.size(), 52u);
    EXPECT_EQ(names[0], "monday-tuesday");
    EXPECT_EQ(names[5], "monday-sunday");
    EXPECT_EQ(names[6], "tuesday-monday");
    EXPECT_EQ(names[7], "tuesday-wednesday");
    EXPECT_EQ(names[41], "sunday-saturday");
    EXPECT_EQ(std::vector<std::string>(names.begin() + 42, names.end()),
              (std::vector<std::string>{"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday",
                                        "daily", "weekdays", "weekend"}));
    // A range may run over the end of the week. Names are lower case only, and a day is not paired
    // with itself.
    EXPECT_NE(std::find(names.begin(), names.end(), "friday-monday"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "Monday"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "monday-monday"), names.end());
}

}  // namespace
