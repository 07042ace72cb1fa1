// The checks of an SSID schedule's day entries beyond the type of single
// fields: the form of a time of day, the order of start and stop in one
// timer, and overlaps between the timers of one day entry. Two entries that
// cover the same weekday are never compared.
//
// Every problem is appended to the error list as
// {"field": field, "details": {"msg", "type", ...}} and the checks go on, so
// one call reports all problems of all entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace scheduler {

// {"field": field, "details": details}.
json validation_error(std::string const& field, json const& details);

// Seconds after midnight of a time written HH:MM:SS (blanks and tabs around
// it ignored); none for any other text or a value out of range.
std::optional<int32_t> parseHMS(std::string const& text);

// Checks args.days into errors (replaced by an empty array when it is not
// one). True only when no check failed and errors is empty at the end.
bool validateOverlaps(json const& args, json& errors);

namespace detail {

// One day entry while it is checked.
struct DayCtx {
    size_t index = 0;              // place in days, from 0
    std::string name = "?";        // its day_name as text, "?" without a usable one
    std::optional<bool> all_day;   // when it could be read
    json const* timers = nullptr;  // its timers; null when absent or null
};

// One timer in seconds after midnight, with its place in the entry's timers.
struct Interval {
    int32_t start = 0;
    int32_t stop = 0;
    int32_t index = 0;
};

// A lenient boolean: true/false, "true"/"false"/"1"/"0" (blanks and tabs
// around them ignored) and integers. ok is false for any other value; a
// missing key (or obj not an object) is ok with no value.
std::optional<bool> readBool(json const& obj, std::string const& key, bool& ok);

// The entry's valid timers sorted by start (empty for an all-day entry or
// one without timers); none when its timers are not an array.
std::optional<std::vector<Interval>> parseDay(DayCtx const& day, json& errors);

// One error per timer that starts before the furthest-reaching earlier one
// has stopped; timers that only touch do not overlap.
void checkOverlaps(DayCtx const& day, std::vector<Interval> const& intervals, json& errors);

}  // namespace detail

}  // namespace scheduler
