// SSID schedules against a scripted hub that plays the configuration
// manager: schedule, day and timer records built byte by byte from their
// layout tables (offsets written out here), the limit of each level, reads
// without an answer, and which reads each method makes.
#include "configuration/schedulers/schedulers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/keyed_hub.h"
#include "support/record_bytes.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::i32;
using testing_support::ok_reply;
using testing_support::put;
using testing_support::repeat_record;
using testing_support::texts;

namespace {

constexpr size_t kScheduleSize = 258;
constexpr size_t kDaySize = 251;
constexpr size_t kTimerSize = 125;
std::string const kList = "CA|schedulers|#|OBJ_GET_BY_FILTER|all";
std::string const kPrefix = "configuration.wlc.schedulers_ssid.";

std::string days_query(std::string const& id) { return "CA|schedulers|" + id + "|days|#|OBJ_GET_BY_FILTER|all"; }
std::string timers_query(std::string const& id, std::string const& day) {
    return "CA|schedulers|" + id + "|days|" + day + "|timers|#|OBJ_GET_BY_FILTER|all";
}

std::string schedule(std::string const& id, char flags = '\x01') {
    std::string r(kScheduleSize, '\0');
    r[4] = flags;
    put(r, 13, id);
    return r;
}

std::string day(std::string const& name, uint8_t all_day = 0, char flags = '\x01') {
    std::string r(kDaySize, '\0');
    r[4] = flags;
    put(r, 13, name);
    r[45] = static_cast<char>(all_day);
    return r;
}

// A struct tm of 56 bytes at `at`: seconds at 0, minutes at 4, hours at 8;
// the other fields and the zone pointer at 48 hold garbage.
void put_time(std::string& r, size_t at, int h, int m, int s) {
    for (size_t i = 0; i < 56; ++i) r[at + i] = '\xa5';
    put(r, at + 0, i32(s));
    put(r, at + 4, i32(m));
    put(r, at + 8, i32(h));
    for (size_t i = 48; i < 56; ++i) r[at + i] = '\xff';
}

std::string timer(int h1, int m1, int s1, int h2, int m2, int s2, char flags = '\x01') {
    std::string r(kTimerSize, '\0');
    r[4] = flags;
    put_time(r, 13, h1, m1, s1);
    put_time(r, 69, h2, m2, s2);
    return r;
}

class schedulers_hub : public testing_support::keyed_hub {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~schedulers_hub() override { hub_.stop(); }

    // Reads answered by their text (the list with `after_create_` once a
    // create was sent, when that is set), anything else read as empty;
    // changes accepted.
    schedulers_hub() {
        prefix = kPrefix;
        breadcrumbs = "Schedules";
        rule = [this](std::string const& text) -> std::optional<hub_reply> {
            if (text.find("|OBJ_CREATE|") != std::string::npos && !after_create_.empty())
                answers_[kList] = ok_reply(after_create_);
            return std::nullopt;
        };
    }
    void SetUp() override { syslog_flags_set(93, 8, true); }

    std::string after_create_;
};

json const bad_length = {
    {"error", {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}}}};
json const no_reply = {{"error", {{"message", "no reply from the configuration manager"}, {"status", 500}}}};

TEST_F(schedulers_hub, records_become_schedules_days_and_timers) {
    answer(kList, schedule("night") + schedule("ghost", '\x02') + schedule(std::string(245, 'n')));
    answer(days_query("night"), day("monday") + day("gone", 1, '\x00') + day("weekend", 7));
    answer(timers_query("night", "monday"),
           timer(8, 30, 5, 12, 0, 0) + timer(1, 1, 1, 2, 2, 2, '\x04') + timer(23, 0, 0, 23, 59, 59));
    json const night = {{"id", "night"},
                        {"days",
                         {{{"day_name", "monday"},
                           {"all_day", false},
                           {"timers",
                            {{{"start_time", "08:30:05"}, {"stop_time", "12:00:00"}},
                             {{"start_time", "23:00:00"}, {"stop_time", "23:59:59"}}}}},
                          {{"day_name", "weekend"}, {"all_day", true}, {"timers", json::array()}}}}};
    json const wide = {{"id", std::string(245, 'n')}, {"days", json::array()}};
    EXPECT_EQ(call("get_all", json::object()), (json{{"data", {night, wide}}}));
    // One query for the list, one per schedule, one per day.
    EXPECT_EQ(sent(), (texts{kList, days_query("night"), timers_query("night", "monday"),
                             timers_query("night", "weekend"), days_query(std::string(245, 'n'))}));
    EXPECT_EQ(call("get_one", {{"id", "ghost"}}),
              (json{{"error", {{"message", "schedule not found"}, {"status", 400}}}}));
}

// Each level's limit and length rule, for the list and for get_one.
TEST_F(schedulers_hub, limits_of_each_level) {
    struct level_case {
        char const* name;
        std::string query;
        std::string payload;
        bool accepted;
    } const cases[] = {
        {"100 schedules", kList, schedule("night") + repeat_record(schedule("s"), 99), true},
        {"101 schedules", kList, schedule("night") + repeat_record(schedule("s"), 100), false},
        {"a ragged schedule list", kList, schedule("night") + std::string(10, '\0'), false},
        {"11 days", days_query("night"), repeat_record(day("monday"), 11), true},
        {"12 days", days_query("night"), repeat_record(day("monday"), 12), false},
        {"a ragged day list", days_query("night"), day("monday") + std::string(kDaySize - 1, '\0'), false},
        {"24 timers", timers_query("night", "monday"), repeat_record(timer(8, 0, 0, 9, 0, 0), 24), true},
        {"25 timers", timers_query("night", "monday"), repeat_record(timer(8, 0, 0, 9, 0, 0), 25), false},
        {"a ragged timer list", timers_query("night", "monday"), std::string(kTimerSize + 1, '\0'), false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        answer(kList, schedule("night"));
        answer(days_query("night"), day("monday"));
        answer(timers_query("night", "monday"), timer(8, 0, 0, 9, 0, 0));
        answer(c.query, c.payload);
        for (auto const& [op, args] :
             std::vector<std::pair<std::string, json>>{{"get_all", json::object()}, {"get_one", {{"id", "night"}}}}) {
            json resp = call(op, args);
            if (c.accepted)
                EXPECT_FALSE(resp.contains("error")) << op << ": " << resp.dump();
            else
                EXPECT_EQ(resp, bad_length) << op;
        }
    }
    answer(kList, schedule("night") + repeat_record(schedule("s"), 99));
    answer(timers_query("night", "monday"), std::string());
    EXPECT_EQ(call("get_all", json::object())["data"].size(), 100u) << "the reader's limit is not max_count";
    EXPECT_EQ(call("max_count", json::object()), (json{{"data", {{"max_count", 10}}}}));
}

// A read without an answer at any level is a status-500 reply, also for a
// family that looks a schedule up to check a reference.
TEST_F(schedulers_hub, reads_without_answer) {
    answer(kList, schedule("night"));
    answer(days_query("night"), day("monday"));
    for (std::string const& query : {timers_query("night", "monday"), days_query("night"), kList}) {
        SCOPED_TRACE(query);
        drop(query);
        EXPECT_EQ(call("get_all", json::object()), no_reply);
        json req = {{"args", {{"id", "night"}, {"user", {{"name", "alice"}, {"edit_mode", "CA"}}}}}};
        json resp = json::object(), error;
        {
            std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
            EXPECT_FALSE(family_get_one(schedulers_family(), req, resp));
            EXPECT_FALSE(schedule_named("night", "CA", error));
        }
        EXPECT_EQ(resp, no_reply);
        EXPECT_EQ(error, no_reply);
    }
}

// Another family's change looks a schedule it names up as get_one does: the
// same answer for a schedule that exists, one that does not, an id that is
// no text and an edit mode that cannot stand in a command.
TEST_F(schedulers_hub, a_named_schedule_answers_as_get_one) {
    answer(kList, schedule("night"));
    struct named_case {
        json id;
        std::string mode;
        bool exists;
    };
    for (auto const& c : std::vector<named_case>{
             {"night", "CA", true}, {"day", "CA", false}, {42, "CA", false}, {"night", "C|A", false}}) {
        SCOPED_TRACE(c.id.dump() + " " + c.mode);
        json req = {{"args", {{"id", c.id}, {"user", {{"name", "alice"}, {"edit_mode", c.mode}}}}}};
        json resp = json::object(), error;
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        bool const found = family_get_one(schedulers_family(), req, resp);
        EXPECT_EQ(schedule_named(c.id, c.mode, error), c.exists);
        EXPECT_EQ(found, c.exists);
        if (!c.exists) {
            EXPECT_EQ(error, resp);
        }
    }
}

// Existence tests read the list alone; get_one reads the asked schedule's
// days only.
TEST_F(schedulers_hub, which_reads_each_method_makes) {
    answer(kList, schedule("night") + schedule("day"));
    answer(days_query("night"), day("monday"));
    after_create_ = schedule("night") + schedule("day") + schedule("new");
    json resp = call("create", {{"id", "new"}});
    EXPECT_EQ(resp, (json{{"data", {{"id", "new"}, {"days", json::array()}}}}));
    EXPECT_EQ(sent(), (texts{kList, "CA|schedulers|#|OBJ_CREATE|new", kList, days_query("new")}));
}

}  // namespace
