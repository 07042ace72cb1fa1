// The controller's monitoring reads against the simulated device carrying
// the demo controller, and the device's operational-information model:
// bridge requests, filters, paging, sorting, markers, faults and refusals.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/devsim.h"
#include "support/temp_root.h"
#include "support/webd_device.h"
#include "wlcbt_vocabulary.h"

namespace {

using testing_support::devsim_process;
using testing_support::temp_root;

// Runs requests through hubrpc2_rpc_query and hubrpc2_query_oi against a simulated device process,
// and checks the replies together with the query texts the device logged. The fixture starts one
// device per test on the demo scenario; a test then steers it with oi_ control commands that
// replace or merge its model, plant faults or list the queries received. Some tests skip the
// controller's methods and put a query text straight to the model with oi_select. The outcome of
// the latest call stays in the fixture's result, so it has to be checked before the next call
// overwrites it.
std::string const kDemo = testing_support::demo_scenario();
// Expected when a planted fault misstates the reply's length. Unlike after a dropped connection,
// the reader's own reason reaches the caller in the message.
json const kBadLength = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};

// GoogleTest builds a new fixture for each test, so a replaced scenario or a leftover fault cannot
// reach the next one. The member order matters: root is constructed before device and destroyed
// after it, so the device process starts with root in place and is gone before root is.
class monitoring_wlc_e2e : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running against a device that did not
        // come up. The sockets are reset because the wrapper is reached through a global accessor
        // and outlives the fixture, so it could still hold a connection to an earlier test's
        // device.
        ASSERT_TRUE(device.ready());
        testing_support::reset_plugin_sockets();
    }
    // A null args leaves the key out of the request, which differs from sending an empty object;
    // the warnings test covers both. The query's return value goes to result rather than to the
    // caller, who gets the reply, error or not.
    json call(std::string const& method, json const* args = nullptr) {
        json req{{"method", method}};
        if (args) req["args"] = *args;
        json resp = json::object();
        result = hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    // Sends a control command that has to succeed. The check is not fatal, so the test goes on
    // after a refusal and the printed request shows which command was at fault.
    json ok(json const& request) {
        json r = device.control(request);
        EXPECT_FALSE(r.contains("error")) << request.dump() << " -> " << r.dump();
        return r;
    }
    // The device's log of query texts in order of arrival. It grows over the test, so callers look
    // at its last element or compare its size before and after a step.
    std::vector<std::string> queries() {
        return device.control({{"cmd", "oi_queries"}})["queries"].get<std::vector<std::string>>();
    }
    // What the service selects for a query text from a member of the model.
    json select(std::string const& text, char const* member, char const* keys) {
        // No connection of the plug-in is involved here: the query travels as plain text inside a
        // control command. The member names the list to select from, keys the sort table to apply.
        return device.control({{"cmd", "oi_select"}, {"query", text}, {"member", member}, {"keys", keys}});
    }

    temp_root root;
    devsim_process device{kDemo};
    bool result = false;
};

// The states add up to the AP count: 1 applying, 4 active and 1 failed make 6. The client bands
// likewise make 9 + 10 + 5 = 24. The SSID bands do not add up to their total, 2 + 2 + 1 against 2,
// because one SSID counts in each band it serves.
TEST_F(monitoring_wlc_e2e, demo_counters_are_counted_from_its_aps_clients_and_vaps) {
    json resp = call("monitoring.wlc");
    ASSERT_TRUE(result) << resp.dump();
    json const expected = {{"aps",
                            {{"ap_count", 6},
                             {"registering", 0},
                             {"upgrading_fw", 0},
                             {"ready", 0},
                             {"applying_cfg", 1},
                             {"sandboxed", 0},
                             {"active", 4},
                             {"failed", 1},
                             {"cfg_failed", 0},
                             {"updating_creds", 0},
                             {"rebooting", 0},
                             {"reconnecting", 0}}},
                           {"clients", {{"total", 24}, {"2g", 9}, {"5g", 10}, {"6g", 5}}},
                           {"SSIDs", {{"total", 2}, {"2g", 2}, {"5g", 2}, {"6g", 1}}}};
    EXPECT_EQ(resp["data"], expected);

    // Stated counters win over counted ones.
    ok({{"cmd", "oi_scenario"}, {"merge", {{"counters", {{"aps", {{"rebooting", 3}}}, {"SSIDs", {{"6g", 4}}}}}}}});
    // The merge stated just two counters. Rebooting becomes 3 although no AP is in that state,
    // while active, which was not stated, is still counted as 4.
    resp = call("monitoring.wlc");
    EXPECT_EQ(resp["data"]["aps"]["rebooting"], 3);
    EXPECT_EQ(resp["data"]["aps"]["active"], 4);
    EXPECT_EQ(resp["data"]["SSIDs"]["6g"], 4);
}

// Checks the query text as well as the result, because a wrong filter text could still select the
// right warnings by chance. No args and empty args ask for "all"; a filter that is present but
// empty, or is not a string, becomes "content " with its trailing space. A filter is matched
// against message and number alike: "guest" finds the message of 204, "101" finds the number of
// the other.
TEST_F(monitoring_wlc_e2e, warnings_by_filter) {
    json const all = {
        {{"message", "location warehouse: radio profile radio-5g-default sets channel 165, not valid for wap-dual"},
         {"number", "101"}},
        {{"message", "SSID guest has no RADIUS profile for accounting"}, {"number", "204"}}};
    struct filter_case {
        json args;  // null: no args at all
        std::string sent;
        json data;
    };
    filter_case const cases[] = {
        {json(), "@UPRE|wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER|all", all},
        {json::object(), "@UPRE|wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER|all", all},
        {{{"filter", ""}}, "@UPRE|wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER|content ", all},
        {{{"filter", 7}}, "@UPRE|wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER|content ", all},
        {{{"filter", "guest"}}, "@UPRE|wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER|content guest", json::array({all[1]})},
        {{{"filter", "101"}}, "@UPRE|wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER|content 101", json::array({all[0]})},
        {{{"filter", "personal"}}, "@UPRE|wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER|content personal", json::array()},
    };
    for (auto const& c : cases) {
        // The null json of the first case becomes a null pointer, so that request has no args
        // member.
        json resp = call("monitoring.wlc.configuration_warnings_by_filter", c.args.is_null() ? nullptr : &c.args);
        EXPECT_TRUE(result) << resp.dump();
        EXPECT_EQ(resp["data"], c.data) << c.args.dump();
        EXPECT_EQ(queries().back(), c.sent);
    }

    // A separator or a line break in the filter would change the structure of the query text, and
    // wrapping it in "<#" and "#>" does not make it acceptable. The refusal has to come before
    // anything is sent, which the unchanged log size proves.
    size_t before = queries().size();
    for (std::string bad : {"a|b", "a\nb", "<#a|b#>"}) {
        json args = {{"filter", bad}};
        json resp = call("monitoring.wlc.configuration_warnings_by_filter", &args);
        EXPECT_FALSE(result);
        EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
        EXPECT_EQ(resp["error"]["errors"][0]["name"], "filter") << resp.dump();
    }
    EXPECT_EQ(queries().size(), before);
}

// Both locations hold three APs, but warehouse counts just two in ap_skyloom, so the two counters
// cannot be mixed up without failing here.
TEST_F(monitoring_wlc_e2e, rrm_locations_count_the_aps_of_each_location) {
    json resp = call("monitoring.wlc.skyloom.ap_locations");
    ASSERT_TRUE(result) << resp.dump();
    EXPECT_EQ(resp["data"], json({{{"ap_count", 3}, {"ap_skyloom", 3}, {"name", "headquarters"}},
                                  {{"ap_count", 3}, {"ap_skyloom", 2}, {"name", "warehouse"}}}));
}

// Each case plants a fault on the counters query, reads once and expects an error, then reads
// again and expects the full answer. Status 8 and a dropped connection give the general failure,
// while a wrong length and status 1 carry a reason in the message.
TEST_F(monitoring_wlc_e2e, faults_of_the_service) {
    struct fault_case {
        json fault;
        json error;  // null: the dispatcher's "executing failed"
    };
    json const failed = {{"message", "executing failed"}, {"status", 500}};
    fault_case const cases[] = {
        {{{"status", 8}}, failed},
        {{{"drop", true}}, failed},
        {{{"length", 100}}, kBadLength},
        {{{"status", 1}, {"text", "counters unavailable"}},
         {{"message", "invalid response from qiv ref mgr: counters unavailable"}, {"status", 500}}},
    };
    for (auto const& c : cases) {
        json fault = c.fault;
        fault["cmd"] = "oi_fault";
        fault["query"] = "wlc|global-counters";
        // A dropped read is sent once more on a new connection: both are dropped.
        fault["count"] = c.fault.contains("drop") ? 2 : 1;
        // The count has to match the number of requests the read makes. With 1 for a drop the
        // resend would succeed and no error would show; with more than the read uses, the leftover
        // would break the whole read that follows.
        ok(fault);
        json resp = call("monitoring.wlc");
        EXPECT_FALSE(result);
        EXPECT_EQ(resp["error"], c.error) << c.fault.dump();
        // The fault was spent: the next read is whole.
        resp = call("monitoring.wlc");
        EXPECT_EQ(resp["data"]["aps"]["ap_count"], 6) << c.fault.dump();
    }
    // A delay alone answers as usual once it has passed; other prefixes are untouched.
    ok({{"cmd", "oi_fault"}, {"query", "wlc|global-counters"}, {"delay_ms", 50}, {"count", 1}});
    EXPECT_EQ(call("monitoring.wlc")["data"]["aps"]["ap_count"], 6);
    // No count is given this time, and both skyloom reads below fail. The warnings read between
    // them and the fault succeeds because its query starts with another prefix.
    ok({{"cmd", "oi_fault"}, {"query", "wlc|skyloom"}, {"status", 8}});
    EXPECT_TRUE(call("monitoring.wlc.configuration_warnings_by_filter").contains("data"));
    EXPECT_FALSE(call("monitoring.wlc.skyloom.ap_locations").contains("data"));
    EXPECT_FALSE(call("monitoring.wlc.skyloom.ap_locations").contains("data"));
}

// Puts hand-written bridge requests to the model, so filter, sorting and paging are tested without
// the plug-in building the JSON. The total is counted after filtering and before paging.
TEST_F(monitoring_wlc_e2e, bridge_requests_filter_page_and_sort) {
    std::string const head = "wlc|connected-aps|#|OBJ_GET_BY_FILTER|req-to-bridge <#";
    // The uptimes 5, 9 and 7 are out of order on purpose, so a sorted result differs from the
    // stored order in both directions. The third AP is marked not valid and is still expected to
    // be found.
    ok({{"cmd", "oi_scenario"},
        {"replace",
         {{"aps",
           {{{"mac", "00:00:00:00:00:01"}, {"hostname", "a#>b"}, {"location", "x"}, {"uptime", 5}},
            {{"mac", "00:00:00:00:00:02"}, {"hostname", "c"}, {"location", "x"}, {"uptime", 9}},
            {{"mac", "00:00:00:00:00:03"}, {"hostname", "d"}, {"location", "y"}, {"uptime", 7}, {"valid", false}}}}}}});
    struct select_case {
        std::string bridge;
        std::vector<std::string> macs;
        uint32_t total;
    };
    // The paged case traced: ascending uptime gives 01, 03, 02; offset 1 skips 01 and limit 2
    // keeps 03 and 02, with a total of 3. In the descending case the location filter first drops
    // 03, leaving uptimes 9 and 5 and a total of 2.
    select_case const cases[] = {
        // The JSON runs to the final "#>": a filter string holding "#>" arrives whole.
        {R"({"filter":{"hostname":"a#>b"}})", {"00:00:00:00:00:01"}, 1},
        {R"({"filter":{"location":"x"},"sorting":{"key":"uptime","order":"desc","sorting-enabled":true}})",
         {"00:00:00:00:00:02", "00:00:00:00:00:01"},
         2},
        {R"({"filter":{"mac":"00:00:00:00:00:0A"}})", {}, 0},
        {R"({"filter":{"mac":"00:00:00:00:00:03"}})", {"00:00:00:00:00:03"}, 1},
        {R"({"pagination":{"limit":2,"offset":1},"sorting":{"key":"uptime","order":"asc","sorting-enabled":true}})",
         {"00:00:00:00:00:03", "00:00:00:00:00:02"},
         3},
        // Paging past the end: nothing, but the total stands.
        {R"({"pagination":{"limit":10,"offset":3}})", {}, 3},
        {R"({"pagination":{"limit":10,"offset":99}})", {}, 3},
        {R"({"pagination":{"limit":0,"offset":0}})", {}, 3},
    };
    for (auto const& c : cases) {
        json r = select(head + c.bridge + "#>", "aps", "ap");
        ASSERT_FALSE(r.contains("error")) << c.bridge << " -> " << r.dump();
        std::vector<std::string> macs;
        for (auto const& e : r["elements"]) macs.push_back(e["mac"].get<std::string>());
        EXPECT_EQ(macs, c.macs) << c.bridge;
        EXPECT_EQ(r["total"], c.total) << c.bridge;
        // The path is the part of the query before the "#" marker, split at the separators.
        EXPECT_EQ(r["path"], json({"wlc", "connected-aps"}));
    }
    // A request the model cannot honour has to be an error, not an unsorted or unfiltered list.
    // The cases are an unlisted sort key, an unknown order word, a negative offset, a filter that
    // is an array and JSON that is cut off.
    for (std::string bad : {R"({"sorting":{"key":"human_uptime","order":"asc","sorting-enabled":true}})",
                            R"({"sorting":{"key":"uptime","order":"ascending","sorting-enabled":true}})",
                            R"({"pagination":{"offset":-1}})", R"({"filter":[1]})", R"({"filter":)"})
        EXPECT_TRUE(select(head + bad + "#>", "aps", "ap").contains("error")) << bad;
}

// Takes the keys from the plug-in's own vocabularies, so a key added to a sort table there is
// tested here without a change to this test, and fails if the device does not know it.
TEST_F(monitoring_wlc_e2e, every_key_of_the_four_sort_tables_sorts) {
    struct table_case {
        char const* keys;
        char const* member;
        wlcbt_vocabulary words;
    };
    // The elements' other members pass unchecked: any member sorts the same way.
    table_case const tables[] = {
        {"ap", "mac_suggestions", wlcbt_words::of(wlcbt_words::sort_key_ap)},
        {"sa_ap", "mac_suggestions", wlcbt_words::of(wlcbt_words::sort_key_sa_ap)},
        {"ap_neighbour", "mac_suggestions", wlcbt_words::of(wlcbt_words::sort_key_ap_neighbour)},
        {"client", "mac_suggestions", wlcbt_words::of(wlcbt_words::sort_key_client)},
    };
    // Three elements whose every key holds a value of its own, in reverse order.
    for (auto const& t : tables) {
        json list = json::array();
        // Element i holds 2 - i under its keys, so n = 0 holds 2 and n = 2 holds 0. Ascending
        // order therefore has to turn the list round; a sort that was ignored would leave n = 0 in
        // front.
        for (int i = 0; i < 3; ++i) {
            json e = {{"n", i}, {"mac", "00:00:00:00:00:0" + std::to_string(2 - i)}};
            for (size_t k = 0; k < t.words.count; ++k) {
                std::string key = t.words.words[k].text;
                // Keys with "mac" in their name get a MAC address text, the others a number. The
                // last digit of the address follows the same 2 - i, so both kinds of key give the
                // same order.
                if (key.find("mac") == std::string::npos)
                    e[key] = 2 - i;
                else
                    e[key] = "00:00:00:00:00:0" + std::to_string(2 - i);
            }
            list.push_back(e);
        }
        ok({{"cmd", "oi_scenario"}, {"replace", {{t.member, list}}}});
        for (size_t k = 0; k < t.words.count; ++k) {
            std::string key = t.words.words[k].text;
            json bridge = {{"sorting", {{"key", key}, {"order", "asc"}, {"sorting-enabled", true}}}};
            json r = select("wlc|list|#|OBJ_GET_BY_FILTER|req-to-bridge <#" + bridge.dump() + "#>", t.member, t.keys);
            ASSERT_EQ(r["elements"].size(), 3u) << t.keys << " " << key << " " << r.dump();
            EXPECT_EQ(r["elements"][0]["n"], 2) << t.keys << " " << key;
            EXPECT_EQ(r["elements"][2]["n"], 0) << t.keys << " " << key;
        }
    }
}

// Each bad model is tried as a replacement and as a merge, and the reason has to name the
// offending member by its path. The model is compared once at the end, so a partial change by any
// of the refused requests would show.
TEST_F(monitoring_wlc_e2e, a_bad_scenario_is_refused_whole) {
    json const before = device.control({{"cmd", "oi_scenario"}})["oi"];
    struct bad_case {
        json oi;
        std::string reason;
    };
    bad_case const cases[] = {
        {{{"nonsense", json::array()}}, "unknown member \"nonsense\""},
        {{{"aps", {{{"mac", "00:00:00:00:00:01"}, {"state", "dancing"}}}}}, "aps[0].state must be one of"},
        {{{"aps", {{{"mac", "nope"}}}}}, "aps[0].mac must be a MAC address"},
        {{{"aps", {{{"mac", "00:00:00:00:00:01"}, {"radios", {{{"band", "7g"}}}}}}}}, "aps[0].radios[0].band"},
        {{{"aps", {{{"mac", "00:00:00:00:00:01"}}, {{"mac", "00:00:00:00:00:01"}}}}}, "given twice"},
        {{{"clients", {{{"mac", "00:00:00:00:00:09"}, {"ap-mac", "00:00:00:00:00:01"}}}}}, "unknown AP"},
        {{{"warnings", {{{"number", 5}}}}}, "warnings[0].number must be a string"},
        {{{"warnings", {{{"valid", "no"}}}}}, "warnings[0].valid must be a boolean"},
        {{{"counters", {{"aps", {{"active", -1}}}}}}, "counters.aps.active"},
        {{{"rrm", {{"locations", {{{"ap-count", "3"}}}}}}}, "rrm.locations[0].ap-count"},
        {{{"interfaces", {"nonsense 7"}}}, "unknown interface"},
    };
    for (auto const& c : cases) {
        for (char const* how : {"replace", "merge"}) {
            json r = device.control({{"cmd", "oi_scenario"}, {how, c.oi}});
            ASSERT_TRUE(r.contains("error")) << c.oi.dump();
            EXPECT_NE(r["error"].get<std::string>().find(c.reason), std::string::npos) << r.dump();
        }
    }
    EXPECT_EQ(device.control({{"cmd", "oi_scenario"}})["oi"], before);
}

// Follows one kept read through three later queries. The outer query reads 6, the model is then
// set to 40, and the nested query still gets 6. The sysinfo query ends the kept read, so the last
// one gets 40.
TEST_F(monitoring_wlc_e2e, markers_are_counted_and_a_kept_read_answers_its_nested_queries) {
    ok({{"cmd", "oi_queries_clear"}});
    uint32_t outer = 0, nested = 0, after = 0;
    // Builds a reply callback that copies one counter out of the binary payload into the given
    // variable. memcpy is used because offset 13 is not aligned for a uint32_t. A reply of another
    // length leaves the variable at 0, which the checks at the end would catch.
    auto counters = [](uint32_t& out) {
        return [&out](message_s* reply) {
            if (reply->length != 101) return false;
            std::memcpy(&out, reply->payload() + 13, sizeof out);
            return true;
        };
    };
    {
        // hubrpc2_query_oi is called directly here, so the test takes the socket mutex itself and
        // holds it across the whole sequence, keeping other queries from coming between the kept
        // read and its nested query.
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        ASSERT_TRUE(hubrpc2_query_oi("@NOENDGC|@UPRE|wlc|global-counters|#|OBJ_GET", [&](message_s* reply) {
            counters(outer)(reply);
            // The model changes between the outer read and its nested query.
            ok({{"cmd", "oi_scenario"}, {"merge", {{"counters", {{"aps", {{"ap_count", 40}}}}}}}});
            return hubrpc2_query_oi("wlc|global-counters|#|OBJ_GET", counters(nested));
        }));
        // A query about something else ends the kept read.
        ASSERT_TRUE(hubrpc2_query_oi("sysinfo|#|OBJ_GET", [](message_s*) { return true; }));
        ASSERT_TRUE(hubrpc2_query_oi("wlc|global-counters|#|OBJ_GET", counters(after)));
    }
    EXPECT_EQ(outer, 6u);
    EXPECT_EQ(nested, 6u);
    EXPECT_EQ(after, 40u);
    // Four queries were logged since the clear: outer, nested, sysinfo and last. The markers in
    // front of the outer query are not part of its path but show up as flags, and the nested
    // query, which has no marker, runs on the same connection.
    json details = device.control({{"cmd", "oi_queries"}})["details"];
    ASSERT_EQ(details.size(), 4u);
    EXPECT_EQ(details[0]["path"], json({"wlc", "global-counters"}));
    EXPECT_EQ(details[0]["skip_gc"], 1);
    EXPECT_EQ(details[0]["update_cache"], 1);
    EXPECT_EQ(details[1]["skip_gc"], 0);
    EXPECT_EQ(details[0]["connection"], details[1]["connection"]);
}

// The refusal is set with an upper-case MAC and the action names it in lower case, so the match
// has to ignore case. The query call itself still returns true, because the callback accepts the
// reply; the refusal shows in the reply's status and text.
TEST_F(monitoring_wlc_e2e, actions_naming_a_refused_mac_are_refused) {
    ok({{"cmd", "oi_refuse"}, {"mac", "E0:D9:E3:10:00:01"}, {"text", "AP is busy"}});
    uint8_t status = 0;
    std::string text;
    auto read = [&](message_s* reply) {
        status = reply->status;
        text = reply_payload_text(reply);
        return true;
    };
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    ASSERT_TRUE(hubrpc2_query_oi(
        R"(wlc|access-points|#|OBJ_DO|req-to-bridge <#{"filter":"e0:d9:e3:10:00:01","filter-type":"mac"}#>)", read));
    EXPECT_EQ(status, 1);
    EXPECT_EQ(text, "AP is busy");
    ASSERT_TRUE(hubrpc2_query_oi(
        R"(wlc|access-points|#|OBJ_DO|req-to-bridge <#{"filter":"e0:d9:e3:10:00:02","filter-type":"mac"}#>)", read));
    // The callback overwrote text with the second reply, so this shows that the refusal is bound
    // to one MAC and does not hit actions in general.
    EXPECT_NE(text, "AP is busy");
}

}  // namespace
