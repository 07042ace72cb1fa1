// Wireless clients and AP neighbours through the dispatcher, against a
// scripted hub. Records are laid out here byte by byte from the offset tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/hub-rpc2.h"
#include "support/hub_test.h"
#include "support/record_bytes.h"
#include "support/time_zone.h"

using testing_support::ipv4;
using testing_support::le;
using testing_support::noise;
using testing_support::put;
using testing_support::repeat_record;

namespace {

// The length is given because the address contains zero bytes; without it the string would end
// after the first three.
std::string const kClientMac = std::string("\xa4\x83\xe7\x00\x00\x01", 6);
std::string const kApMac = std::string("\xe0\xd9\xe3\x10\x00\x01", 6);
// Larger than 32 bits can hold: a counter cut to its low half would come out as 7.
uint64_t const kBig = (uint64_t{1} << 40) + 7;

// A client record with every field set and noise in the bytes not read;
// the four counters as given.
std::string client_record(bool valid = true, uint32_t total = 0, uint32_t c2 = 0, uint32_t c5 = 0, uint32_t c6 = 0) {
    // The record is 3208 bytes long, and list replies must be a multiple of that.
    std::string r = noise(3208);
    // 2 marks an invalid record: the list skips it, so a nonzero byte is not enough to count as
    // valid.
    r[4] = valid ? '\x01' : '\x02';
    put(r, 141, kClientMac);
    put(r, 148, kApMac);
    put(r, 155, ipv4(10, 20, 0, 100));
    // The count of 7 takes in the NUL after the six letters, which ends the name before the noise.
    // The other texts are written the same way.
    put(r, 191, std::string("laptop\0", 7));
    put(r, 448, std::string("ap-1\0", 5));
    put(r, 512, std::string("headquarters\0", 13));
    put(r, 748, std::string("corp\0", 5));
    put(r, 813, le(42, 4));
    put(r, 817, le(1, 4));  // 5g
    put(r, 821, std::string("wlan1-0\0", 8));
    // Signal values are signed; the cast stores -61 as its two's complement, and the reader must
    // turn it back into a negative number.
    put(r, 1141, le(static_cast<uint32_t>(-61), 4));
    put(r, 1209, le(static_cast<uint32_t>(-3), 4));
    put(r, 1245, std::string("ht-mcs7\0", 8));
    put(r, 1277, std::string("144.4\0", 6));
    put(r, 1341, std::string("vht-mcs9\0", 9));
    // 32 characters from 1373 reach the next field at 1405 with no NUL between them, so the reader
    // has to stop at the width of the field.
    put(r, 1373, std::string(32, 'R'));  // fills its field
    put(r, 1405, le(2, 4));              // 80
    put(r, 1409, le(9, 4));              // unknown: ""
    put(r, 1413, le(3600, 4));
    put(r, 1425, le(4, 4));  // ac
    // Any reading that compares this byte with 1 would show the client as not authorized; the
    // expected line says true.
    r[1429] = '\x05';
    put(r, 1430, std::string("alice\0", 6));
    put(r, 1687, std::string("corp.example\0", 13));
    // C8 is 200 as an unsigned byte. Read as a signed one it would be -56.
    r[1943] = '\xc8';
    r[1944] = '\x07';
    // Six counters of eight bytes, from 1945 to 1985, get consecutive values so that two swapped
    // fields show up in the comparison.
    for (size_t i = 0; i < 6; ++i) put(r, 1945 + 8 * i, le(kBig + i, 8));
    put(r, 1997, std::string("roamed once\0", 12));
    put(r, 2254, le(1, 4));  // peap
    put(r, 2258, le(2, 4));  // success
    put(r, 2262, le(3, 4));  // failure
    put(r, 2266, le(2, 4));  // wpa2-enterprise
    put(r, 2270, le(1, 4));  // in-progress
    put(r, 2278, le(11, 4));
    put(r, 2282, le(12, 4));
    put(r, 2286, le(13, 4));
    // The totals travel inside the client records. The list takes them from the first record of
    // the reply, as the cases of the list test show.
    put(r, 2419, le(total, 4));
    put(r, 2423, le(c2, 4));
    put(r, 2427, le(c5, 4));
    put(r, 2431, le(c6, 4));
    return r;
}

// A neighbour record heard on 2026-12-24 18:30:05, the total as given.
std::string neighbour_record(bool valid = true, int32_t total = 0) {
    std::string r = noise(111);
    r[4] = valid ? '\x01' : '\0';
    put(r, 13, std::string("\x3c\x84\x6a\x01\x00\x01", 6));
    put(r, 20, le(36, 4));
    put(r, 24, le(40, 4));
    put(r, 28, le(static_cast<uint32_t>(-78), 4));
    // The time is a two-byte year, then one byte each for month, day, hour, minute and second: 0C
    // 18 12 1E 05 is 24 December, 18:30:05.
    put(r, 32, le(2026, 2) + std::string("\x0c\x18\x12\x1e\x05\x00", 6));
    r[40] = '\0';
    // 2 counts as encrypted, so any test for the lowest bit alone would be wrong here, unlike with
    // the valid flag of the client record.
    r[41] = '\x02';
    put(r, 42, std::string("cafe-free\0", 10));
    // As with the clients, the total is a field of the record and not the number of records sent.
    put(r, 107, le(static_cast<uint32_t>(total), 4));
    return r;
}

class clients_neighbours : public testing_support::hub_test {
protected:
    size_t sent() { return hub_.requests().size(); }
};

// Paging values arrive as strings; the bridge request carries them as the numbers 0 and 25 and the
// boolean true.
json const kPage = {{"offset", "0"}, {"limit", "25"}, {"update-cache", "true"}};
json const kBadLength = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};
// The fixed part of the request. The tests append the JSON with the arguments and the closing
// mark, so they compare the complete text.
std::string const kClientsQuery = "wlc|wlc-connected-ap-clients|#|OBJ_GET_BY_FILTER|req-to-bridge <#";
std::string const kNeighboursQuery = "wlc|wlc-connected-ap-neighbours|#|OBJ_GET_BY_FILTER|req-to-bridge <#";

// What client_record() must turn into. The codes become names, and the unknown bandwidth code 9
// becomes an empty string.
json const kClientLine = {{"mac", "a4:83:e7:00:00:01"},
                          {"ap_mac", "e0:d9:e3:10:00:01"},
                          {"ip_addr", "10.20.0.100"},
                          {"hostname", "laptop"},
                          {"ap_hostname", "ap-1"},
                          {"location", "headquarters"},
                          {"ssid", "corp"},
                          {"vlan_id", 42},
                          {"band", "5g"},
                          {"interface", "wlan1-0"},
                          {"rssi", -61},
                          {"snr", -3},
                          {"tx_modulation", "ht-mcs7"},
                          {"tx_rate_numeric", "144.4"},
                          {"rx_modulation", "vht-mcs9"},
                          {"rx_rate_numeric", std::string(32, 'R')},
                          {"tx_bw", "80"},
                          {"rx_bw", ""},
                          {"uptime", 3600},
                          {"wireless_mode", "ac"},
                          {"authorized", true},
                          {"username", "alice"},
                          {"domain", "corp.example"},
                          {"link_quality", 200},
                          {"link_quality_common", 7},
                          {"actual_tx_rate", kBig},
                          {"actual_rx_rate", kBig + 1},
                          {"tx_bytes", kBig + 2},
                          {"rx_bytes", kBig + 3},
                          {"tx_packets", kBig + 4},
                          {"rx_packets", kBig + 5},
                          {"summary_info", "roamed once"},
                          {"eap_method", "peap"},
                          {"radius_mac_auth_status", "success"},
                          {"portal_auth_status", "failure"},
                          {"wlan_auth_method", "wpa2-enterprise"},
                          {"wlan_auth_status", "in-progress"},
                          {"radius_mac_auth_uptime", 11},
                          {"wlan_auth_uptime", 12},
                          {"portal_auth_uptime", 13}};

TEST_F(clients_neighbours, client_list_lines_counters_and_lengths) {
    // The second record is invalid and adds no line, while the counters of the first one go into
    // the reply once.
    hub_.push_ok(client_record(true, 120, 30, 80, 10) + client_record(false));
    json resp = call("monitoring.wlc.clients", kPage);
    ASSERT_TRUE(result) << resp.dump();
    // Guards the expectation itself: a name written twice in the initialiser would leave fewer
    // than 40 members.
    ASSERT_EQ(kClientLine.size(), 40u);
    EXPECT_EQ(resp["data"], json({{"lines", {kClientLine}},
                                  {"total_count", 120},
                                  {"client_count_2g", 30},
                                  {"client_count_5g", 80},
                                  {"client_count_6g", 10}}));
    // Members of the JSON object are written in alphabetical order, so limit stands before offset
    // whatever the order of the arguments.
    EXPECT_EQ(last_text(), kClientsQuery + R"({"pagination":{"limit":25,"offset":0},"update-cache":true}#>)");

    json const zero = {{"total_count", 0}, {"client_count_2g", 0}, {"client_count_5g", 0}, {"client_count_6g", 0}};
    struct length_case {
        std::string payload;
        size_t lines;  // SIZE_MAX: refused
    };
    // In the first case the leading record is invalid, and the counters stay 0 although the valid
    // one behind it carries 5s: a later record is not used for them. 1000 records are the limit,
    // and ten extra bytes make the length uneven.
    length_case const cases[] = {
        {client_record(false, 9, 9, 9, 9) + client_record(true, 5, 5, 5, 5), 1},  // counters stay 0
        {"", 0},
        {repeat_record(client_record(), 1000), 1000},
        {repeat_record(client_record(), 1001), SIZE_MAX},
        {client_record() + std::string(10, '\0'), SIZE_MAX},
    };
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        resp = call("monitoring.wlc.clients", kPage);
        if (c.lines == SIZE_MAX) {
            EXPECT_FALSE(result);
            EXPECT_EQ(resp, json({{"error", kBadLength}})) << c.payload.size();
            continue;
        }
        ASSERT_TRUE(result) << resp.dump().substr(0, 300);
        EXPECT_EQ(resp["data"]["lines"].size(), c.lines);
        if (c.lines <= 1) {
            // The lines are removed from a copy, so the comparison covers the four counters and
            // would also notice an extra member.
            json counters = resp["data"];
            counters.erase("lines");
            EXPECT_EQ(counters, zero) << c.payload.size();
        }
    }
}

// With client-mac and no paging the reply must be exactly 3208 bytes. Two records are refused as
// much as none, and the caller gets the client object itself, without lines or counters.
TEST_F(clients_neighbours, one_client_is_exactly_one_record) {
    json const not_found = {{"message", "client not found"}, {"status", 400}};
    struct single_case {
        std::string payload;
        bool found;
    };
    single_case const cases[] = {
        {client_record(false), true},  // the valid flag is not tested
        {client_record() + client_record(), false},
        {"", false},
    };
    json args = {{"client-mac", "a4:83:e7:00:00:01"}, {"filter_parameter", {{"mac", "a4:83:e7:00:00:01"}}}};
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        json resp = call("monitoring.wlc.clients", args);
        EXPECT_EQ(resp, c.found ? json({{"data", kClientLine}}) : json({{"error", not_found}})) << c.payload.size();
        EXPECT_EQ(last_text(), kClientsQuery + R"({"filter":{"mac":"a4:83:e7:00:00:01"}}#>)");
    }
    // With the hub gone the read fails, and the caller is still told that the client was not
    // found; the two cases look alike to it.
    hub_.stop();
    EXPECT_EQ(call("monitoring.wlc.clients", args)["error"], not_found);
}

// The hub sends the same record in each case, so the outcome depends on whether its MAC is
// compared with the one asked for.
TEST_F(clients_neighbours, one_client_is_the_client_asked_for) {
    json const not_found = {{"message", "client not found"}, {"status", 400}};
    struct mac_case {
        char const* what;
        json args;
        std::string bridge;  // the bridge request sent
        bool found;          // the reply's record is a4:83:e7:00:00:01
    };
    // The MAC is sent as the caller wrote it, A4 included, and letter case is ignored only when
    // the reply is checked. Offset, limit, key and order are dropped, since they could move the
    // client out of a one-record answer; update-cache is passed on as a boolean.
    mac_case const cases[] = {
        {"the MAC alone is the filter",
         {{"client-mac", "a4:83:e7:00:00:01"}},
         R"({"filter":{"mac":"a4:83:e7:00:00:01"}}#>)",
         true},
        {"letter case does not count",
         {{"client-mac", "A4:83:E7:00:00:01"}},
         R"({"filter":{"mac":"A4:83:E7:00:00:01"}}#>)",
         true},
        {"the MAC asked for replaces the filter's, other members stay",
         {{"client-mac", "a4:83:e7:00:00:01"}, {"filter_parameter", {{"mac", "00:00:00:00:00:09"}, {"ssid", "corp"}}}},
         R"({"filter":{"mac":"a4:83:e7:00:00:01","ssid":"corp"}}#>)",
         true},
        {"paging and sorting do not select the client",
         {{"client-mac", "a4:83:e7:00:00:01"},
          {"offset", "3"},
          {"limit", "1"},
          {"update-cache", "true"},
          {"key", "rssi"},
          {"order", "ascending"}},
         R"({"filter":{"mac":"a4:83:e7:00:00:01"},"update-cache":true}#>)",
         true},
        {"a record of another client is not the answer",
         {{"client-mac", "a4:83:e7:00:00:02"}, {"offset", "0"}, {"limit", "1"}, {"update-cache", "false"}},
         R"({"filter":{"mac":"a4:83:e7:00:00:02"},"update-cache":false}#>)",
         false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        hub_.push_ok(client_record());
        json resp = call("monitoring.wlc.clients", c.args);
        EXPECT_EQ(resp, c.found ? json({{"data", kClientLine}}) : json({{"error", not_found}}));
        EXPECT_EQ(last_text(), kClientsQuery + c.bridge);
    }
}

TEST_F(clients_neighbours, client_argument_groups_and_sort_keys) {
    // "client-mac" alone passes and leaves no error of the failed paging check.
    hub_.push_ok(client_record());
    json resp = call("monitoring.wlc.clients", {{"client-mac", "a4:83:e7:00:00:01"}});
    EXPECT_TRUE(result);
    EXPECT_FALSE(resp.contains("error")) << resp.dump();

    // Neither argument group is complete here: the paging group lacks its other members and
    // client-mac is missing. The error names the latter.
    resp = call("monitoring.wlc.clients", {{"offset", "0"}});
    EXPECT_EQ(resp["error"], json({{"message", "undefined field `args.client-mac`"}, {"status", 400}}));
    // Without paging arguments client-mac has to be a string; the number 5 is refused by type.
    EXPECT_EQ(call("monitoring.wlc.clients", {{"client-mac", 5}})["error"]["message"],
              "Type string expected, actual type: number");

    // "client-mac" that is not a string, with the paging arguments: the list.
    hub_.push_ok(client_record());
    json args = kPage;
    args["client-mac"] = 7;
    EXPECT_TRUE(call("monitoring.wlc.clients", args)["data"].contains("lines"));

    // An entry with a null order leaves that argument out altogether.
    struct sort_case {
        json key;
        json order;
        std::string bridge;
    };
    // The page's column names are translated for the service: user_ip and ip_addr both become ip,
    // human_uptime becomes uptime and vlan_id becomes vlan-id. A name without a translation, such
    // as noise, goes out as it is, and so does Ascending, because the order is matched with its
    // exact case.
    sort_case const cases[] = {
        {"user_ip", "ascending", R"("sorting":{"key":"ip","order":"asc","sorting-enabled":true})"},
        {"ip_addr", "descending", R"("sorting":{"key":"ip","order":"desc","sorting-enabled":true})"},
        {"human_uptime", "Ascending", R"("sorting":{"key":"uptime","order":"Ascending","sorting-enabled":true})"},
        {"vlan_id", "ascending", R"("sorting":{"key":"vlan-id","order":"asc","sorting-enabled":true})"},
        {"noise", "ascending", R"("sorting":{"key":"noise","order":"asc","sorting-enabled":true})"},
        {"rssi", nullptr, R"("update-cache":true}#>)"},
    };
    for (auto const& c : cases) {
        json a = kPage;
        a["key"] = c.key;
        if (!c.order.is_null()) a["order"] = c.order;
        hub_.push_ok();
        call("monitoring.wlc.clients", a);
        // Looks for the sorting part alone, since the rest of the request is covered by the list
        // test.
        EXPECT_NE(last_text().find(c.bridge), std::string::npos) << c.key << ": " << last_text();
        // A key without an order must not produce a sorting member at all, not even a disabled
        // one.
        if (c.order.is_null()) {
            EXPECT_EQ(last_text().find("sorting"), std::string::npos);
        }
    }
}

TEST_F(clients_neighbours, neighbour_lines_lengths_and_total) {
    // The total of 17 comes from the first record, while the reply has one line because the second
    // record is invalid.
    hub_.push_ok(neighbour_record(true, 17) + neighbour_record(false));
    json resp = call("monitoring.wlc.access_point.neighbours", kPage);
    ASSERT_TRUE(result) << resp.dump();
    json const line = {{"vap_mac", "3c:84:6a:01:00:01"},
                       {"channel", 36},
                       {"bandwidth", 40},
                       {"rssi", -78},
                       {"last_seen_time", "24.12.2026 18:30:05"},
                       {"controlled_by_wlc", false},
                       {"encrypted", true},
                       {"ssid", "cafe-free"}};
    EXPECT_EQ(resp["data"], json({{"lines", {line}}, {"total_count", 17}}));
    // The arguments hold no filter, yet the request has one: the neighbour type defaults to all.
    EXPECT_EQ(last_text(), kNeighboursQuery +
                               R"({"filter":{"neighbour-type":"all"},"pagination":{"limit":25,"offset":0},)"
                               R"("update-cache":true}#>)");

    // Neighbour replies have their own limit of 300 records. 301 fail the request, and an empty
    // reply is a valid list with a total of 0.
    hub_.push_ok(repeat_record(neighbour_record(), 300));
    EXPECT_EQ(call("monitoring.wlc.access_point.neighbours", kPage)["data"]["lines"].size(), 300u);
    hub_.push_ok(repeat_record(neighbour_record(), 301));
    EXPECT_EQ(call("monitoring.wlc.access_point.neighbours", kPage), json({{"error", kBadLength}}));
    hub_.push_ok();
    EXPECT_EQ(call("monitoring.wlc.access_point.neighbours", kPage)["data"],
              json({{"lines", json::array()}, {"total_count", 0}}));
}

TEST_F(clients_neighbours, neighbour_arguments_filter_and_sorting) {
    // The AP's MAC alone: no paging, the default type and the MAC in the filter, no error left.
    hub_.push_ok();
    json resp = call("monitoring.wlc.access_point.neighbours", {{"ap-mac", "e0:d9:e3:10:00:01"}});
    EXPECT_TRUE(result);
    EXPECT_EQ(resp, json({{"data", {{"lines", json::array()}, {"total_count", 0}}}}));
    EXPECT_EQ(last_text(), kNeighboursQuery + R"({"filter":{"ap-mac":"e0:d9:e3:10:00:01","neighbour-type":"all"}}#>)");

    // As with the clients, an incomplete paging group is reported as the missing MAC, here that of
    // the access point.
    EXPECT_EQ(call("monitoring.wlc.access_point.neighbours", {{"limit", "5"}})["error"],
              json({{"message", "undefined field `args.ap-mac`"}, {"status", 400}}));

    json args = kPage;
    // A type given by the caller replaces the default all, and the other filter members are passed
    // on unchanged.
    args["filter_parameter"] = {{"neighbour-type", "foreign"}, {"ssid", "corp"}};
    // The underscore in the sort key becomes a hyphen, and descending is shortened to desc.
    args["key"] = "neighbour_type";
    args["order"] = "descending";
    hub_.push_ok();
    call("monitoring.wlc.access_point.neighbours", args);
    EXPECT_EQ(last_text(), kNeighboursQuery +
                               R"({"filter":{"neighbour-type":"foreign","ssid":"corp"},)"
                               R"("pagination":{"limit":25,"offset":0},)"
                               R"("sorting":{"key":"neighbour-type","order":"desc","sorting-enabled":true},)"
                               R"("update-cache":true}#>)");
}

TEST_F(clients_neighbours, last_seen_range_moves_into_the_service_time) {
    struct shift_case {
        char const* tz;  // POSIX: "XXX-3" is three hours east of UTC
        json range;
        json sent;
    };
    // The offset of the zone is taken off both ends: three hours east are 10800 seconds, so 20000
    // becomes 9200, and 5000 would fall below zero and is set to 0. West of UTC it is added, so 0
    // becomes 19800. A list that is not two numbers goes out untouched.
    shift_case const cases[] = {
        {"XXX-3", {20000, 30000}, {9200, 19200}},
        {"XXX-3", {5000, 30000}, {0, 19200}},
        {"XXX+5:30", {0, 100}, {19800, 19900}},
        {"XXX-3", {1, 2, 3}, {1, 2, 3}},
        {"XXX-3", {"20000", "30000"}, {"20000", "30000"}},
        {"UTC0", {20000, 30000}, {20000, 30000}},
    };
    for (auto const& c : cases) {
        // The zone has to be in place before the call, because the shift is worked out while the
        // request is handled.
        testing_support::time_zone zone(c.tz);
        json args = {{"ap-mac", "m"}, {"filter_parameter", {{"last-seen-time", c.range}}}};
        hub_.push_ok();
        call("monitoring.wlc.access_point.neighbours", args);
        // The expected text is built from a JSON object, which sorts its members just as the
        // request does, so the order written here does not matter.
        json filter = {{"ap-mac", "m"}, {"last-seen-time", c.sent}, {"neighbour-type", "all"}};
        EXPECT_EQ(last_text(), kNeighboursQuery + json({{"filter", filter}}).dump() + "#>") << c.tz << c.range;
    }
}

}  // namespace
