// Personal settings of access points through the dispatcher against a
// scripted hub that plays the configuration manager and the operational
// information service. Records are laid out here byte by byte from the record
// tables: every member of one record, the length rules of the list and of the
// per-band sub-lists, what each method sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configuration/ap-personal-settings/ap-personal-settings.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/keyed_hub.h"
#include "support/record_bytes.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::i32;
using testing_support::le;
using testing_support::ok_reply;
using testing_support::put;
using testing_support::repeat_record;
using testing_support::texts;

namespace {

// The last field of an access point ends the record at 6797 + 32 = 6829. A sub-list record is 13
// bytes and one four-byte value.
constexpr size_t kAp = 6829;
constexpr size_t kValue = 17;
std::string const kMac = "00:1a:2b:3c:4d:5e";
// The six bytes of 00:1a:2b:3c:4d:<last>.
std::string mac_bytes(uint8_t last) { return std::string("\x00\x1a\x2b\x3c\x4d", 5) + static_cast<char>(last); }
// The same address as kMac in the binary form of the record; the queries use the text form.
std::string const kMacBytes = mac_bytes(0x5e);
// As for locations, the two differ in the configuration name only. The methods are expected to
// send the first.
std::string const kList = "CA|wlc|aps|#|OBJ_GET_BY_FILTER|all";
std::string const kRunningList = "RU|wlc|aps|#|OBJ_GET_BY_FILTER|all";
char const* const kBands[] = {"2g", "5g", "6g"};

// Each combination of band and list is a query of its own under the address of the access point.
std::string sub_list(std::string const& band, std::string const& list, std::string const& mac = kMac) {
    return "CA|wlc|aps|" + mac + "|radio-" + band + "-override|" + list + "|#|OBJ_GET_BY_FILTER|all";
}
// The nine sub-list queries of one access point, in the order they are read.
texts sub_lists(std::string const& mac = kMac) {
    texts out;
    // The kind of list is the outer loop: all three bands of limit-channels come first, then
    // basic-rates, then supported-rates. Swapping the loops would change the order the tests
    // expect.
    for (char const* list : {"limit-channels", "basic-rates", "supported-rates"})
        for (char const* band : kBands) out.push_back(sub_list(band, list, mac));
    return out;
}

// The tests fill this by position, so the order of the members is part of its use: {36, 1, "anac",
// "DE", "80", ...} is channel, enable, mode, country, bandwidth. An enable of -1 means not set.
struct band_fields {
    uint32_t channel = 0;
    int32_t enable = -1;
    std::string work_mode, country, bandwidth;
    int32_t tx = 0, tx_min = 0, tx_max = 0, eirp = 0, eirp_min = 0, eirp_max = 0;
};

// A band section at `at`; the 6 GHz section has no gap after the bandwidth.
void put_band(std::string& r, size_t at, band_fields const& b, bool six) {
    // The channel and the enable code take four bytes each, then three texts of ten bytes each end
    // at 38.
    put(r, at, le(b.channel, 4));
    put(r, at + 4, i32(b.enable));
    // The record arrives filled with noise, so each text field is cleared before a shorter text
    // goes in.
    put(r, at + 8, std::string(10, '\0'));
    put(r, at + 8, b.work_mode);
    put(r, at + 18, std::string(10, '\0'));
    put(r, at + 18, b.country);
    put(r, at + 28, std::string(10, '\0'));
    put(r, at + 28, b.bandwidth);
    // The other bands leave four bytes of noise between 38 and 42. A reader using one offset for
    // all bands would misread either the 6 GHz powers or the others.
    size_t const tx = six ? 38 : 42;
    put(r, at + tx, i32(b.tx) + i32(b.tx_min) + i32(b.tx_max));
    // The three powers take 12 bytes and the eirp values start at 16, so four more bytes of noise
    // lie between the two groups.
    put(r, at + tx + 16, i32(b.eirp) + i32(b.eirp_min) + i32(b.eirp_max));
}

std::string ap_record(std::string const& mac_bytes, bool valid = true) {
    // Bytes the reader must not look at hold noise.
    std::string r(kAp, 'Z');
    // Only the low bit differs between 3 and 2, so the record is dropped by that bit and not by
    // the byte being zero.
    r[4] = valid ? '\x03' : '\x02';
    put(r, 13, mac_bytes);
    // Offset and width of the text fields. They are cleared because the record starts out as
    // noise, and a field left alone would read as a run of Z. The last three adjoin each other up
    // to the end: 6529 + 236 = 6765, then two fields of 32.
    for (auto [at, width] : std::vector<std::pair<size_t, size_t>>{
             {20, 256}, {276, 236}, {512, 64}, {576, 32}, {608, 236}, {6009, 517}, {6529, 236}, {6765, 32}, {6797, 32}})
        put(r, at, std::string(width, '\0'));
    // The two bytes that give skyloom_disable and wids_disable.
    r[844] = r[845] = '\0';
    // The sections lie 926 bytes apart: 859, 1785 and 2711. Only the last has the layout without
    // the gap.
    put_band(r, 859, band_fields{}, false);
    put_band(r, 1785, band_fields{}, false);
    put_band(r, 2711, band_fields{}, true);
    return r;
}

std::string value_record(uint32_t value, bool valid = true) {
    // Everything but the flag and the value stays noise, including the other header bytes.
    std::string r = testing_support::noise(kValue);
    r[4] = valid ? '\x01' : '\x00';
    put(r, 13, le(value, 4));
    return r;
}
// Keeps the given order, which the replies are expected to keep as well.
std::string values(std::vector<uint32_t> const& vs) {
    std::string out;
    for (auto v : vs) out += value_record(v);
    return out;
}

// A read that meets this is sent a second time before it is given up, so two equal queries show up
// for it.
hub_reply dropped() { return hub_reply{0, "", -1, true}; }

json const kBadLength = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};

// What a band looks like when only its channel, mode and enable text are known. The tests lay the
// other values over it with update(), and the three lists stay empty unless sub-lists were read.
json band_json(json channel, std::string mode, std::string enable) {
    return json{{"work_mode", ""},
                {"bandwidth", ""},
                {"tx_power", 0},
                {"tx_power_min", 0},
                {"tx_power_max", 0},
                {"channel_mode", mode},
                {"channel", channel},
                {"limit_channels", json::array()},
                {"supported_rates", json::array()},
                {"basic_rates", json::array()},
                {"country_code", ""},
                {"eirp", 0},
                {"eirp_min", 0},
                {"eirp_max", 0},
                {"enable", enable}};
}

class ap_settings_hub : public testing_support::keyed_hub {
protected:
    // The prefix lets the tests use the short method names.
    ap_settings_hub() {
        prefix = "configuration.wlc.ap_personal_settings.";
        accounting = false;
    }
    void SetUp() override { syslog_flags_set(93, 8, true); }
};

TEST_F(ap_settings_hub, every_member_of_a_record_and_a_list_reads_no_sub_lists) {
    std::string r = ap_record(kMacBytes);
    put(r, 20, "hall \"north\"");
    put(r, 276, "floor1");
    put(r, 512, std::string(64, 'h'));  // fills its field: no terminator inside the width
    put(r, 576, "WEP-2ac");
    put(r, 608, "approf");
    r[844] = '\x05';
    r[845] = '\x01';
    // Channel 0 without limit channels has an empty mode, not "auto". An enable of 0 is "false",
    // which differs from the empty text of an unset one. Powers may be negative and must keep
    // their sign.
    put_band(r, 859, {0, 0, "bgn", "RU", "20", 17, -1, 20, -1, -1, 23}, false);
    put_band(r, 1785, {36, 1, "anac", "DE", "80", 14, 3, 21, 30, 10, 33}, false);
    put_band(r, 2711, {0, 7, "ax", "US", "160", -1, 2, 9, 12, -1, 36}, true);
    put(r, 6009, "");
    put(r, 6529, "wp");
    put(r, 6765, "white");
    put(r, 6797, std::string(32, 'B'));
    // The second record has its flag clear, so one object is expected from two records.
    answer(kList, ok_reply(r + ap_record(mac_bytes(0x07), false)));

    size_t const first = hub_.requests().size();
    json const resp = call("get_all", json::object());
    // get_all sends the list query and nothing else, which is why the three lists of every band
    // are empty in its reply.
    EXPECT_EQ(sent(3, first), texts{kList});
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 1u);
    json const& ap = resp["data"][0];

    json b2 = band_json(0, "", "false");
    b2.update(json{{"work_mode", "bgn"},
                   {"country_code", "RU"},
                   {"bandwidth", "20"},
                   {"tx_power", 17},
                   {"tx_power_min", -1},
                   {"tx_power_max", 20},
                   {"eirp", -1},
                   {"eirp_min", -1},
                   {"eirp_max", 23}});
    // A channel other than zero makes the mode "static".
    json b5 = band_json(36, "static", "true");
    b5.update(json{{"work_mode", "anac"},
                   {"country_code", "DE"},
                   {"bandwidth", "80"},
                   {"tx_power", 14},
                   {"tx_power_min", 3},
                   {"tx_power_max", 21},
                   {"eirp", 30},
                   {"eirp_min", 10},
                   {"eirp_max", 33}});
    json b6 = band_json(0, "", "");  // 7 is no value of the optional boolean
    b6.update(json{{"work_mode", "ax"},
                   {"country_code", "US"},
                   {"bandwidth", "160"},
                   {"tx_power", -1},
                   {"tx_power_min", 2},
                   {"tx_power_max", 9},
                   {"eirp", 12},
                   {"eirp_min", -1},
                   {"eirp_max", 36}});
    // The whole object is compared, so a member that is added, lost or renamed fails the test too.
    json const expected = {
        {"mac", kMac},
        {"description", "hall \"north\""},
        {"location", "floor1"},
        {"hostname", std::string(64, 'h')},
        {"board_type", "WEP-2ac"},
        {"ap_profile", "approf"},
        {"skyloom_disable", true},
        {"override_2g", b2},
        {"override_5g", b5},
        {"override_6g", b6},
        {"wids",
         {{"wids_disable", true},
          {"wids_profile", "wp"},
          {"blacklist_objgroup", std::string(32, 'B')},
          {"whitelist_objgroup", "white"},
          {"shared_key", ""},
          {"shared_key_input_mode", "ascii-text encrypted"}}},
    };
    EXPECT_EQ(ap, expected);

    // The transmit powers sit at 901, 1827 and 2749 of the record.
    std::string moved = ap_record(kMacBytes);
    // 859 + 42, 1785 + 42 and 2711 + 38. They are written here directly and not through
    // put_band(), so a mistake in that helper cannot hide the same mistake in the reader.
    put(moved, 901, i32(-7));
    put(moved, 1827, i32(8));
    put(moved, 2749, i32(9));
    answer(kList, ok_reply(moved));
    json const powers = call("get_all", json::object());
    ASSERT_TRUE(powers.contains("data")) << powers.dump();
    EXPECT_EQ(powers["data"][0]["override_2g"]["tx_power"], -7);
    EXPECT_EQ(powers["data"][0]["override_5g"]["tx_power"], 8);
    EXPECT_EQ(powers["data"][0]["override_6g"]["tx_power"], 9);
    // The neighbour of the power at 2749 must still be 0; a reader four bytes off would swap the
    // two.
    EXPECT_EQ(powers["data"][0]["override_6g"]["tx_power_min"], 0);
}

TEST_F(ap_settings_hub, list_length_rule_for_get_all_get_one_and_create) {
    // At most 500 records are accepted, counting those with a clear flag: 499 valid and one clear
    // give 499 objects. The clear one carries the address that get_one asks for, so it must not be
    // found although it is in the reply.
    struct row {
        char const* name;
        hub_reply reply;
        json error;  // null: accepted
        size_t objects;
    } const rows[] = {
        {"empty", ok_reply(""), json(), 0},
        {"500 records, one with its flag clear",
         ok_reply(repeat_record(ap_record(mac_bytes(0x01)), 499) + ap_record(kMacBytes, false)), json(), 499},
        {"501 records", ok_reply(repeat_record(ap_record(kMacBytes), 501)), kBadLength, 0},
        {"not a whole record", ok_reply(ap_record(kMacBytes) + "\x01"), kBadLength, 0},
        {"no reply", dropped(), {{"message", "no reply from the configuration manager"}, {"status", 500}}, 0},
    };
    for (auto const& r : rows) {
        answer(kList, r.reply);
        json const all = call("get_all", json::object());
        json const one = call("get_one", {{"mac", kMac}});
        if (r.error.is_null()) {
            ASSERT_TRUE(all.contains("data")) << r.name << ": " << all.dump().substr(0, 200);
            EXPECT_EQ(all["data"].size(), r.objects) << r.name;
            EXPECT_EQ(one, (json{{"error", {{"message", "ap settings not found"}, {"status", 400}}}})) << r.name;
            continue;
        }
        // get_all answers a wrong length as a 400; get_one keeps the read's status.
        json get_all_error = r.error;
        if (r.error == kBadLength) get_all_error["status"] = 400;
        EXPECT_EQ(all, (json{{"error", get_all_error}})) << r.name;
        EXPECT_EQ(one, (json{{"error", r.error}})) << r.name;
        size_t const first = hub_.requests().size();
        // create reads the list first. If that fails it answers the read's error, and the requests
        // below show that no OBJ_CREATE was sent.
        EXPECT_EQ(call("create", {{"mac", "00:1a:2b:3c:4d:5f"}}), (json{{"error", r.error}})) << r.name;
        // A read whose connection closed before its reply is sent once more.
        EXPECT_EQ(sent(3, first), (r.reply.drop ? texts{kList, kList} : texts{kList})) << r.name;
    }
}

TEST_F(ap_settings_hub, get_one_reads_the_named_aps_sub_lists_in_reply_order) {
    std::string other = ap_record(mac_bytes(0x5f));
    put_band(other, 859, {0, -1, "", "", "", 0, 0, 0, 0, 0, 0}, false);
    // The asked access point comes second, so it has to be found by its address and not by its
    // position.
    answer(kList, ok_reply(other + ap_record(kMacBytes)));
    // The value 6 has its flag clear and is left out. The others stay as sent, 11 before 1,
    // without sorting.
    answer(sub_list("2g", "limit-channels"), ok_reply(values({11, 1}) + value_record(6, false)));
    answer(sub_list("6g", "limit-channels"), ok_reply(values({37})));
    answer(sub_list("5g", "basic-rates"), ok_reply(values({24, 6})));
    // Twenty rates are the most that is accepted, and equal values are all kept.
    answer(sub_list("6g", "supported-rates"), ok_reply(repeat_record(value_record(54), 20)));

    size_t const first = hub_.requests().size();
    json const resp = call("get_one", {{"mac", kMac}});
    // The list comes first, then the nine sub-lists of this access point alone; none is read for
    // the other one.
    texts expected_sent{kList};
    for (auto const& q : sub_lists()) expected_sent.push_back(q);
    EXPECT_EQ(sent(3, first), expected_sent);
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    json const& ap = resp["data"];
    EXPECT_EQ(ap["mac"], kMac);
    EXPECT_EQ(ap["override_2g"]["limit_channels"], (json{11, 1}));
    // Channel 0 with limit channels means "auto". The 5 GHz band below also has channel 0 but no
    // limits, so its mode is empty.
    EXPECT_EQ(ap["override_2g"]["channel_mode"], "auto");
    EXPECT_EQ(ap["override_5g"]["limit_channels"], json::array());
    EXPECT_EQ(ap["override_5g"]["channel_mode"], "");
    EXPECT_EQ(ap["override_5g"]["basic_rates"], (json{24, 6}));
    EXPECT_EQ(ap["override_6g"]["limit_channels"], (json{37}));
    EXPECT_EQ(ap["override_6g"]["supported_rates"], json(std::vector<int>(20, 54)));

    // The exported reader fills only the named access point.
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    json out;
    // The third argument names the access point whose sub-lists are read. The other record is
    // still returned, with its lists empty.
    ASSERT_TRUE(get_all_aps(out, "CA", kMac)) << out.dump();
    EXPECT_EQ(out[0]["override_2g"]["limit_channels"], json::array());
    // The entry filled in this way is the same object that get_one returned.
    EXPECT_EQ(out[1], ap);
}

TEST_F(ap_settings_hub, a_failed_sub_list_read_fails_get_one) {
    // A sub-list may hold 60 channels or 20 rates, so 61 and 21 are one too many. The ragged reply
    // is 18 bytes, one more than a whole record.
    struct row {
        char const* name;
        std::string query;
        hub_reply reply;
        json error;
    } const rows[] = {
        {"61 channels", sub_list("5g", "limit-channels"), ok_reply(repeat_record(value_record(36), 61)), kBadLength},
        {"21 basic rates", sub_list("2g", "basic-rates"), ok_reply(repeat_record(value_record(1), 21)), kBadLength},
        {"ragged supported rates", sub_list("6g", "supported-rates"), ok_reply(value_record(6) + "\x01"), kBadLength},
        {"no reply",
         sub_list("2g", "limit-channels"),
         dropped(),
         {{"message", "no reply from the configuration manager"}, {"status", 500}}},
    };
    for (auto const& r : rows) {
        // Drops the failing answer of the previous row, which would otherwise fail this one as
        // well. The list has to be answered again afterwards.
        answers_.clear();
        answer(kList, ok_reply(ap_record(kMacBytes)));
        answer(r.query, r.reply);
        EXPECT_EQ(call("get_one", {{"mac", kMac}}), (json{{"error", r.error}})) << r.name;
        // The list itself reads no sub-list and stands.
        EXPECT_EQ(call("get_all", json::object())["data"].size(), 1u) << r.name;
    }
    // The edges themselves are accepted.
    answers_.clear();
    answer(kList, ok_reply(ap_record(kMacBytes)));
    // 60 channels make 1020 bytes and 20 rates 340, the longest replies accepted for these two
    // lists.
    answer(sub_list("5g", "limit-channels"), ok_reply(repeat_record(value_record(36), 60)));
    answer(sub_list("2g", "basic-rates"), ok_reply(repeat_record(value_record(1), 20)));
    EXPECT_TRUE(call("get_one", {{"mac", kMac}}).contains("data"));
}

TEST_F(ap_settings_hub, create_copy_max_count_and_suggested_macs) {
    answer(kList, ok_reply(ap_record(kMacBytes)));
    size_t first = hub_.requests().size();
    // An address already in the list is refused after the read, without a create request.
    EXPECT_EQ(call("create", {{"mac", kMac}}),
              (json{{"error", {{"message", "ApSettingsAlreadyCreated"}, {"status", 400}}}}));
    EXPECT_EQ(call("create", {{"mac", "00:1a:2b:3c:4d:5f"}}), (json{{"data", {{"message", "ok"}, {"status", 200}}}}));
    // The first list query belongs to the refused call; the second and the OBJ_CREATE belong to
    // the accepted one.
    EXPECT_EQ(sent(3, first), (texts{kList, kList, "CA|wlc|aps|#|OBJ_CREATE|00:1a:2b:3c:4d:5f"}));

    // Both names are checked on one read; the reply is the whole list.
    first = hub_.requests().size();
    json const copied = call("copy", {{"mac", kMac}, {"new_id", "00:1a:2b:3c:4d:60"}});
    ASSERT_TRUE(copied.contains("data")) << copied.dump();
    // Still one object, because the scripted list does not change when the copy is made.
    EXPECT_EQ(copied["data"].size(), 1u);
    EXPECT_EQ(sent(3, first), (texts{kList, "CA|wlc|aps|#|OBJ_COPY|" + kMac + "|00:1a:2b:3c:4d:60", kList}));
    // Here the source is missing and the target exists, and the reply names the target, so the
    // target is checked first. The next call has both names absent from the list and gets the
    // message about the source.
    EXPECT_EQ(call("copy", {{"mac", "00:1a:2b:3c:4d:61"}, {"new_id", kMac}}),
              (json{{"error", {{"message", "ap personal settings already created"}, {"status", 400}}}}));
    EXPECT_EQ(call("copy", {{"mac", "00:1a:2b:3c:4d:61"}, {"new_id", "00:1a:2b:3c:4d:62"}}),
              (json{{"error", {{"message", "ap personal settings being copied does not exist"}, {"status", 400}}}}));

    // Sent without the call() helper so that args can be a plain string, which max_count accepts.
    // The 500 it returns is the record limit of the list.
    json req = {{"method", "configuration.wlc.ap_personal_settings.max_count"}, {"args", "anything"}};
    json resp = json::object();
    hubrpc2_rpc_query(&req, &resp);
    EXPECT_EQ(resp, (json{{"data", {{"max_count", 500}}}}));

    std::string const suggests = "wlc|wlc-mac-suggests|#|OBJ_GET_ELEM_NAMES|all";
    // The reply is split at spaces, and two in a row give no empty entry. Reading stops at the
    // zero byte, so the text behind it is ignored. An empty reply is an empty array. A refusal is
    // passed on in its own words, without the prefix that the list reads add.
    struct row {
        char const* name;
        hub_reply reply;
        json expected;
    } const rows[] = {
        {"two MACs",
         ok_reply(std::string("00:1a:2b:3c:4d:70  00:1a:2b:3c:4d:71 \0junk", 41)),
         {{"data", {"00:1a:2b:3c:4d:70", "00:1a:2b:3c:4d:71"}}}},
        {"empty", ok_reply(""), {{"data", json::array()}}},
        {"refused", hub_reply{1, "busy", -1, false}, {{"error", {{"message", "busy"}, {"status", 500}}}}},
        {"no reply", dropped(), {{"error", {{"message", "executing failed"}, {"status", 500}}}}},
    };
    for (auto const& r : rows) {
        answer(suggests, r.reply);
        first = hub_.requests().size();
        EXPECT_EQ(call("get_macs", json::object()), r.expected) << r.name;
        // This read too is sent once more when the connection closes without a reply, and only
        // then.
        EXPECT_EQ(sent(18, first), (r.reply.drop ? texts{suggests, suggests} : texts{suggests})) << r.name;
    }
}

TEST(ap_settings_functions, channel_mode_codes_and_candidates) {
    // A channel that is set wins: limits of {40} with channel 36 still give "static". The limits
    // matter only for channel 0.
    struct mode_row {
        json limits, channel;
        char const* mode;
    } const modes[] = {
        {json::array(), 0, ""}, {json{36}, 0, "auto"}, {json::array(), 36, "static"}, {json{40}, 36, "static"}};
    for (auto const& r : modes) EXPECT_EQ(get_channel_mode(r.limits, r.channel), r.mode) << r.limits << r.channel;

    // Band names are case sensitive. The unknown "5G" gets code 0, the same as "2g", so the code
    // alone does not reveal an unknown band; the empty rate type and the empty candidate list do.
    struct band_row {
        char const* band;
        int code;
        char const* rate_type;
        size_t modes;
    } const bands[] = {{"2g", 0, "TYPE_WLC_2G_RATE_LIST", 7},
                       {"5g", 1, "TYPE_WLC_5G_RATE_LIST", 7},
                       {"6g", 2, "TYPE_WLC_6G_RATE_LIST", 2},
                       {"5G", 0, "", 0}};
    for (auto const& b : bands) {
        EXPECT_EQ(radio_band_code(b.band), b.code) << b.band;
        EXPECT_EQ(get_rate_list_type(b.band), b.rate_type) << b.band;
        EXPECT_EQ(ap_work_mode_candidates(b.band).size(), b.modes) << b.band;
    }
    // The 6 GHz band has only these two modes; the other two offer seven each.
    EXPECT_EQ(ap_work_mode_candidates("6g"), (std::vector<std::string>{"ax", "axbe"}));
    EXPECT_EQ(ap_work_mode_candidates("2g").back(), "bgnaxbe");
    EXPECT_EQ(ap_work_mode_candidates("5g").front(), "a");
    for (auto const& [dfs, code] : std::vector<std::pair<char const*, int>>{{"auto", 1}, {"forced", 2}, {"off", 0}})
        EXPECT_EQ(radio_dfs_code(dfs), code) << dfs;
    // Only 0 and 1 have a text; -1 and other numbers give the empty string. The function returns a
    // C string, so the contents are compared and not the pointers.
    for (auto const& [value, text] :
         std::vector<std::pair<int32_t, char const*>>{{-1, ""}, {0, "false"}, {1, "true"}, {7, ""}, {-2, ""}})
        EXPECT_STREQ(QIVconfig_wlc_opt_bool_stringize(value), text) << value;
}

}  // namespace
