// The RRM optimization report and reload through the dispatcher, against a
// scripted hub: the time-zone reads, the probe of a span of days, the span
// compared after the shift, and the length rules. Blocks and lines are laid
// out here byte by byte, with noise in the bytes not read (the service's GMT
// offset and zone pointer included).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/hub_test.h"
#include "support/record_bytes.h"
#include "support/time_zone.h"

using testing_support::hub_reply;
using testing_support::ipv4;
using testing_support::le;
using testing_support::noise;
using testing_support::put;
using testing_support::repeat_record;

namespace {

// A 26-byte head and three band entries of 24031 bytes each fill the block exactly: 26 + 3 * 24031
// = 72119. The length cases below build on this size.
size_t const kBlock = 72119;
size_t const kBands[] = {26, 24057, 48088};
std::string const kReportQuery = "@UPRE|wlc|skyloom|rrm|optimization|@NOENDGC|report|#|OBJ_GET|location ";
std::string const kBandQuery = "@UPRE|wlc|skyloom|rrm|optimization|@UPRE|report|bands|";
// The same error is expected for a bad block and for bad band lines, so the message does not tell
// which of the two reads was refused.
json const kBadLength = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};

// Bands 2g and 6g valid, 5g not.
std::string block(std::vector<std::string> const& names = {"2g", "5g", "6g"},
                  std::vector<bool> const& valid = {true, false, true}) {
    // Noise first, then the fields that count: a read at a wrong offset then meets noise instead
    // of convenient zeros.
    std::string b = noise(kBlock);
    for (size_t i = 0; i < 3; ++i) {
        // The flag of an invalid band is 2, not 0, so a reader that takes any nonzero flag as
        // valid would ask for the 5g band and break the expected request lists.
        b[kBands[i] + 4] = valid[i] ? '\x01' : '\x02';
        // The name needs its own NUL, because the bytes after it are noise and would otherwise run
        // on into the text.
        put(b, kBands[i] + 13, names[i] + std::string(1, '\0'));
    }
    return b;
}

struct when {
    int year, month, day, hour, minute, second;
};

// A report line at a UTC time (TZ=UTC in these tests); channel after as given.
std::string line(when t, uint32_t channel_after = 11, bool valid = true) {
    std::string r = noise(661);
    r[4] = valid ? '\x01' : '\x00';
    // The explicit length keeps the zero byte inside the MAC; a plain C string would end there and
    // leave noise in the last two bytes.
    put(r, 13, std::string("\xe0\xd9\xe3\x10\x00\x01", 6));
    put(r, 20, ipv4(192, 168, 10, 11));
    put(r, 56, std::string("wap-dual\0", 9));
    put(r, 88, std::string("Office\0", 7));
    put(r, 324, std::string("ap-1\0", 5));
    // The order is that of struct tm, with months from 0 and years from 1900: 7 March 2024
    // 14:05:00 becomes 0, 5, 14, 7, 2, 124. The last three values are the week day, the year day
    // and the DST flag.
    int32_t fields[9] = {t.second, t.minute, t.hour, t.day, t.month - 1, t.year - 1900, 0, 0, 0};
    // Nine values of 4 bytes end at 581 + 36 = 617. Bytes 617 to 636 stay noise: the padding, GMT
    // offset and zone pointer of a 64-bit struct tm.
    for (size_t i = 0; i < 9; ++i) put(r, 581 + 4 * i, le(static_cast<uint32_t>(fields[i]), 4));
    put(r, 637, le(14, 4));
    put(r, 641, le(17, 4));
    put(r, 653, le(1, 4));
    put(r, 657, le(channel_after, 4));
    return r;
}

class optimization_report : public testing_support::hub_test {
protected:
    json report(json args) { return call("monitoring.wlc.skyloom.rrm_optimization_report", std::move(args)); }
    // The list grows over the whole test, so a test that sends several reports has to count from
    // an earlier size or index from the end.
    std::vector<std::string> texts(uint8_t target) { return texts_to({target}); }
    // Keeps the order of the data, so comparing the result checks the order of the lines as well
    // as their times.
    static json times(json const& data) {
        json out = json::array();
        for (auto const& l : data) out.push_back(l["report_time"]);
        return out;
    }

    // Holds the process zone at UTC during each test, so that the shown times move only by the
    // offset the scripted hub gives.
    testing_support::time_zone utc_{"UTC"};
};

TEST_F(optimization_report, a_span_is_probed_then_kept_after_the_shift) {
    // Replies are queued in the order of the requests. The invalid 5g band is never read, so each
    // block is followed by two band replies, 2g then 6g.
    hub_.push_ok("0");  // the location's zone
    // The probe: the first line of each valid band only.
    hub_.push_ok(block());
    // From 1 March 00:00 to this first line is 6 days 14:05, hence 6 whole days. The 1 January and
    // 1 February lines lie before the span and could not give the expected 8.
    hub_.push_ok(line({2024, 3, 7, 14, 5, 0}) + line({2024, 1, 1, 0, 0, 0}));
    hub_.push_ok(line({2024, 2, 1, 0, 0, 0}));
    // The report.
    hub_.push_ok(block());
    // Both edges to the second: the first line is one second before the span and the last is the
    // first second after it. The whole day given as "to" belongs to the span.
    hub_.push_ok(line({2024, 2, 29, 23, 59, 59}) + line({2024, 3, 1, 0, 0, 0}) + line({2024, 3, 5, 23, 59, 59}) +
                 line({2024, 3, 6, 0, 0, 0}));
    // The second line lies inside the span and is dropped for its flag alone.
    hub_.push_ok(line({2024, 3, 3, 10, 0, 0}, 37) + line({2024, 3, 3, 11, 0, 0}, 37, false));
    json resp = report({{"ap_location", "Office"}, {"from", "2024-03-01"}, {"to", "2024-03-05"}});
    ASSERT_TRUE(result) << resp.dump();
    // Lines stay in band order and are not sorted by time: the 6g line of 3 March follows the 2g
    // line of 5 March. Seconds are cut, not rounded.
    EXPECT_EQ(times(resp["data"]), json({"01.03.2024 00:00", "05.03.2024 23:59", "03.03.2024 10:00"}));
    EXPECT_EQ(resp["data"][2], json({{"band", "6"},
                                     {"ap_mac", "e0:d9:e3:10:00:01"},
                                     {"ip_addr", "192.168.10.11"},
                                     {"board_type", "wap-dual"},
                                     {"ap_location", "Office"},
                                     {"report_time", "03.03.2024 10:00"},
                                     {"power_before", 14},
                                     {"power_after", 17},
                                     {"channel_before", 1},
                                     {"channel_after", 37},
                                     {"hostname", "ap-1"}}));
    // Six whole days from 1 March to the probe's 7 March line, plus 2.
    EXPECT_EQ(texts(18),
              (std::vector<std::string>{kReportQuery + "Office", kBandQuery + "2g|aps|#|OBJ_GET_BY_FILTER|all",
                                        kBandQuery + "6g|aps|#|OBJ_GET_BY_FILTER|all", kReportQuery + "Office days 8",
                                        kBandQuery + "2g|aps|#|OBJ_GET_BY_FILTER|all",
                                        kBandQuery + "6g|aps|#|OBJ_GET_BY_FILTER|all"}));
    // One zone read serves both the probe and the report, and a location that has an offset of its
    // own causes no clock read.
    EXPECT_EQ(texts(3), std::vector<std::string>{"RU|wlc|locations|Office|#|ATTR_GET|timezone"});
}

TEST_F(optimization_report, without_a_whole_span_every_line_is_kept) {
    struct span_case {
        char const* name;
        json args;
        std::vector<std::string> probe;  // replies of the probe's block and bands; empty: no probe
        std::string value;               // of the report query
    };
    std::string const invalid_first = line({2024, 3, 7, 14, 5, 0}, 11, false);
    span_case const cases[] = {
        {"from without to", {{"ap_location", "Office"}, {"from", "2024-03-04"}}, {}, "Office"},
        {"a probe without a valid line",
         {{"ap_location", "Office"}, {"from", "2024-03-04"}, {"to", "2024-03-04"}, {"band", "6"}},
         {block(), invalid_first, ""},
         "Office band 6g"},
        {"an empty probe block",
         {{"ap_location", "Office"}, {"from", "2024-03-04"}, {"to", "2024-03-04"}},
         {""},
         "Office"},
    };
    for (auto const& c : cases) {
        hub_.push_ok("0");
        for (auto const& p : c.probe) hub_.push_ok(p);
        hub_.push_ok(block());
        // Both lines lie far outside the spans asked for, so they appear in the result only if no
        // span is applied.
        hub_.push_ok(line({2024, 1, 2, 3, 4, 5}));
        hub_.push_ok(line({2025, 1, 2, 3, 4, 5}));
        // The cases share one hub, so the requests of earlier cases are subtracted.
        size_t before = texts(18).size();
        json resp = report(c.args);
        ASSERT_TRUE(result) << c.name << ": " << resp.dump();
        EXPECT_EQ(times(resp["data"]), json({"02.01.2024 03:04", "02.01.2025 03:04"})) << c.name;
        auto sent = texts(18);
        // The report itself takes three requests, a block and two bands. A probe adds none when
        // skipped, one when its block is empty, and three when the bands are read too.
        EXPECT_EQ(sent.size() - before, (c.probe.empty() ? 0 : (c.probe.size() == 1 ? 1 : 3)) + 3u) << c.name;
        EXPECT_EQ(sent[sent.size() - 3], kReportQuery + c.value) << c.name;
    }
}

TEST_F(optimization_report, the_offset_of_the_location_then_of_the_clock) {
    struct zone_case {
        std::vector<std::string> zone_replies;  // the location's, then the clock's
        std::string shown;
    };
    // The line is at 10:00 UTC, so 3 gives 13:00 and GMT-11 gives 23:00 of the day before. An
    // empty location answer leads to the clock's zone, and an empty clock answer leaves the time
    // unshifted.
    zone_case const cases[] = {
        {{"3"}, "07.03.2024 13:00"},          {{"", "GMT+5"}, "07.03.2024 15:00"}, {{"-2"}, "07.03.2024 08:00"},
        {{"", "GMT-11"}, "06.03.2024 23:00"}, {{"", "UTC"}, "07.03.2024 10:00"},   {{"", ""}, "07.03.2024 10:00"},
    };
    for (auto const& c : cases) {
        for (auto const& z : c.zone_replies) hub_.push_ok(z);
        // With one valid band a single line reply is enough; a second valid band would take the
        // next case's zone reply.
        hub_.push_ok(block({"2g", "5g", "6g"}, {true, false, false}));
        hub_.push_ok(line({2024, 3, 7, 10, 0, 0}));
        json resp = report({{"ap_location", "Office"}});
        ASSERT_TRUE(result) << resp.dump();
        EXPECT_EQ(times(resp["data"]), json({c.shown})) << c.zone_replies.back();
    }
    // Index 0 is the first case's location read; the second case sends its location read at 1 and
    // the clock read at 2.
    EXPECT_EQ(texts(3)[2], "RU|clock|#|ATTR_GET|tz_name");
    size_t failed = 0;
    for (auto const& l : testing_support::local_log_lines())
        failed += l.find("get timezone failed") != std::string::npos;
    EXPECT_EQ(failed, 1u);

    // No answer to the zone read, sent once more on a new connection: the
    // report fails, nothing more is sent.
    size_t sent = hub_.requests().size();
    hub_.push(hub_reply{0, "", -1, true});
    hub_.push(hub_reply{0, "", -1, true});
    json resp = report({{"ap_location", "Office"}});
    EXPECT_FALSE(result);
    EXPECT_EQ(resp["error"]["status"], 500);
    // Both requests are the zone read. Unlike an empty answer, a missing one does not fall back to
    // the clock.
    EXPECT_EQ(hub_.requests().size(), sent + 2);
}

TEST_F(optimization_report, bad_dates_and_lengths_are_errors) {
    // Two well-formed dates that do not exist (February 2024 has 29 days), a word, and a good date
    // with a trailing character.
    for (char const* date : {"2024-13-45", "yesterday", "2024-02-30", "2024-03-01x"}) {
        json resp = report({{"ap_location", "Office"}, {"from", "2024-03-01"}, {"to", date}});
        EXPECT_FALSE(result);
        EXPECT_EQ(resp["error"]["errors"][0]["name"], "to") << date << ": " << resp.dump();
        EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
    }
    // The bar separates the parts of a hub request, so a value containing one would change the
    // request's structure.
    for (auto const& args : {json{{"ap_location", "a|b"}}, json{{"ap_location", "Office"}, {"band", "5|x"}}}) {
        json resp = report(args);
        EXPECT_FALSE(result);
        EXPECT_EQ(resp["error"]["status"], 400) << resp.dump();
    }
    // Arguments are checked before the zone read, so a bad one costs no request. This has to stand
    // before the length cases, which do send.
    EXPECT_TRUE(hub_.requests().empty());

    std::string const b = block();
    std::string const l = line({2024, 3, 7, 10, 0, 0});
    struct length_case {
        std::vector<std::string> replies;  // after the zone's: the block's, then the bands'
        bool refused;
    };
    // Two whole blocks pass and four do not; a band may bring 3000 lines of 661 bytes but not
    // 3001. Refused cases queue nothing after the refused reply, since a leftover would answer the
    // next case's zone read.
    length_case const cases[] = {
        {{b + b + b + b}, true},
        {{b + "x"}, true},
        {{b + b, repeat_record(l, 3000), ""}, false},
        {{b, repeat_record(l, 3001)}, true},  // the 6g band is not asked for
        {{b, l + "ragged"}, true},
    };
    for (auto const& c : cases) {
        hub_.push_ok("0");
        for (auto const& r : c.replies) hub_.push_ok(r);
        json resp = report({{"ap_location", "Office"}});
        if (c.refused) {
            EXPECT_FALSE(result);
            EXPECT_EQ(resp, json({{"error", kBadLength}})) << c.replies.back().size();
        } else {
            EXPECT_TRUE(result);
            // All 3000 come from the 2g band: the doubled block does not double the lines, and the
            // empty 6g reply counts as no lines, not as an error.
            EXPECT_EQ(resp["data"].size(), 3000u);
        }
    }
    // A band without an answer (the read sent twice) fails the report too.
    hub_.push_ok("0");
    hub_.push_ok(b);
    hub_.push(hub_reply{0, "", -1, true});
    hub_.push(hub_reply{0, "", -1, true});
    json resp = report({{"ap_location", "Office"}});
    EXPECT_FALSE(result);
    EXPECT_EQ(resp["error"]["status"], 500);
}

TEST_F(optimization_report, reload_answers_the_service) {
    json req{{"method", "monitoring.wlc.skyloom.rrm_optimization_reload"}, {"args", {{"ap_location", "Office"}}}};
    // The service restarts the first reload and refuses the second; other
    // requests (the audit's) are answered as the hub does by default.
    int reloads = 0;
    hub_.set_responder([&reloads](testing_support::hub_request const& r) {
        // The target is tested first, so requests to other targets do not advance the counter. It
        // is 0 at the first reload and 1 at the second, whose nonzero code makes the hub's text
        // the error message.
        if (r.header.target == 18 && reloads++ == 1) return hub_reply{1, "optimization already running", -1, false};
        return hub_reply{};
    });
    json resp = json::object();
    EXPECT_TRUE(hubrpc2_rpc_query(&req, &resp));
    EXPECT_EQ(resp, json({{"data", {{"message", "reload successful"}, {"status", 200}}}}));
    // A fresh object, so that the data of the first reply cannot remain in the second comparison.
    resp = json::object();
    EXPECT_FALSE(hubrpc2_rpc_query(&req, &resp));
    EXPECT_EQ(resp, json({{"error", {{"message", "optimization already running"}, {"status", 500}}}}));
    EXPECT_EQ(texts(18).front(), "@UPRE|wlc|skyloom|rrm|optimization|#|OBJ_DO|Office");
}

}  // namespace
