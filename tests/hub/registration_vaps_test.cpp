// The service activator's list and actions, the VAP lists and the list of
// configured location names through the dispatcher, against a scripted hub.
// Records are laid out here byte by byte from the offset tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/hub-rpc2.h"
#include "support/hub_test.h"
#include "support/record_bytes.h"

using testing_support::ipv4;
using testing_support::le;
using testing_support::noise;
using testing_support::put;
using testing_support::repeat_record;

namespace {

// An activator record with every field read set and noise in the bytes not read.
std::string sa_record(bool valid = true, uint32_t total = 0) {
    // The last field starts at 193 and is four bytes wide, so a record ends at 197. The size has
    // to stay exact, because the tests join records end to end and the next one starts where this
    // one stops.
    std::string r = noise(197);
    // Byte 4 decides whether the record becomes a line. The invalid form holds 2 rather than 0, so
    // a reader that took any nonzero byte for valid would fail the list test.
    r[4] = valid ? '\x01' : '\x02';
    put(r, 13, std::string("\xe0\xd9\xe3\x20\x00\x01", 6));
    put(r, 20, ipv4(192, 168, 10, 51));
    put(r, 56, le(2, 4));  // wap-tri
    // The explicit length keeps the terminating zero in the string. Without it the noise behind
    // the text could be read as part of it.
    put(r, 60, std::string("1v2\0", 4));
    put(r, 92, std::string("2.6.1\0", 6));
    // 156 + 32 = 188, where the status starts, so no zero ends the text and the reader has to stop
    // at the field's width.
    put(r, 156, std::string(32, 'S'));  // fills its field
    put(r, 188, le(2, 4));              // registered
    put(r, 193, le(total, 4));
    return r;
}

// What sa_record() should come out as. The total in the record is no member of the line; it shows
// up as total_count beside the lines.
json const kSaLine = {{"mac", "e0:d9:e3:20:00:01"},
                      {"ip_addr", "192.168.10.51"},
                      {"status", "registered"},
                      {"board_type", "wap-tri"},
                      {"sw_version", "2.6.1"},
                      {"hw_revision", "1v2"},
                      {"serial_number", std::string(32, 'S')}};

std::string vap_record(bool valid = true) {
    // 1138 + 64 = 1202: the auth type below runs up to the last byte of the record, with no
    // terminating zero.
    std::string r = noise(1202);
    r[4] = valid ? '\x01' : '\x00';
    put(r, 13, std::string("\xe0\xd9\xe3\x10\x00\x01", 6));
    put(r, 20, std::string("\xe0\xd9\xe3\x10\x01\x02", 6));
    put(r, 27, le(5, 4));
    put(r, 31, le(1, 4));
    put(r, 35, le(3, 4));
    put(r, 39, le(4094, 4));
    put(r, 44, le(7, 4));  // a band the library does not know
    put(r, 48, std::string("ap-1\0", 5));
    put(r, 305, std::string("hq\0", 3));
    put(r, 561, std::string("wlan1-3\0", 8));
    put(r, 817, std::string("wlan1\0", 6));
    put(r, 1073, std::string("corp\0", 5));
    put(r, 1138, std::string(64, 'A'));  // fills its field
    return r;
}

json const kVapLine = {{"mac", "e0:d9:e3:10:00:01"},
                       {"bssid", "e0:d9:e3:10:01:02"},
                       {"client_cnt", 5},
                       {"radio_id", 1},
                       {"vap_id", 3},
                       {"vlan_id", 4094},
                       {"band", ""},
                       {"hostname", "ap-1"},
                       {"location", "hq"},
                       {"interface", "wlan1-3"},
                       {"radio", "wlan1"},
                       {"ssid", "corp"},
                       {"auth_type", std::string(64, 'A')}};

std::string location_record(std::string const& name) {
    // Byte 4 is left as noise, unlike in the two records above, and the names are still expected
    // in the answer. The zero after the name keeps the noise behind it out.
    std::string r = noise(6514);
    put(r, 13, name + std::string(1, '\0'));
    return r;
}

// texts() covers the whole test and reading it takes nothing away: after two adds the first remove
// is found at index 2.
class registration_vaps : public testing_support::hub_test {
protected:
    // The queries of the operational-information service and the configuration manager.
    std::vector<std::string> texts() { return texts_to({18, 3}); }
};

// Parameters arrive as strings, and the activator query carries them as numbers and a boolean:
// "25" goes out as 25 and "true" as true.
json const kPage = {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}};
std::string const kSaQuery = "wlc|service-activator|aps|#|OBJ_GET_BY_FILTER|req-to-bridge <#";
json const kExecuting = {{"message", "error executing request"}, {"status", 500}};

TEST_F(registration_vaps, activator_list_lines_total_and_lengths) {
    struct list_case {
        std::string payload;
        json data;  // null: refused
    };
    // One more than 1000 records is refused, and so is a length that is no multiple of 197, here
    // 197 + 10 = 207. With an invalid record first the total is 0, neither its own 9 nor the 5 of
    // the valid record behind it.
    list_case const cases[] = {
        {sa_record(true, 37), {{"lines", {kSaLine}}, {"total_count", 37}}},
        {sa_record(false, 9) + sa_record(true, 5), {{"lines", {kSaLine}}, {"total_count", 0}}},
        {"", {{"lines", json::array()}, {"total_count", 0}}},
        {repeat_record(sa_record(), 1001), nullptr},
        {sa_record() + std::string(10, '\0'), nullptr},
    };
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        json resp = call("monitoring.wlc.registration.aps_by_filter", kPage);
        if (c.data.is_null()) {
            EXPECT_FALSE(result);
            EXPECT_EQ(resp, json({{"error", kExecuting}})) << c.payload.size();
        } else {
            EXPECT_TRUE(result);
            EXPECT_EQ(resp, json({{"data", c.data}})) << c.payload.size();
        }
    }
    hub_.push_ok(repeat_record(sa_record(), 1000));
    json resp = call("monitoring.wlc.registration.aps_by_filter", kPage);
    EXPECT_EQ(resp["data"]["lines"].size(), 1000u);

    // A string tableFormat gives the bare lines.
    hub_.push_ok(sa_record());
    json args = kPage;
    args["tableFormat"] = "1";
    EXPECT_EQ(call("monitoring.wlc.registration.aps_by_filter", args), json({{"data", {kSaLine}}}));
    EXPECT_EQ(texts().back(), kSaQuery + R"({"pagination":{"limit":25,"offset":0},"update-cache":true}#>)");
}

TEST_F(registration_vaps, activator_sorting_is_sent_in_the_services_words) {
    struct sort_case {
        json extra;
        std::string bridge;
    };
    // Key and order are both translated: serial_number becomes serial-number, status becomes
    // state, descending becomes desc. A key without an order, as in the last case, sends no
    // sorting at all.
    sort_case const cases[] = {
        {{{"key", "serial_number"}, {"order", "descending"}},
         R"({"pagination":{"limit":25,"offset":0},"sorting":{"key":"serial-number","order":"desc","sorting-enabled":true},"update-cache":true}#>)"},
        {{{"key", "status"}, {"order", "ascending"}},
         R"({"pagination":{"limit":25,"offset":0},"sorting":{"key":"state","order":"asc","sorting-enabled":true},"update-cache":true}#>)"},
        {{{"key", "serial_number"}}, R"({"pagination":{"limit":25,"offset":0},"update-cache":true}#>)"},
    };
    for (auto const& c : cases) {
        json args = kPage;
        for (auto const& e : c.extra.items()) args[e.key()] = e.value();
        hub_.push_ok("");
        call("monitoring.wlc.registration.aps_by_filter", args);
        EXPECT_EQ(texts().back(), kSaQuery + c.bridge) << c.extra.dump();
    }
}

TEST_F(registration_vaps, add_and_remove_send_one_command_per_mac_and_judge_each_answer) {
    json const macs = {"e0:d9:e3:20:00:01", "e0:d9:e3:20:00:02"};
    hub_.push_ok();
    hub_.push_ok();
    json resp = call("monitoring.wlc.registration.add", {{"aps_macs", macs}});
    EXPECT_TRUE(result);
    EXPECT_EQ(resp, json({{"data", {{"macs", macs}}}}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"@UPRE|wlc|service-activator|@UPRE|aps|#|OBJ_DO|e0:d9:e3:20:00:01",
                                                 "@UPRE|wlc|service-activator|@UPRE|aps|#|OBJ_DO|e0:d9:e3:20:00:02"}));

    // The second MAC refused, the third not answered: the first stands under data.
    hub_.push_ok();
    // The length 10 is nine characters and the terminating zero, which must not reach the message
    // in the answer.
    hub_.push(testing_support::hub_reply{1, std::string("not known\0", 10), -1, false});
    hub_.push(testing_support::hub_reply{0, "", -1, true});
    resp = call("monitoring.wlc.registration.remove", {{"aps_macs", {"m1", "m2", "m3"}}});
    EXPECT_FALSE(result);
    // A refusal does not stop the loop: m3 is sent after m2 was turned down. The answer carries
    // the first refusal's message on top, lists both under refused, and still names m1 as done.
    EXPECT_EQ(
        resp,
        json({{"data", {{"macs", {"m1"}}}},
              {"error",
               {{"status", 500},
                {"message", "not known"},
                {"refused",
                 {{{"mac", "m2"}, {"message", "not known"}}, {{"mac", "m3"}, {"message", "executing failed"}}}}}}}))
        << resp.dump();
    auto sent = texts();
    // Two adds and three removes. The unanswered action is sent once, unlike the read of the
    // locations below, which goes out a second time.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[2], "@UPRE|wlc|service-activator|#|OBJ_DO|m1");
    EXPECT_EQ(sent[4], "@UPRE|wlc|service-activator|#|OBJ_DO|m3");
}

TEST_F(registration_vaps, bad_mac_lists_send_nothing) {
    struct bad_case {
        json args;
        std::string name;  // of the first error
    };
    // The name carries the index of the bad entry, so the 5 in first place gives aps_macs.0. A
    // good MAC beside a bad one is not sent either, so the whole list has to be checked before the
    // first command.
    bad_case const cases[] = {
        {{{"aps_macs", {"e0:d9:e3:20:00:01", "a|b"}}}, "aps_macs.1"},
        {{{"aps_macs", {5, "e0:d9:e3:20:00:01"}}}, "aps_macs.0"},
        {{{"aps_macs", {"e0:d9:e3:20:00:01\n"}}}, "aps_macs.0"},
    };
    for (char const* method : {"monitoring.wlc.registration.add", "monitoring.wlc.registration.remove"}) {
        for (auto const& c : cases) {
            json resp = call(method, c.args);
            EXPECT_FALSE(result);
            EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
            EXPECT_EQ(resp["error"]["errors"][0]["name"], c.name) << resp.dump();
        }
        // An empty list is a success with nothing to do, while a bare string in place of a list is
        // a 400.
        EXPECT_EQ(call(method, {{"aps_macs", json::array()}}), json({{"data", {{"macs", json::array()}}}}));
        EXPECT_TRUE(result);
        EXPECT_EQ(call(method, {{"aps_macs", "e0:d9:e3:20:00:01"}})["error"]["status"], 400);
    }
    EXPECT_TRUE(texts().empty());
}

TEST_F(registration_vaps, vap_replies_are_walked_by_whole_records) {
    struct vap_case {
        std::string payload;
        json lines;
    };
    // Unlike in the activator's list, a tail shorter than a record is dropped without an error: 2
    // * 1202 + 96 bytes give two lines, and 1201 bytes give none. Invalid records are skipped and
    // the walk goes on behind them.
    vap_case const cases[] = {
        {"", json::array()},
        {vap_record().substr(0, 1201), json::array()},
        {vap_record(), json::array({kVapLine})},
        {vap_record(false), json::array()},
        {vap_record() + vap_record() + std::string(96, 'x'), {kVapLine, kVapLine}},
        {vap_record(false) + vap_record() + vap_record().substr(0, 96), json::array({kVapLine})},
    };
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        json resp = call("monitoring.wlc.connected_ap_vaps", json::object());
        EXPECT_TRUE(result);
        EXPECT_EQ(resp, json({{"data", c.lines}})) << c.payload.size();
    }
    // A refusal of the service is no empty list.
    hub_.push(testing_support::hub_reply{1, std::string("busy\0", 5), -1, false});
    json resp = call("monitoring.wlc.connected_ap_vaps", json::object());
    EXPECT_FALSE(result);
    EXPECT_FALSE(resp.contains("data")) << resp.dump();
    EXPECT_NE(resp["error"]["message"].get<std::string>().find("busy"), std::string::npos) << resp.dump();
}

TEST_F(registration_vaps, vap_filters) {
    hub_.push_ok();
    // Neither parameter reaches the query of this method, which still asks for mac all.
    call("monitoring.wlc.connected_ap_vaps", {{"location", "hq"}, {"mac", "x"}});
    hub_.push_ok();
    call("monitoring.wlc.connected_ap_vaps.get_by_location", {{"location", "hq"}});
    hub_.push_ok();
    // An empty location is neither refused nor left out: the query ends in the word location and a
    // space.
    call("monitoring.wlc.connected_ap_vaps.get_by_location", {{"location", ""}});
    EXPECT_EQ(texts(),
              (std::vector<std::string>{"@UPRE|wlc|wlc-connected-ap-vaps|#|OBJ_GET_BY_FILTER|mac all",
                                        "@UPRE|wlc|wlc-connected-ap-vaps|#|OBJ_GET_BY_FILTER|mac all location hq",
                                        "@UPRE|wlc|wlc-connected-ap-vaps|#|OBJ_GET_BY_FILTER|mac all location "}));

    for (json location : {json("a|b"), json("hq\n"), json(5)}) {
        json resp = call("monitoring.wlc.connected_ap_vaps.get_by_location", {{"location", location}});
        EXPECT_FALSE(result);
        EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
        if (location.is_string()) {
            EXPECT_EQ(resp["error"]["errors"][0]["name"], "location") << resp.dump();
        }
    }
    // Still the three queries from above, so none of the refused locations went out.
    EXPECT_EQ(texts().size(), 3u);
}

TEST_F(registration_vaps, location_names_an_empty_list_or_an_error) {
    json const bad_length = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};
    struct names_case {
        testing_support::hub_reply reply;
        json resp;
    };
    // Names keep the order of the records, b before a. One byte past a whole record and a list of
    // 401 records both give the same length error.
    names_case const cases[] = {
        {{0, location_record("b") + location_record("a"), -1, false}, {{"data", {{"locations", {"b", "a"}}}}}},
        {{0, "", -1, false}, {{"data", {{"locations", json::array()}}}}},
        {{0, location_record("b") + "x", -1, false}, {{"error", bad_length}}},
        {{0, repeat_record(location_record("b"), 401), -1, false}, {{"error", bad_length}}},
    };
    for (auto const& c : cases) {
        hub_.push(c.reply);
        EXPECT_EQ(call("monitoring.wlc.locations_only", json::object()), c.resp);
    }
    EXPECT_EQ(texts().back(), "RU|wlc|locations|#|OBJ_GET_BY_FILTER|all");
    // No reply to the read, nor to its second sending.
    hub_.push(testing_support::hub_reply{0, "", -1, true});
    hub_.push(testing_support::hub_reply{0, "", -1, true});
    json resp = call("monitoring.wlc.locations_only", json::object());
    EXPECT_FALSE(result);
    EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
}

}  // namespace
