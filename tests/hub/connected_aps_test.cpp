// Connected access points, their radios and interfaces, and the AP interface
// methods through the dispatcher, against a scripted hub. Records are laid
// out here byte by byte from the offset tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/hub_test.h"
#include "wlcbt.h"

using testing_support::hub_reply;
using testing_support::repeat_record;

namespace {

// Writes the low byte first: 90000 is 0x15f90, so four bytes become 90 5f 01 00. The record must
// already be long enough, because indexing does not grow a string.
void put_le(std::string& r, size_t offset, size_t width, uint64_t v) {
    for (size_t i = 0; i < width; ++i) r[offset + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
// Overwrites in place and keeps the length as long as the bytes fit; running past the end would
// lengthen the record and spoil the length checks. A plain literal brings no NUL with it, so the
// terminator has to be written out where the field needs one.
void put(std::string& r, size_t offset, std::string const& bytes) { r.replace(offset, bytes.size(), bytes); }

// The length is given because the address contains a zero byte; without it the string would end
// after the first four bytes.
std::string const kMac = std::string("\xe0\xd9\xe3\x10\x00\x01", 6);

// A connected-AP record with every field set; noise in the bytes not read.
std::string ap_record(bool valid = true, std::string const& mac = kMac, uint32_t total = 0) {
    std::string r(1586, '\x7e');
    // An invalid record gets 2 rather than 0, so a reader testing for nonzero would wrongly accept
    // it.
    r[4] = valid ? '\x01' : '\x02';
    put(r, 17, mac);
    // The address field takes 36 bytes: the family in four, the IPv4 address in the next four,
    // then zeros up to byte 59.
    put_le(r, 24, 4, 1);  // IPv4
    put(r, 28, std::string("\xc0\xa8\x0a\x0b", 4));
    put(r, 32, std::string(28, '\0'));
    put_le(r, 60, 4, 2);  // wap-tri
    put_le(r, 64, 4, 6);  // active
    put_le(r, 68, 4, 1);  // location
    put_le(r, 72, 4, 2);  // connected
    // The field is cleared first because the version text below is written without a terminator,
    // and the noise behind it would otherwise be read as part of it.
    put(r, 76, std::string(33, '\0'));
    put(r, 76, "2.6.1");
    // Sixteen characters leave no room for a NUL, and the next field follows at once at 125. A
    // reader that looked for a terminator would return the serial number with "1v2" attached.
    put(r, 109, std::string(16, 'S'));  // fills its field
    put(r, 125, std::string("1v2\0", 4));
    put_le(r, 133, 4, 3);  // poe-at
    put(r, 137, std::string("all good\0", 9));
    put_le(r, 393, 4, 86400);
    put_le(r, 397, 4, 90000);
    put_le(r, 401, 4, 0);
    // The total comes first, then the 2g, 5g and 6g counts. The values 7, 1, 2 and 4 all differ,
    // so a swapped pair shows up.
    put_le(r, 405, 4, 7);
    put_le(r, 409, 4, 1);
    put_le(r, 413, 4, 2);
    put_le(r, 417, 4, 4);
    // Noise follows the NUL here and in the texts below, so reading must stop at the first NUL and
    // not take the full width.
    put(r, 421, std::string("hq\0", 3));
    put(r, 677, std::string("floor 1\0", 8));
    put(r, 1189, std::string("headquarters\0", 13));
    put(r, 1445, std::string("ap-1\0", 5));
    put_le(r, 1509, 4, 3720);
    put_le(r, 1513, 4, 3600);
    put(r, 1517, std::string("power on\0", 9));
    // Every record carries the total for the whole list, separate from the number of records in
    // the reply.
    put_le(r, 1582, 4, total);
    return r;
}

// The expected date comes from the same library call, so the tests do not fix its format. It must
// not be used while the casts are set to fail.
std::string date(uint32_t seconds) {
    char buf[32];
    wlcbt_cast_date_from_seconds_to_str(seconds, buf, sizeof buf);
    return buf;
}

// The rest of the record is zero, so the transmit power text ends properly without a terminator of
// its own.
std::string radio_record(bool valid = true) {
    std::string r(92, '\0');
    r[4] = valid ? '\x01' : '\0';
    put_le(r, 13, 4, 1);  // wlan1
    put_le(r, 17, 4, 1);  // 5g
    put(r, 28, kMac);
    r[35] = 2;
    put_le(r, 36, 4, 44);
    put_le(r, 40, 4, 2);  // 80
    put(r, 44, "17 dBm");
    put_le(r, 76, 4, 5220);
    // The noise level is a signed 16-bit number: -95 is stored as a1 ff and must not come back as
    // 65441.
    put_le(r, 80, 2, static_cast<uint64_t>(-95));
    // Gives the nine one-byte percentages the values 2 to 10, one for each offset, so that a
    // mix-up between neighbours is visible.
    for (size_t i = 82; i <= 90; ++i) r[i] = static_cast<char>(i - 80);
    // Has to come after the loop, which writes 7 here. The byte ff must be read as signed and give
    // -1, not 255.
    r[87] = '\xff';
    return r;
}

// State 0 is shown as "up". The speed is eight bytes wide, which lets a test pass a value beyond
// 32 bits.
std::string interface_record(std::string const& name, uint32_t state = 0, bool valid = true, uint64_t speed = 0) {
    std::string r(379, '\0');
    r[4] = valid ? '\x01' : '\0';
    put(r, 13, name);
    put(r, 269, kMac);
    put(r, 275, std::string(8, 'Z'));  // not read
    put_le(r, 283, 4, state);
    put_le(r, 287, 8, speed);
    put_le(r, 295, 4, 2);
    // Ten counters of eight bytes fill the record exactly to its end at 379. They run from 1999 to
    // 2008, so each has its own value, and the first two fall on either side of a full 2000.
    for (size_t i = 0; i < 10; ++i) put_le(r, 299 + 8 * i, 8, 1999 + i);
    return r;
}

class connected_aps : public testing_support::hub_test {};

// The numbers and the flag are passed as texts; the request to the hub must carry them as a real
// number and a real boolean.
json const kPage = {{"offset", "0"}, {"limit", "10"}, {"update-cache", "true"}};
// An oversized reply is reported differently by method: the full list answers with kExecuting, the
// lookups by address with this one.
json const kBadLength = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};
json const kExecuting = {{"message", "error executing request"}, {"status", 500}};

TEST_F(connected_aps, one_record_shows_all_25_keys) {
    // The total of 41 with a single record proves that total_count is taken from the record and
    // not counted from the lines.
    hub_.push_ok(ap_record(true, kMac, 41));
    json resp = call("monitoring.wlc.connected_aps", kPage);
    ASSERT_TRUE(result) << resp.dump();
    json const line = {{"mac", "e0:d9:e3:10:00:01"},
                       {"ip_addr", "192.168.10.11"},
                       {"board_type", "wap-tri"},
                       {"state", "active"},
                       {"netconf_connection_state", "connected"},
                       {"sw_version", "2.6.1"},
                       {"serial_number", std::string(16, 'S')},
                       {"hw_revision", "1v2"},
                       {"power_supply", "poe-at"},
                       {"state_description", "all good"},
                       {"first_activity", date(86400)},
                       {"connected_at", date(90000)},
                       {"last_activity", date(0)},
                       {"client_count", 7},
                       {"client_count_2g", 1},
                       {"client_count_5g", 2},
                       {"client_count_6g", 4},
                       {"configured_as", "location hq"},
                       {"config_description", "floor 1"},
                       {"ap_location", "headquarters"},
                       {"hostname", "ap-1"},
                       {"uptime", 3720},
                       {"active_uptime", 3600},
                       {"last_reboot_reason", "power on"},
                       {"is_6g_supported", true}};
    EXPECT_EQ(resp["data"], json({{"lines", {line}}, {"total_count", 41}}));
    EXPECT_EQ(
        last_text(),
        R"(wlc|wlc-connected-aps|#|OBJ_GET_BY_FILTER|req-to-bridge <#{"pagination":{"limit":10,"offset":0},"update-cache":true}#>)");

    // Unknown binding with an empty name, all-zero MAC, unknown board, a failed date.
    std::string odd = ap_record(true, std::string(6, '\0'));
    // An unknown board gives an empty name and also turns is_6g_supported off, which was true for
    // wap-tri.
    put_le(odd, 60, 4, 77);
    // The binding and the name are joined with a space, as in "location hq". With both of them
    // empty the space is all that remains.
    put_le(odd, 68, 4, 99);
    odd[421] = '\0';
    hub_.push_ok(odd);
    // Makes one cast fail. The first date converted is first_activity, so that one turns empty
    // while connected_at still has its date.
    wlcbt_fail_date_casts(1);
    resp = call("monitoring.wlc.connected_aps", kPage);
    // Switched off again before date() is used for the expected value below.
    wlcbt_fail_date_casts(0);
    json const& l = resp["data"]["lines"][0];
    EXPECT_EQ(l["configured_as"], " ");
    EXPECT_EQ(l["mac"], "");
    EXPECT_EQ(l["board_type"], "");
    EXPECT_EQ(l["is_6g_supported"], false);
    EXPECT_EQ(l["first_activity"], "");
    EXPECT_EQ(l["connected_at"], date(90000));
}

TEST_F(connected_aps, list_lengths_total_and_shapes) {
    // The first record is invalid: its total does not count, later lines show.
    hub_.push_ok(ap_record(false, kMac, 9) + ap_record(true, kMac, 5));
    json resp = call("monitoring.wlc.connected_aps", kPage);
    // Neither the 9 of the invalid record nor the 5 of the valid one is used: the total depends on
    // the first record alone.
    EXPECT_EQ(resp["data"]["total_count"], 0);
    EXPECT_EQ(resp["data"]["lines"].size(), 1u);

    hub_.push_ok(repeat_record(ap_record(), 500));
    json args = kPage;
    // The presence of this argument counts, even with an empty value: the reply becomes a bare
    // array without a total.
    args["tableFormat"] = "";
    resp = call("monitoring.wlc.connected_aps", args);
    ASSERT_TRUE(resp["data"].is_array()) << resp.dump().substr(0, 200);
    EXPECT_EQ(resp["data"].size(), 500u);

    // 500 records passed above, so 501 is the first count that is refused.
    hub_.push_ok(repeat_record(ap_record(), 501));
    EXPECT_EQ(call("monitoring.wlc.connected_aps", kPage)["error"], kExecuting);
    // One byte more than a single record, so the length is not a whole number of records.
    hub_.push_ok(std::string(1587, '\0'));
    EXPECT_EQ(call("monitoring.wlc.connected_aps", kPage)["error"], kExecuting);
    // An empty reply is a valid empty list, not a length error.
    hub_.push_ok();
    EXPECT_EQ(call("monitoring.wlc.connected_aps", kPage)["data"],
              json({{"lines", json::array()}, {"total_count", 0}}));
    EXPECT_EQ(call("monitoring.wlc.connected_aps", {{"offset", "0"}, {"limit", "1"}})["error"],
              json({{"message", "undefined field `args.update-cache`"}, {"status", 400}}));
}

TEST_F(connected_aps, by_mac_matches_the_address_whatever_its_letter_case) {
    // Placed before the wanted record in the first case, so taking the first record without
    // comparing addresses would fail.
    std::string other = ap_record(true, std::string("\xe0\xd9\xe3\x10\x00\x02", 6));
    struct mac_case {
        std::string payload;
        std::string mac;
        json data;  // "line": the AP line of kMac
    };
    // The expected data takes three forms: "line" for a match, null when records came but none
    // fits, and an empty array when the reply had no records. An invalid record does not match
    // even with the right address, and the address is compared as text, so a last group of "1" is
    // not equal to "01".
    mac_case const cases[] = {
        {other + ap_record(), "e0:d9:e3:10:00:01", "line"},
        {ap_record(false) + other, "e0:d9:e3:10:00:01", nullptr},
        {ap_record(), "E0:D9:E3:10:00:01", "line"},
        {ap_record(), "e0:D9:e3:10:00:01", "line"},
        {ap_record(), "e0:d9:e3:10:00:1", nullptr},
        {"", "e0:d9:e3:10:00:01", json::array()},
    };
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        json resp = call("monitoring.wlc.connected_ap_by_mac", {{"ap_mac", c.mac}});
        ASSERT_TRUE(result) << resp.dump();
        if (c.data == "line")
            EXPECT_EQ(resp["data"]["mac"], "e0:d9:e3:10:00:01");
        else
            EXPECT_EQ(resp["data"], c.data) << c.mac;
        // The address goes to the hub in the letter case the caller used; case is ignored just
        // when the reply is searched.
        EXPECT_EQ(last_text(), "wlc|wlc-connected-aps|#|OBJ_GET_BY_FILTER|req-to-bridge <#{\"filter\":{\"mac\":\"" +
                                   c.mac + "\"},\"update-cache\":true}#>");
    }
    hub_.push_ok(repeat_record(ap_record(), 501));
    EXPECT_EQ(call("monitoring.wlc.connected_ap_by_mac", {{"ap_mac", "x"}})["error"], kBadLength);
    // The argument is called ap_mac here, so a request with mac counts as missing it.
    EXPECT_EQ(call("monitoring.wlc.connected_ap_by_mac", {{"mac", "x"}})["error"]["message"],
              "undefined field `args.ap_mac`");
}

TEST_F(connected_aps, radios) {
    // Two records come in and one line goes out, because the invalid radio is left out.
    hub_.push_ok(radio_record() + radio_record(false));
    json resp = call("monitoring.wlc.connected_ap_by_mac.radios", {{"ap_mac", "e0:d9:e3:10:00:01"}});
    ASSERT_TRUE(result) << resp.dump();
    json const line = {{"mac", "e0:d9:e3:10:00:01"},
                       {"name", "wlan1"},
                       {"band", "5g"},
                       {"status", true},
                       {"channel", 44},
                       {"bandwidth", "80"},
                       {"tx_power", "17 dBm"},
                       {"frequency", 5220},
                       {"noise_level", -95},
                       {"utilization", 2},
                       {"average_utilization", 3},
                       {"max_utilization", 4},
                       {"rx_utilization", 5},
                       {"tx_utilization", 6},
                       {"non_wifi_interference", -1},
                       {"ap_interference_ratio", 8},
                       {"co_channel_interference", 9},
                       {"packet_error_rate", 10}};
    EXPECT_EQ(resp["data"], json::array({line}));
    EXPECT_EQ(
        last_text(),
        R"(wlc|wlc-connected-ap-radios|#|OBJ_GET_BY_FILTER|req-to-bridge <#{"filter":{"ap-mac-addrs":["e0:d9:e3:10:00:01"]},"update-cache":true}#>)");

    // Radios have a limit of their own: 1500 records pass and 1501 are refused.
    hub_.push_ok(repeat_record(radio_record(), 1500));
    EXPECT_EQ(call("monitoring.wlc.connected_ap_by_mac.radios", {{"ap_mac", "m"}})["data"].size(), 1500u);
    hub_.push_ok(repeat_record(radio_record(), 1501));
    EXPECT_EQ(call("monitoring.wlc.connected_ap_by_mac.radios", {{"ap_mac", "m"}})["error"], kBadLength);
}

TEST_F(connected_aps, interfaces_of_one_ap) {
    // This is 4294967301; a reader that kept just the low 32 bits would report a speed of 5.
    uint64_t const big = (uint64_t{1} << 32) + 5;
    hub_.push_ok(interface_record("eth0", 0, true, big) + interface_record("hidden", 0, false));
    // A number as the address is accepted by this method, while administration.ap_interfaces.get
    // refuses one with 400.
    json resp = call("monitoring.wlc.connected_ap_by_mac.interfaces", {{"ap_mac", 5}});
    ASSERT_TRUE(result) << resp.dump();
    json const line = {
        {"mac", "e0:d9:e3:10:00:01"}, {"name", "eth0"},         {"operstate", "up"},      {"speed", big},
        {"duplex", "full"},           {"actual_tx_rate", 1999}, {"actual_rx_rate", 2000}, {"tx_bytes", 2001},
        {"rx_bytes", 2002},           {"tx_packets", 2003},     {"rx_packets", 2004},     {"tx_errors", 2005},
        {"rx_errors", 2006},          {"tx_drops", 2007},       {"rx_drops", 2008}};
    EXPECT_EQ(resp["data"], json::array({line}));
    // A MAC that is not a string is sent empty.
    EXPECT_EQ(
        last_text(),
        R"(wlc|wlc-connected-ap-interfaces|#|OBJ_GET_BY_FILTER|req-to-bridge <#{"filter":{"ap-mac":""},"update-cache":true}#>)");
    // For interfaces the limit is 128 records, and 129 are refused.
    hub_.push_ok(repeat_record(interface_record("x"), 128));
    EXPECT_EQ(call("monitoring.wlc.connected_ap_by_mac.interfaces", {{"ap_mac", "m"}})["data"].size(), 128u);
    hub_.push_ok(repeat_record(interface_record("x"), 129));
    EXPECT_EQ(call("monitoring.wlc.connected_ap_by_mac.interfaces", {{"ap_mac", "m"}})["error"], kBadLength);
}

TEST_F(connected_aps, ap_interface_methods) {
    // Scaling cuts off and does not round: 1999 becomes 1 and 2000 becomes 2, while the speed of
    // 1000000000 becomes 1000. Packet, error and drop counts are passed on unscaled.
    hub_.push_ok(interface_record("eth0", 0, false, 1000000000));
    json resp = call("monitoring.wlc.ap_interfaces", {{"mac", "e0:d9:e3:10:00:01"}});
    ASSERT_TRUE(result) << resp.dump();
    // Scaled numbers; the invalid record is shown.
    json const object = {{"iface", "eth0"},
                         {"mac_addr", "e0:d9:e3:10:00:01"},
                         {"operational_state", "up"},
                         {"link_speed", 1000},
                         {"duplex", "full"},
                         {"actual_tx_rate", 1},
                         {"actual_rx_rate", 2},
                         {"tx_bytes", 2},
                         {"rx_bytes", 2},
                         {"tx_packets", 2003},
                         {"rx_packets", 2004},
                         {"tx_errors", 2005},
                         {"rx_errors", 2006},
                         {"tx_drops", 2007},
                         {"rx_drops", 2008}};
    EXPECT_EQ(resp["data"], json::array({object}));
    EXPECT_EQ(
        last_text(),
        R"(wlc|wlc-connected-ap-interfaces|#|OBJ_GET_BY_FILTER|req-to-bridge <#{"filter":{"ap-mac":"e0:d9:e3:10:00:01"},"update-cache":true}#>)");

    // Interfaces that are up are listed by name, so wlan1 and wlan2 with state 1 are missing. The
    // radio names are added after them, and radio2 comes after "any" when there is a valid wlan2
    // record, even one that is not up.
    hub_.push_ok(interface_record("eth0", 0) + interface_record("wlan0", 0) + interface_record("wlan1", 1) +
                 interface_record("wlan2", 1));
    resp = call("administration.ap_interfaces.get", {{"mac", "m"}});
    EXPECT_EQ(resp["data"], json({"eth0", "wlan0", "radio0", "radio1", "any", "radio2"}));
    EXPECT_EQ(last_text(),
              R"(wlc|wlc-connected-ap-interfaces|#|OBJ_GET_BY_FILTER|req-to-bridge <#{"filter":{"ap-mac":"m"}}#>)");
    // Without a valid wlan2 record radio2 is gone, but radio0, radio1 and "any" are there although
    // no wlan0 or wlan1 was reported.
    hub_.push_ok(interface_record("eth0", 0) + interface_record("wlan2", 0, false));
    EXPECT_EQ(call("administration.ap_interfaces.get", {{"mac", "m"}})["data"],
              json({"eth0", "radio0", "radio1", "any"}));
    // With no records at all the fixed radio names are left out too.
    hub_.push_ok();
    EXPECT_EQ(call("administration.ap_interfaces.get", {{"mac", "m"}})["data"], json::array());

    json const struct_error = {{"message", "Struct Error"}, {"status", 400}};
    // 380 is one byte more than a record, and 48891 is 129 records of 379 bytes, one over the
    // limit.
    for (size_t length : {380, 48891}) {
        hub_.push_ok(std::string(length, '\0'));
        EXPECT_EQ(call("monitoring.wlc.ap_interfaces", {{"mac", "m"}})["error"], struct_error) << length;
        // Each scripted reply serves one call, so it is pushed again for the second method, which
        // reports the same length with a different error.
        hub_.push_ok(std::string(length, '\0'));
        EXPECT_EQ(call("administration.ap_interfaces.get", {{"mac", "m"}})["error"], kBadLength) << length;
    }
    // Exactly 128 records of 379 bytes. All of them are zero and so marked invalid, yet this
    // method still shows every one.
    hub_.push_ok(std::string(48512, '\0'));
    EXPECT_EQ(call("monitoring.wlc.ap_interfaces", {{"mac", "m"}})["data"].size(), 128u);
    EXPECT_EQ(call("monitoring.wlc.ap_interfaces", json::object())["error"]["message"], "undefined field `args.mac`");
    EXPECT_EQ(call("administration.ap_interfaces.get", {{"mac", 3}})["error"]["status"], 400);
}

}  // namespace
