// SSID schedules end to end: the plug-in against the simulated device's
// configuration manager, the three levels of a schedule written in one
// transaction and read back, and the family's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plugin_device.h"
#include "syslog_lib.h"

namespace {

using json = nlohmann::json;
using texts = std::vector<std::string>;

// op() puts this in front of a short method name. The edit mode loop in the refusals test adds it
// by hand, because it goes through call_as() and not through op().
std::string const kPrefix = "configuration.wlc.schedulers_ssid.";

// Drives the schedule methods by their short names and looks at both ends of a call: the reply,
// and what reached the device in the meantime. commands() gives the texts in the device's command
// log and changes() the same without the list reads, so a test clears the log with clear_log()
// right before the call it wants to judge.
class schedulers_e2e : public testing_support::plugin_device {
protected:
    schedulers_e2e() { breadcrumbs = "Schedules"; }
    void SetUp() override {
        plugin_device::SetUp();
        syslog_flags_set(93, 8, true);
    }

    json op(std::string const& name, json args = json::object()) { return call(kPrefix + name, std::move(args)); }
    // A failed ASSERT leaves this helper, not the test that called it. A test that must not go on
    // without the schedule has to look at last_result itself, which the next call overwrites.
    void create(std::string const& id) {
        json resp = op("create", {{"id", id}});
        ASSERT_TRUE(last_result) << resp.dump();
    }
    texts commands() {
        texts out;
        // The list is copied into a named value before the loop. A range-for straight over the
        // subscript of the temporary reply would walk an object that is already destroyed.
        json const sent = control({{"cmd", "cfg_commands"}})["commands"];
        for (auto const& c : sent) out.push_back(c);
        return out;
    }
    // One entry is one text sent to the device, so a transaction of five lines counts as one
    // change. Reads are told apart by OBJ_GET_BY_FILTER, which lets a refused call read lists and
    // still count as having written nothing.
    texts changes() {
        texts out;
        for (auto const& c : commands())
            if (c.find("OBJ_GET_BY_FILTER") == std::string::npos) out.push_back(c);
        return out;
    }
    void clear_log() { control({{"cmd", "cfg_log_clear"}}); }
    // The actions of the accounting records in the order the device returns them. They are not
    // filtered here, so a caller picks out its own by their text.
    texts accounting_actions() {
        texts out;
        json const records = control({{"cmd", "accounting"}})["records"];
        for (auto const& r : records) out.push_back(r["action"]);
        return out;
    }
};

// Builds the whole reply, not just its error member. Comparing a reply with it therefore also
// proves that no "data" came along with the refusal.
json error(int status, std::string const& message) {
    return json{{"error", {{"status", status}, {"message", message}}}};
}

// The example plan: one transaction of five lines, read back as schedule,
// days and timers; a copy carries all three levels.
TEST_F(schedulers_e2e, night_plan_is_one_transaction_and_reads_back_in_three_levels) {
    json resp = op("create", {{"id", "night"}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(resp, (json{{"data", {{"id", "night"}, {"days", json::array()}}}}));

    // Without this the command that created "night" would stand in changes() ahead of the
    // transaction checked below.
    clear_log();
    // This value is both what is sent and what is expected back, so names, order, times and the
    // boolean all_day must survive the trip unchanged.
    json days = {{{"day_name", "weekdays"},
                  {"all_day", false},
                  {"timers", {{{"start_time", "08:00:00"}, {"stop_time", "12:00:00"}}}}},
                 {{"day_name", "weekend"}, {"all_day", true}, {"timers", json::array()}}};
    resp = op("set_one", {{"id", "night"}, {"days", days}});
    ASSERT_TRUE(last_result) << resp.dump();
    // The literals have no commas between them and so form one element: a single transaction. It
    // starts with OBJ_DEFAULT on the days, which makes set_one replace the old days and not add to
    // them. A day is created before the lines that go below it, and the "@A|CA|" head stands on
    // the first line only. "weekdays" gets its timer, "weekend" its all-day mark.
    EXPECT_EQ(changes(), (texts{"@A|CA|schedulers|night|days|#|OBJ_DEFAULT\n"
                                "schedulers|night|days|#|OBJ_CREATE|weekdays\n"
                                "schedulers|night|days|weekdays|timers|#|OBJ_CREATE|start-time 08:00:00 stop-time "
                                "12:00:00\n"
                                "schedulers|night|days|#|OBJ_CREATE|weekend\n"
                                "schedulers|night|days|weekend|#|ATTR_SET|all-day|true"}));
    json const shown = {{"id", "night"}, {"days", days}};
    EXPECT_EQ(resp, (json{{"data", shown}}));
    // get_one reads the list, then the asked schedule's days and their timers.
    clear_log();
    EXPECT_EQ(op("get_one", {{"id", "night"}}), (json{{"data", shown}}));
    // Four reads for two days: the list, the days of "night", then one read of timers for each
    // day. The all-day "weekend" is asked for its timers too, although it has none.
    EXPECT_EQ(commands(),
              (texts{"CA|schedulers|#|OBJ_GET_BY_FILTER|all", "CA|schedulers|night|days|#|OBJ_GET_BY_FILTER|all",
                     "CA|schedulers|night|days|weekdays|timers|#|OBJ_GET_BY_FILTER|all",
                     "CA|schedulers|night|days|weekend|timers|#|OBJ_GET_BY_FILTER|all"}));

    resp = op("copy", {{"id", "night"}, {"new_id", "late"}});
    ASSERT_TRUE(last_result) << resp.dump();
    json late = shown;
    // The expected copy differs from its source in the id alone, so a copy that dropped a day or a
    // timer would not compare equal.
    late["id"] = "late";
    EXPECT_EQ(resp, (json{{"data", {shown, late}}})) << "the copy is deep and listed after the source";
    // The same limit of ten is what the device enforces in
    // the_eleventh_schedule_is_refused_by_the_device.
    EXPECT_EQ(op("max_count"), (json{{"data", {{"max_count", 10}}}}));
}

// The refusals of create, copy, set_one and the edit mode.
TEST_F(schedulers_e2e, refusals) {
    create("a");
    create("b");
    // all_day goes in as the text "true" here, and the get_one near the end of this test expects
    // it back as the boolean true.
    json const days_a = {{{"day_name", "friday-monday"}, {"all_day", "true"}, {"timers", json::array()}}};
    ASSERT_TRUE(last_result);
    json resp = op("set_one", {{"id", "a"}, {"days", days_a}});
    ASSERT_TRUE(last_result) << resp.dump();
    // Taken once the setup is done. Comparing with it after the refusals shows that none of them
    // left half a change in the candidate configuration.
    std::string const before = control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"];

    struct refusal {
        char const* name;
        std::string method;
        json args;
        json reply;  // the whole reply ("values" of a list check left out); null: only status 400
    };
    // This entry has two oddities, the capital in "Monday" and no all_day, but the expected reply
    // has one error. The absent all_day is not reported.
    json const monday_no_all_day = {{{"day_name", "Monday"}, {"timers", json::array()}}};
    json const nameless = {{{"all_day", "false"}}};
    json const wrong_case = {{"name", "day_name"},
                             {"desc", {{"msg", "invalid value"}, {"type", "RequiredField"}, {"value", "Monday"}}}};
    // Here "desc" is a plain text, while for a wrong value it is an object. The loops below test
    // is_object() for that reason.
    json const missing = {{"name", "day_name"}, {"desc", "argument not found"}};
    refusal const cases[] = {
        {"a reserved name", "create", {{"id", "any"}}, nullptr},
        {"an existing id", "create", {{"id", "a"}}, error(400, "schedule already created")},
        {"copy to an existing id", "copy", {{"id", "a"}, {"new_id", "b"}}, error(400, "profile already created")},
        {"copy of a missing source",
         "copy",
         {{"id", "zz"}, {"new_id", "c"}},
         error(400, "profile being copied does not exist")},
        {"set_one of an unknown id",
         "set_one",
         {{"id", "zz"}, {"days", json::array()}},
         error(400, "schedule not found")},
        {"get_one of an unknown id", "get_one", {{"id", "zz"}}, error(400, "schedule not found")},
        {"set_one without days", "set_one", {{"id", "a"}}, error(400, "undefined field `args.days`")},
        {"a day name in the wrong case, no all_day",
         "set_one",
         {{"id", "a"}, {"days", monday_no_all_day}},
         json{{"error", {{"status", 400}, {"errors", {wrong_case}}}}}},
        {"an entry without a day name",
         "set_one",
         {{"id", "a"}, {"days", nameless}},
         json{{"error", {{"status", 400}, {"errors", {missing}}}}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        resp = op(c.method, c.args);
        EXPECT_FALSE(last_result);
        if (c.reply.is_null()) {
            EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
            continue;
        }
        // The list check names the 52 day names as the valid values.
        for (auto& e : resp["error"].value("errors", json::array()))
            if (e["desc"].is_object() && e["desc"].contains("values")) {
                // value() returns a copy of the errors, so this loop serves to check the count.
                // The list of names is taken out of the reply itself in the block that follows.
                EXPECT_EQ(e["desc"]["values"].size(), 52u);
                e["desc"].erase("values");
            }
        if (resp["error"].contains("errors")) {
            json errors = resp["error"]["errors"];
            // Erasing by key throws on a json text, so a "desc" that is a text, as for the entry
            // without a day name, is left alone.
            for (auto& e : errors)
                if (e["desc"].is_object()) e["desc"].erase("values");
            resp["error"]["errors"] = errors;
        }
        EXPECT_EQ(resp, c.reply);
    }
    // Both shapes of error in one list: the field checks, then the time checks.
    json const mixed = {{{"day_name", "monday"},
                         {"all_day", true},
                         {"timers", {{{"start_time", "08:00:00"}, {"stop_time", "09:00:00"}}}}},
                        {{"day_name", "sunday"},
                         {"all_day", false},
                         {"timers", {{{"start_time", "8:00:00"}, {"stop_time", "09:00:00"}}}}}};
    resp = op("set_one", {{"id", "a"}, {"days", mixed}});
    EXPECT_FALSE(last_result);
    // This refers into resp and is not a copy, so its checks have to stay ahead of the next
    // assignment to resp.
    json const& errors = resp["error"]["errors"];
    // The first entry gives one error, for mixing all_day with timers. The second gives two for
    // the same "8:00:00": one named after start_time from the field checks, and one in the
    // field/details shape from the time checks.
    ASSERT_EQ(errors.size(), 3u) << resp.dump();
    EXPECT_EQ(errors[0],
              (json{{"name", "timers"},
                    {"desc", {{"msg", "Can't mix all_day with timers"}, {"type", "WEB_ALL_DAY_TIMERS_MIX"}}}}));
    EXPECT_EQ(errors[1]["name"], "start_time");
    EXPECT_EQ(errors[1]["desc"]["value"], "8:00:00");
    EXPECT_EQ(errors[2], (json{{"field", "timers"},
                               {"details", {{"msg", "start_time,stop_time must be HH:MM:SS"}, {"type", "WEB_TYPE"}}}}));

    for (auto const& method : {"create", "set_one", "copy", "delete_by_ids_list"}) {
        // One set of arguments holds what all four methods ask for, so the read-only mode "RU" is
        // what gets them refused and not an undefined field.
        resp = call_as(in_mode("RU"), kPrefix + method,
                       {{"id", "a"}, {"new_id", "c"}, {"ids", {"a"}}, {"days", json::array()}});
        EXPECT_EQ(resp, error(400, "Edit Mode not enabled")) << method;
    }
    EXPECT_EQ(control({{"cmd", "cfg_dump"}, {"datastore", "CA"}})["text"], before) << "nothing was changed";
    EXPECT_EQ(op("get_one", {{"id", "a"}}),
              (json{{"data",
                     {{"id", "a"},
                      {"days", {{{"day_name", "friday-monday"}, {"all_day", true}, {"timers", json::array()}}}}}}}));

    // An empty list of days sends only the clear.
    clear_log();
    // Schedule "a" still holds "friday-monday" at this point, so the empty list in the reply shows
    // that the clear took effect.
    resp = op("set_one", {{"id", "a"}, {"days", json::array()}});
    ASSERT_TRUE(last_result) << resp.dump();
    EXPECT_EQ(changes(), (texts{"@A|CA|schedulers|a|days|#|OBJ_DEFAULT"}));
    EXPECT_EQ(resp, (json{{"data", {{"id", "a"}, {"days", json::array()}}}}));
}

// What set_one writes of an entry: only the text "true" writes the all-day
// mark, an entry without all_day is its day alone, and a refused entry
// writes nothing.
TEST_F(schedulers_e2e, what_an_entry_writes) {
    create("p");
    // A list of one timer. Its element t[0] given twice makes the overlapping pair, and the whole
    // list serves the other cases.
    json const t = {{{"start_time", "08:00:00"}, {"stop_time", "09:00:00"}}};
    // The clear and the day alone. An accepted case expects this text, with its timer line added
    // where the timers are written.
    std::string const head = "@A|CA|schedulers|p|days|#|OBJ_DEFAULT\nschedulers|p|days|#|OBJ_CREATE|monday";
    struct write_case {
        char const* name;
        json entry;
        std::string transaction;  // "": refused, nothing sent
    } const cases[] = {
        {"all_day 1 without timers: the day alone", {{"day_name", "monday"}, {"all_day", 1}}, head},
        {"all_day 1 with timers: refused", {{"day_name", "monday"}, {"all_day", 1}, {"timers", t}}, ""},
        {"no all_day: the day alone, its timers checked", {{"day_name", "monday"}, {"timers", t}}, head},
        {"no all_day, overlapping timers: refused", {{"day_name", "monday"}, {"timers", {t[0], t[0]}}}, ""},
        {"all_day false: the day and its timers",
         {{"day_name", "monday"}, {"all_day", false}, {"timers", t}},
         head + "\nschedulers|p|days|monday|timers|#|OBJ_CREATE|start-time 08:00:00 stop-time 09:00:00"},
        {"a time with a blank: refused",
         {{"day_name", "monday"},
          {"all_day", false},
          {"timers", {{{"start_time", " 08:00:00"}, {"stop_time", "09:00:00"}}}}},
         ""},
        {"a time holding a slot separator: refused",
         {{"day_name", "monday"},
          {"all_day", false},
          {"timers", {{{"start_time", "08:00:00|x"}, {"stop_time", "09:00:00"}}}}},
         ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        clear_log();
        // The entry is wrapped in a list of one. Each accepted set_one starts by clearing the days
        // of "p", so the cases do not build on one another.
        json resp = op("set_one", {{"id", "p"}, {"days", {c.entry}}});
        // The expected transaction decides both checks: an empty one means the call fails and
        // nothing is written, any other means success and exactly that one text.
        EXPECT_EQ(last_result, !c.transaction.empty()) << resp.dump();
        EXPECT_EQ(changes(), c.transaction.empty() ? texts{} : texts{c.transaction});
    }
}

// Ten schedules fill the device; the eleventh create answers the device's
// refusal.
TEST_F(schedulers_e2e, the_eleventh_schedule_is_refused_by_the_device) {
    for (int i = 0; i < 10; ++i) create("s" + std::to_string(i));
    json resp = op("create", {{"id", "s10"}});
    EXPECT_FALSE(last_result);
    // The status is 500 with the device's own words, unlike the 400 that an existing id or an
    // unknown one gets.
    EXPECT_EQ(resp, error(500, "maximum number of elements (10) reached in 'schedulers'"));
    EXPECT_EQ(op("get_all")["data"].size(), 10u);
}

// A deletion the device refuses in part keeps what was deleted beside the
// error, and the deleted schedule alone is audited.
TEST_F(schedulers_e2e, partial_deletion_keeps_the_deleted_and_audits_them) {
    create("a");
    create("b");
    // Makes the device turn down the deletion of "b" alone and answer "in use", the text that
    // comes back in the errors.
    control({{"cmd", "cfg_refuse"}, {"pattern", "CA|schedulers|b|#|OBJ_DEFAULT"}, {"text", "in use"}});
    json resp = op("delete_by_ids_list", {{"ids", {"a", "b"}}});
    EXPECT_FALSE(last_result);
    // Data and error stand side by side in this reply, and the errors are plain texts, not objects
    // as in the field checks.
    EXPECT_EQ(resp, (json{{"data", {{"schedulers", {"a"}}}}, {"error", {{"status", 400}, {"errors", {"in use"}}}}}));
    EXPECT_EQ(logged("deleted object a"), 1u);
    EXPECT_EQ(logged("deleted object b"), 0u);
    texts deleted;
    for (auto const& a : accounting_actions())
        if (a.find("deleted object") != std::string::npos) deleted.push_back(a);
    // The filter takes any deletion, so a size of one also rules out a record for the refused "b".
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_NE(deleted[0].find("deleted object a"), std::string::npos) << deleted[0];
    EXPECT_EQ(op("get_all"), (json{{"data", {{{"id", "b"}, {"days", json::array()}}}}}));
}

}  // namespace
