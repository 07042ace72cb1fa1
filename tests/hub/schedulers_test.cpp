// SSID schedules against a scripted hub that plays the configuration
// manager: schedule, day and timer records built byte by byte from their
// layout tables (offsets written out here), the limit of each level, reads
// without an answer, and which reads each method makes.
#include "configuration/schedulers/schedulers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::repeat_record;
using testing_support::scripted_hub;
using testing_support::temp_root;
using texts = std::vector<std::string>;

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

void put(std::string& r, size_t at, std::string const& text) { r.replace(at, text.size(), text); }
void put_i32(std::string& r, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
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
    put_i32(r, at + 0, s);
    put_i32(r, at + 4, m);
    put_i32(r, at + 8, h);
    for (size_t i = 48; i < 56; ++i) r[at + i] = '\xff';
}

std::string timer(int h1, int m1, int s1, int h2, int m2, int s2, char flags = '\x01') {
    std::string r(kTimerSize, '\0');
    r[4] = flags;
    put_time(r, 13, h1, m1, s1);
    put_time(r, 69, h2, m2, s2);
    return r;
}

class schedulers_hub : public ::testing::Test {
protected:
    void SetUp() override {
        syslog_flags_set(93, 8, true);
        hub_.set_responder([this](hub_request const& r) { return answer(r); });
    }

    // Reads answered from `reads_` by their text (dropped when in `drops_`),
    // anything else read as empty; changes accepted.
    hub_reply answer(hub_request const& r) {
        if (r.header.target == 49) return hub_reply{0, std::string(4, '\0'), -1, false};
        std::lock_guard<std::mutex> lock(mutex_);
        std::string const text = r.text();
        if (drops_.count(text) != 0) return hub_reply{0, "", -1, true};
        if (text.find("|OBJ_CREATE|") != std::string::npos && !after_create_.empty()) reads_[kList] = after_create_;
        auto it = reads_.find(text);
        return hub_reply{0, it != reads_.end() ? it->second : std::string(), -1, false};
    }
    void answer_read(std::string const& query, std::string payload) {
        std::lock_guard<std::mutex> lock(mutex_);
        reads_[query] = std::move(payload);
    }
    void drop(std::string const& query) {
        std::lock_guard<std::mutex> lock(mutex_);
        drops_[query] = true;
    }

    static json request(std::string const& op, json args) {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", "CA"}, {"sid", 7}};
        args["breadcrumbs"] = "Schedules";
        return json{{"method", kPrefix + op}, {"args", args}};
    }
    json call(std::string const& op, json args) {
        json req = request(op, std::move(args));
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    texts sent() {
        texts out;
        for (auto const& r : hub_.requests())
            if (r.header.target == 3) out.push_back(r.text());
        return out;
    }

    temp_root root_;
    scripted_hub hub_;
    std::mutex mutex_;
    std::map<std::string, std::string> reads_;
    std::map<std::string, bool> drops_;
    std::string after_create_;
};

json const bad_length = {
    {"error", {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}}}};
json const no_reply = {{"error", {{"message", "no reply from the configuration manager"}, {"status", 500}}}};

TEST_F(schedulers_hub, records_become_schedules_days_and_timers) {
    answer_read(kList, schedule("night") + schedule("ghost", '\x02') + schedule(std::string(245, 'n')));
    answer_read(days_query("night"), day("monday") + day("gone", 1, '\x00') + day("weekend", 7));
    answer_read(timers_query("night", "monday"),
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
        answer_read(kList, schedule("night"));
        answer_read(days_query("night"), day("monday"));
        answer_read(timers_query("night", "monday"), timer(8, 0, 0, 9, 0, 0));
        answer_read(c.query, c.payload);
        for (auto const& [op, args] :
             std::vector<std::pair<std::string, json>>{{"get_all", json::object()}, {"get_one", {{"id", "night"}}}}) {
            json resp = call(op, args);
            if (c.accepted)
                EXPECT_FALSE(resp.contains("error")) << op << ": " << resp.dump();
            else
                EXPECT_EQ(resp, bad_length) << op;
        }
    }
    answer_read(kList, schedule("night") + repeat_record(schedule("s"), 99));
    answer_read(timers_query("night", "monday"), std::string());
    EXPECT_EQ(call("get_all", json::object())["data"].size(), 100u) << "the reader's limit is not max_count";
    EXPECT_EQ(call("max_count", json::object()), (json{{"data", {{"max_count", 10}}}}));
}

// A read without an answer at any level is a status-500 reply, also for a
// family that calls get_one directly to check a reference.
TEST_F(schedulers_hub, reads_without_answer) {
    answer_read(kList, schedule("night"));
    answer_read(days_query("night"), day("monday"));
    for (std::string const& query : {timers_query("night", "monday"), days_query("night"), kList}) {
        SCOPED_TRACE(query);
        drop(query);
        EXPECT_EQ(call("get_all", json::object()), no_reply);
        json req = {{"args", {{"id", "night"}, {"user", {{"name", "alice"}, {"edit_mode", "CA"}}}}}};
        json resp = json::object();
        {
            std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
            EXPECT_FALSE(rpc_scheduler_ssid_get_one(req, resp));
        }
        EXPECT_EQ(resp, no_reply);
    }
}

// Existence tests read the list alone; get_one reads the asked schedule's
// days only.
TEST_F(schedulers_hub, which_reads_each_method_makes) {
    answer_read(kList, schedule("night") + schedule("day"));
    answer_read(days_query("night"), day("monday"));
    after_create_ = schedule("night") + schedule("day") + schedule("new");
    json resp = call("create", {{"id", "new"}});
    EXPECT_EQ(resp, (json{{"data", {{"id", "new"}, {"days", json::array()}}}}));
    EXPECT_EQ(sent(), (texts{kList, "CA|schedulers|#|OBJ_CREATE|new", kList, days_query("new")}));
}

}  // namespace
