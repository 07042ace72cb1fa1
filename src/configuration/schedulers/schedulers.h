// SSID schedules: weekly on-air plans, each a list of day entries (a day, a
// range of days or a group) holding its timers or the all-day mark. Served
// by the family engine; the location family and the per-AP SSID overrides
// check the schedule they name through schedule_named.
#pragma once

#include <string>
#include <vector>

#include "core/family-engine.h"
#include "core/json.h"

family_desc const& schedulers_family();

// The 52 day names a day entry may carry: the 42 ranges first-last of two
// different weekdays, the seven weekdays, "daily", "weekdays", "weekend".
std::vector<std::string> const& scheduler_day_names();

// Readers of datastore `mode` ("CA" or "RU"). True with the array in out;
// false with the error object of the read that failed (status 500), a
// nested read's failure failing the whole read. When no reply came,
// get_all_schedulers answers status 500 too; the inner readers leave out
// null.
bool get_all_schedulers(json& out, std::string const& mode);
bool get_days_for_scheduler(json& out, std::string const& mode, std::string const& id);
bool get_timers_for_day(json& out, std::string const& mode, std::string const& id, std::string const& day);

// Whether the schedule `id` that a change of another family names exists in
// datastore `mode`, looked up as get_one looks it up. False: `error` is the
// reply get_one gives, {"error": ...} (an id that is no text, an edit mode
// that cannot stand in a command, "schedule not found", or the failed
// read's error).
bool schedule_named(json const& id, std::string const& mode, json& error);

bool rpc_scheduler_ssid_copy(json const& req, json& resp);
