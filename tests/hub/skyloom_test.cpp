// The RRM service's statistics, sessions and AP view through the dispatcher,
// against a scripted hub. Blocks and records are laid out here byte by byte
// from the offset tables, with noise in the bytes the readers must not read.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "core/core.h"
#include "core/hub-rpc2.h"
#include "core/sock-wrapper.h"
#include "support/hub_test.h"
#include "support/record_bytes.h"

using testing_support::hub_reply;
using testing_support::ipv4;
using testing_support::le;
using testing_support::noise;
using testing_support::put;
using testing_support::repeat_record;

namespace {

// Feeds handmade binary replies to the monitoring methods and checks both the JSON returned and
// the text lines sent to the hub. The builders start from noise and overwrite the fields a reader
// uses, so a wrong offset or a missed flag shows up in the result. Replies are queued on hub_
// before the call and used up in order; call() then runs the request, after which result and
// texts() tell how it went. The last test works below the dispatcher and takes the socket
// wrapper's mutex itself.
size_t const kRrmBlock = 138119;
// Each band entry is a 31-byte head and 500 radios of 92 bytes, 46031 bytes together: 26 + 46031 =
// 46057, then 92088, and the third entry ends at 138119, the block size.
size_t const kRrmBands[] = {26, 46057, 92088};
size_t const kApRecord = 3082214;
// A radio entry is 115 bytes and 100 SSIDs of 10272 bytes, 1027315 together: 269 + 1027315 =
// 1027584, then 2054899, and the third ends at 3082214, the record size.
size_t const kApRadios[] = {269, 1027584, 2054899};

// The length is given because the address holds a zero byte, at which a plain C string would end
// after three bytes.
std::string const kApMac = std::string("\xe0\xd9\xe3\x10\x00\x01", 6);
std::string const kRadioMac = std::string("\xe0\xd9\xe3\x30\x01\x01", 6);
std::string const kVapMac = std::string("\xe0\xd9\xe3\x10\x01\x02", 6);
// Channels 1, 6 and 11: bits 0, 5 and 10.
std::string const kChannels = std::string("\x21\x04", 2) + std::string(26, '\0');

json const kBadLength = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};

// The NUL is written out because noise follows the field; without it the reader would take the
// noise as more text.
std::string text_field(std::string const& text) { return text + std::string(1, '\0'); }

// Only a flags byte of 1 makes a band entry valid; 2 stands for other flags that must not count.
void put_head(std::string& block, size_t at, bool valid, std::string const& band) {
    block[at + 4] = valid ? '\x01' : '\x02';
    put(block, at + 13, text_field(band));
}

// A 92-byte radio record: state, channel and radio MAC as given.
std::string rrm_radio(uint8_t state, uint32_t channel, std::string const& radio_mac = kRadioMac) {
    std::string r = noise(92);
    // The radio has a valid flag of its own, apart from that of its band entry; a reader has to
    // check both.
    r[4] = '\x01';
    put(r, 13, kApMac);
    put(r, 20, radio_mac);
    // 0 reads as Down, while 1 and 2 both read as Up.
    r[27] = static_cast<char>(state);
    // The TPC lock comes before the DCA lock in the record. Their values differ, 1 and 0, so a
    // reader that swaps them fails.
    put(r, 28, le(1, 4));
    put(r, 32, le(0, 4));
    put(r, 44, le(channel, 4));
    put(r, 48, le(17, 4));
    put(r, 56, le(20, 4));
    put(r, 60, le(3, 4));
    // The 28 bytes of the channel set run from 64 to the end of the record at 92.
    put(r, 64, kChannels);
    return r;
}

// The object expected for rrm_radio() with the same channel. The band is the shown name, such as
// 2.4, not the 2g that stands in the block.
json rrm_object(std::string const& band, std::string const& status, uint32_t channel,
                std::string const& radio_mac = "e0:d9:e3:30:01:01") {
    return json{{"ap_mac", "e0:d9:e3:10:00:01"},
                {"radio_mac", radio_mac},
                {"status", status},
                {"locked_dca", 0},
                {"locked_tpc", 1},
                {"channel", channel},
                {"power", 17},
                {"bandwidth", 20},
                {"assoc_clients", 3},
                {"available_channels", "1,6,11"},
                {"band", band}};
}

// Band entries: 2g valid (two radios, the first up with an all-zero radio
// MAC, the second at slot 499 down), 6g not valid (its radios valid: they
// must not be read), 5g valid (one radio).
std::string rrm_block() {
    // Slots that are not written stay noise and must read as not valid: the tests count three
    // radios in the whole block.
    std::string b = noise(kRrmBlock);
    put_head(b, kRrmBands[0], true, "2g");
    put(b, kRrmBands[0] + 31, rrm_radio(2, 1, std::string(6, '\0')));
    // Slot 499 is the last one. It starts at 26 + 31 + 92 * 499 = 45965 and ends at 46057, where
    // the next band entry begins, so a loop that stops one short loses this radio.
    put(b, kRrmBands[0] + 31 + 92 * 499, rrm_radio(0, 6));
    put_head(b, kRrmBands[1], false, "6g");
    // All 500 slots hold valid radios on channel 37, so a reader that looks only at the radio's
    // flag and not at the band's would return them.
    for (size_t i = 0; i < 500; ++i) put(b, kRrmBands[1] + 31 + 92 * i, rrm_radio(1, 37));
    put_head(b, kRrmBands[2], true, "5g");
    put(b, kRrmBands[2] + 31 + 92 * 7, rrm_radio(1, 44));
    return b;
}

// The flags are a parameter because the session list pays no heed to them: records with 0 and with
// 1 are both returned.
std::string session_record(uint8_t flags, uint32_t id) {
    std::string r = noise(328);
    r[4] = static_cast<char>(flags);
    put(r, 13, kApMac);
    put(r, 20, ipv4(192, 168, 10, 11));
    put(r, 56, text_field("wap-dual"));
    put(r, 88, le(id, 4));
    put(r, 92, text_field("headquarters"));
    return r;
}

std::string ap_ssid(std::string const& ssid, bool valid) {
    std::string s = noise(10272);
    s[4] = valid ? '\x01' : '\x00';
    put(s, 13, text_field(ssid));
    // This has to follow the SSID. The name field is 236 bytes wide, 13 to 248, and for a name of
    // that length the NUL of text_field() lands on 249, where the MAC then overwrites it.
    put(s, 249, kVapMac);
    // The 802.11k, r and v switches in that order; 7 in the last one checks that any non-zero byte
    // counts as true.
    s[256] = '\x01';
    s[257] = '\x00';
    s[258] = '\x07';
    return s;
}

// Radio 269: valid 5g with two valid SSIDs (entries 0 and 99) among
// invalid ones; radio 1027584: not valid; radio 2054899: valid 2g, down, no
// valid SSID.
std::string ap_record() {
    std::string r = noise(kApRecord);
    // Clears the valid flags of the three radios and of their 300 SSIDs first, since noise could
    // pass for a set flag. The lines below then switch on just the entries the test expects, so
    // they must come after this loop.
    for (size_t at : kApRadios) {
        r[at + 4] = '\x00';
        for (size_t i = 0; i < 100; ++i) put(r, at + 115 + 10272 * i, ap_ssid("off", false));
    }
    size_t a = kApRadios[0];
    r[a + 4] = '\x01';
    put(r, a + 13, text_field("5g"));
    put(r, a + 18, kRadioMac);
    r[a + 25] = '\x01';
    // The locks for TPC, DCA and balancer get 1, 2 and 3, so that an exchange of two of them is
    // seen.
    put(r, a + 26, le(1, 4));
    put(r, a + 30, le(2, 4));
    put(r, a + 34, le(3, 4));
    put(r, a + 42, le(44, 4));
    put(r, a + 46, le(17, 4));
    // The lowest power, 3, stands before the highest, 23, at 54.
    put(r, a + 50, le(3, 4));
    put(r, a + 54, le(23, 4));
    put(r, a + 70, le(80, 4));
    put(r, a + 74, kChannels);
    put(r, a + 115, ap_ssid("corp", true));
    // Entry 99 is the last of the array, and its 236 characters fill the name field with no NUL,
    // so the reader has to stop at the field's width.
    put(r, a + 115 + 10272 * 99, ap_ssid(std::string(236, 'S'), true));
    size_t c = kApRadios[2];
    r[c + 4] = '\x01';
    put(r, c + 13, text_field("2g"));
    // An all-zero MAC is shown as empty text, and so is the channel set below with no bit on.
    put(r, c + 18, std::string(6, '\0'));
    r[c + 25] = '\x00';
    put(r, c + 74, std::string(28, '\0'));
    return r;
}

class skyloom : public testing_support::hub_test {
protected:
    // With with_args false the request has no args member at all, which is a different case from
    // an empty object.
    json call(std::string const& method, json args, bool with_args = true) {
        json req{{"method", method}};
        if (with_args) req["args"] = std::move(args);
        return serve(req);
    }
    std::vector<std::string> texts() { return texts_to({18}); }
};

TEST_F(skyloom, rrm_statistics_band_filter_and_records) {
    std::string const block = rrm_block();
    json const two_4 = {rrm_object("2.4", "Up", 1, ""), rrm_object("2.4", "Down", 6)};
    // json::array() is spelled out because a braced list with one json in it can be taken as a
    // copy of that element instead of an array around it.
    json const five = json::array({rrm_object("5", "Up", 44)});
    struct filter_case {
        json band;  // null: absent
        json expected;
    };
    // An absent band and all both select everything, and several bands are given with a space
    // between them. Results keep the order of the block, so the 2.4 radios come before the 5 one.
    filter_case const cases[] = {
        {nullptr, {two_4[0], two_4[1], five[0]}},
        {"all", {two_4[0], two_4[1], five[0]}},
        {"5g", five},
        {"2g 5g", {two_4[0], two_4[1], five[0]}},
        {"6g", json::array()},  // the entry is not valid
        {"", json::array()},
    };
    for (auto const& c : cases) {
        hub_.push_ok(block);
        json args = {{"ap_location", "headquarters"}};
        if (!c.band.is_null()) args["band"] = c.band;
        json resp = call("monitoring.wlc.skyloom.rrm_statistics", args);
        ASSERT_TRUE(result) << resp.dump();
        EXPECT_EQ(resp, json({{"data", c.expected}})) << c.band;
    }
    // The line sent carries the location but no band: the reply holds all three entries, and the
    // filter works on what has arrived.
    EXPECT_EQ(texts().back(), "@UPRE|wlc|skyloom|rrm|statistics|#|OBJ_GET|headquarters");
    // The first 2g radio has an all-zero MAC. It must become empty text as a normal case, without
    // the log line for a failed conversion.
    for (auto const& line : testing_support::local_log_lines())
        EXPECT_EQ(line.find("stringize radio_mac error"), std::string::npos) << line;

    // A band name the pages do not know shows as "".
    std::string other = block;
    put(other, kRrmBands[2] + 13, text_field("7g"));
    hub_.push_ok(other);
    // The filter compares the name as it stands in the block, so 7g still selects the entry
    // although its shown name is empty.
    json resp = call("monitoring.wlc.skyloom.rrm_statistics", {{"ap_location", "x"}, {"band", "7g"}});
    EXPECT_EQ(resp["data"], json::array({rrm_object("", "Up", 44)}));
}

TEST_F(skyloom, rrm_statistics_reads_the_first_of_whole_blocks) {
    std::string const first = rrm_block();
    std::string second = first;
    // Offset 44 is the channel of the single 5g radio. With 149 in the later blocks and 44 in the
    // first, the channel returned tells which block was read.
    put(second, kRrmBands[2] + 31 + 92 * 7 + 44, le(149, 4));
    struct length_case {
        std::string payload;
        bool refused;
        size_t radios;
    };
    // One to three whole blocks are accepted and the first is used; a fourth is refused. Five
    // bytes past a block, 138124 in all, or a piece shorter than one block are refused too, while
    // an empty reply means no radios.
    length_case const cases[] = {
        {"", false, 0},
        {first + second, false, 3},
        {first + second + second, false, 3},
        {first + second + second + second, true, 0},  // four blocks
        {first + "12345", true, 0},
        {first.substr(0, 92), true, 0},
    };
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        json resp = call("monitoring.wlc.skyloom.rrm_statistics", {{"ap_location", "headquarters"}});
        if (c.refused) {
            EXPECT_FALSE(result);
            EXPECT_EQ(resp, json({{"error", kBadLength}})) << c.payload.size();
            continue;
        }
        ASSERT_TRUE(result) << c.payload.size();
        ASSERT_EQ(resp["data"].size(), c.radios) << c.payload.size();
        if (c.radios > 0) {
            // Index 2 is the 5g radio, after the two 2g ones; 149 here would mean that a later
            // block was read.
            EXPECT_EQ(resp["data"][2]["channel"], 44);
        }
    }
}

TEST_F(skyloom, arguments_are_checked_before_anything_is_sent) {
    struct arg_case {
        std::string method;
        json args;
        std::string field;  // the member the error names
    };
    // The bar separates the fields of a hub line, so an argument that contains one must not get
    // into it. For a list the error names the position from 0: session_macs.1 is the second entry.
    arg_case const cases[] = {
        {"monitoring.wlc.skyloom.rrm_statistics", json::object(), "undefined field `args.ap_location`"},
        {"monitoring.wlc.skyloom.rrm_statistics", {{"ap_location", "hq|x"}}, "ap_location"},
        {"monitoring.wlc.skyloom.roaming_statistics",
         {{"ap_location", 5}},
         "Type string expected, actual type: number"},
        {"monitoring.wlc.skyloom.roaming_statistics", {{"ap_location", "hq"}, {"mac", "a\nb"}}, "mac"},
        {"monitoring.wlc.skyloom.roaming_statistics", {{"ap_location", "hq"}, {"band", "5g|x"}}, "band"},
        {"monitoring.wlc.skyloom.sessions", {{"ap_location", "a|b"}}, "ap_location"},
        {"monitoring.wlc.skyloom.ap.info", {{"mac", "a|b"}}, "mac"},
        {"monitoring.wlc.skyloom.ap.info", json::object(), "undefined field `args.mac`"},
        {"monitoring.wlc.skyloom.sessions.terminate", {{"session_macs", {"m1", "a|b"}}}, "session_macs.1"},
        {"monitoring.wlc.skyloom.sessions.terminate", {{"session_macs", {"m1", 7}}}, "session_macs.1"},
        {"monitoring.wlc.skyloom.sessions.terminate", {{"session_macs", "m1"}}, "Type array expected"},
    };
    for (auto const& c : cases) {
        json resp = call(c.method, c.args);
        EXPECT_FALSE(result) << c.method;
        // The error is searched as text, because some rows expect a field name and others a part
        // of the message.
        EXPECT_NE(resp["error"].dump().find(c.field), std::string::npos) << c.method << ": " << resp.dump();
        EXPECT_EQ(resp["error"]["status"].is_null() ? resp["error"][0]["status"] : resp["error"]["status"], 400)
            << resp.dump();
    }
    // Looked at once after all the rows. The terminate rows start with a good m1, so this also
    // shows that the list is checked to its end before the first MAC is sent.
    EXPECT_TRUE(texts().empty());
}

TEST_F(skyloom, sessions_read_every_whole_record) {
    json const session = {{"ap_mac", "e0:d9:e3:10:00:01"},
                          {"ip_addr", "192.168.10.11"},
                          {"board_type", "wap-dual"},
                          {"session_id", 7},
                          {"ap_location", "headquarters"}};
    struct length_case {
        std::string payload;
        bool refused;
        size_t sessions;
    };
    // 700 bytes are two records of 328 and a rest of 44, which is dropped, unlike in the RRM read,
    // where a rest refuses the reply. 300 bytes hold no whole record and are refused, an empty
    // reply is an empty list, and 1200 records are still accepted.
    length_case const cases[] = {
        {session_record(0, 7) + session_record(1, 8) + std::string(44, '\0'), false, 2},  // 700 bytes
        {session_record(0, 7).substr(0, 300), true, 0},
        {"", false, 0},
        {repeat_record(session_record(0, 7), 1200), false, 1200},
    };
    for (auto const& c : cases) {
        hub_.push_ok(c.payload);
        // No args at all must ask for all locations, just as the empty object at the end of this
        // test does.
        json resp = call("monitoring.wlc.skyloom.sessions", nullptr, false);
        if (c.refused) {
            EXPECT_EQ(resp, json({{"error", kBadLength}})) << c.payload.size();
            continue;
        }
        ASSERT_TRUE(result) << c.payload.size();
        ASSERT_EQ(resp["data"].size(), c.sessions);
        if (c.sessions > 0) {
            EXPECT_EQ(resp["data"][0], session);  // its flag byte is 0
        }
    }
    EXPECT_EQ(texts().front(), "@UPRE|wlc|skyloom|sessions|#|OBJ_GET_BY_FILTER|all");
    hub_.push_ok();
    call("monitoring.wlc.skyloom.sessions", {{"ap_location", "warehouse"}});
    EXPECT_EQ(texts().back(), "@UPRE|wlc|skyloom|sessions|#|OBJ_GET_BY_FILTER|warehouse");
    hub_.push_ok();
    call("monitoring.wlc.skyloom.sessions", json::object());
    EXPECT_EQ(texts().back(), "@UPRE|wlc|skyloom|sessions|#|OBJ_GET_BY_FILTER|all");
}

TEST_F(skyloom, terminate_reports_what_the_service_refused) {
    // An empty list succeeds without a word to the hub, so no reply is queued for it.
    json resp = call("monitoring.wlc.skyloom.sessions.terminate", {{"session_macs", json::array()}});
    EXPECT_TRUE(result);
    EXPECT_EQ(resp, json({{"data", {{"message", "ok"}, {"status", 200}}}}));
    EXPECT_TRUE(texts().empty());

    // One reply for each MAC, in the order of the list. The refusal of m2 must not stop the loop:
    // m3 is still sent and ended.
    hub_.push_ok();
    hub_.push(hub_reply{1, "no RRM session with m2", -1, false});
    hub_.push_ok();
    resp = call("monitoring.wlc.skyloom.sessions.terminate", {{"session_macs", {"m1", "m2", "m3"}}});
    EXPECT_FALSE(result);
    // A partial failure returns data and error together: macs lists the sessions that were ended,
    // refused the others with the service's message for each.
    EXPECT_EQ(resp, json({{"data", {{"macs", {"m1", "m3"}}}},
                          {"error",
                           {{"status", 400},
                            {"message", "no RRM session with m2"},
                            {"refused", {{{"mac", "m2"}, {"message", "no RRM session with m2"}}}}}}}));
    EXPECT_EQ(texts(), (std::vector<std::string>{"@UPRE|wlc|skyloom|@UPRE|sessions|#|OBJ_DO|m1",
                                                 "@UPRE|wlc|skyloom|@UPRE|sessions|#|OBJ_DO|m2",
                                                 "@UPRE|wlc|skyloom|@UPRE|sessions|#|OBJ_DO|m3"}));

    // No answer at all: a failure of the request, not of the MAC's session.
    hub_.push(hub_reply{0, "", -1, true});
    resp = call("monitoring.wlc.skyloom.sessions.terminate", {{"session_macs", {"m4"}}});
    EXPECT_FALSE(result);
    EXPECT_EQ(resp["data"], json({{"macs", json::array()}}));
    // 500 here against the 400 above lets a caller tell a silent hub from a MAC the service turned
    // down.
    EXPECT_EQ(resp["error"]["status"], 500);
}

TEST_F(skyloom, ap_info_radios_and_their_ssids) {
    json const radio_5 = {{"band", "5"},
                          {"radio_mac", "e0:d9:e3:30:01:01"},
                          {"status", "Up"},
                          {"locked_tpc", 1},
                          {"locked_dca", 2},
                          {"locked_balancer", 3},
                          {"channel", 44},
                          {"power", 17},
                          {"max_power", 23},
                          {"min_power", 3},
                          {"bandwidth", 80},
                          {"available_channels", "1,6,11"},
                          {"ssids",
                           {{{"ssid", "corp"},
                             {"vap_mac", "e0:d9:e3:10:01:02"},
                             {"w80211k_enabled", true},
                             {"w80211r_enabled", false},
                             {"w80211v_enabled", true}},
                            {{"ssid", std::string(236, 'S')},  // fills its field
                             {"vap_mac", "e0:d9:e3:10:01:02"},
                             {"w80211k_enabled", true},
                             {"w80211r_enabled", false},
                             {"w80211v_enabled", true}}}}};
    std::string const record = ap_record();
    hub_.push_ok(record);
    json resp = call("monitoring.wlc.skyloom.ap.info", {{"mac", "e0:d9:e3:10:00:01"}});
    ASSERT_TRUE(result) << resp.dump().substr(0, 500);
    // The middle radio is not valid and leaves no gap, so index 1 is the third entry of the
    // record.
    ASSERT_EQ(resp["data"].size(), 2u);
    EXPECT_EQ(resp["data"][0], radio_5);
    EXPECT_EQ(resp["data"][1]["band"], "2.4");
    EXPECT_EQ(resp["data"][1]["status"], "Down");
    EXPECT_EQ(resp["data"][1]["radio_mac"], "");
    EXPECT_EQ(resp["data"][1]["available_channels"], "");
    EXPECT_EQ(resp["data"][1]["ssids"], json::array());
    EXPECT_EQ(texts().back(), "@UPRE|wlc|skyloom|ap|#|OBJ_GET|e0:d9:e3:10:00:01");

    // This read takes exactly one record: two whole ones are refused as well, where the RRM read
    // would use the first.
    for (std::string const& payload : {record + record, record.substr(0, 1000)}) {
        hub_.push_ok(payload);
        EXPECT_EQ(call("monitoring.wlc.skyloom.ap.info", {{"mac", "m"}}), json({{"error", kBadLength}}));
    }
    hub_.push_ok();
    EXPECT_EQ(call("monitoring.wlc.skyloom.ap.info", {{"mac", "m"}}), json({{"data", json::array()}}));
}

// A query sent from inside the callback of another gets its own reply
// frame; the outer one stays whole until its callback returns.
TEST_F(skyloom, a_nested_query_leaves_the_outer_reply_intact) {
    std::string const outer = rrm_block();
    hub_.push_ok(outer);
    // Same length as the outer reply but other bytes, so a buffer shared by the two queries would
    // show only in the content, not in the length.
    hub_.push_ok(std::string(kRrmBlock, 'N'));
    // Held across both queries. A std::mutex is not recursive, so the query function must rely on
    // its caller for the lock and not take it again for the inner call.
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    bool same = false;
    bool inner_ok = false;
    ASSERT_TRUE(hubrpc2_query_oi("outer", [&](message_s* reply) {
        inner_ok = hubrpc2_query_oi("inner", [](message_s* r) { return r->length == kRrmBlock; });
        // Compared only after the inner query has returned, when a reused frame would already be
        // overwritten.
        same = reply->length == outer.size() &&
               std::string(reinterpret_cast<char const*>(reply->payload()), reply->length) == outer;
        return true;
    }));
    EXPECT_TRUE(inner_ok);
    EXPECT_TRUE(same);
}

}  // namespace
