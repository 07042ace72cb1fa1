// The controller's counters, configuration warnings and RRM AP locations
// through the dispatcher, against a scripted hub that plays the
// operational-information service. Records are laid out here byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/hub_test.h"

using testing_support::hub_reply;
using testing_support::repeat_record;

namespace {

// Writes the low byte first whatever the host's byte order: 1013 is 0x3f5 and becomes f5 03 00 00.
void put_u32(std::string& r, size_t offset, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) r[offset + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Counters record, 101 bytes: every counter its offset plus 1000; the words
// at 45 and 65 and the header hold noise.
std::string counters_record(size_t size = 101) {
    std::string r(size, '\x5a');
    // Fills the 22 words from 13 to 97. At size 100 the word at 97 no longer fits and stays noise,
    // at 102 the extra byte does, and at size 0 nothing is written.
    for (size_t offset = 13; offset + 4 <= std::min<size_t>(size, 101); offset += 4) put_u32(r, offset, 1000 + offset);
    return r;
}

// The number takes 32 bytes from 13 and the message 384 from 45, which ends the record at 429. The
// flag values 3 and 2 differ in bit 0 alone, so a test for nonzero would let a hidden warning
// through.
std::string warning_record(std::string const& number, std::string const& message, bool valid = true) {
    std::string r(429, '\0');
    r[4] = valid ? '\x03' : '\x02';
    r.replace(5, 8, std::string(8, 'Z'));
    r.replace(13, number.size(), number);
    r.replace(45, message.size(), message);
    return r;
}

// The name may take 236 bytes; the first number follows at 249 without a gap.
std::string location_record(std::string const& name, uint32_t skyloom, uint32_t count, bool valid = true) {
    std::string r(257, '\0');
    r[4] = valid ? '\x01' : '\0';
    r.replace(13, name.size(), name);
    put_u32(r, 249, skyloom);
    put_u32(r, 253, count);
    return r;
}

class monitoring_wlc : public testing_support::hub_test {
protected:
    // Leaves args out of the request entirely when none are given, as the unfiltered calls below
    // need.
    json call(std::string const& method, json const* args = nullptr) {
        json req{{"method", method}};
        if (args) req["args"] = *args;
        return serve(req);
    }
    std::vector<std::string> texts() { return texts_to({18}); }
};

json const kBadLength = {
    {"error", {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}}}};

TEST_F(monitoring_wlc, counters_come_from_a_record_of_exactly_101_bytes) {
    hub_.push_ok(counters_record());
    json resp = call("monitoring.wlc");
    ASSERT_TRUE(result) << resp.dump();
    // A value gives away its offset: 1049 for cfg_failed means the word at 49 was read. 1045 and
    // 1065 are absent because those two words are not served.
    json const expected = {{"aps",
                            {{"ap_count", 1013},
                             {"registering", 1017},
                             {"upgrading_fw", 1021},
                             {"ready", 1025},
                             {"applying_cfg", 1029},
                             {"sandboxed", 1033},
                             {"active", 1037},
                             {"failed", 1041},
                             {"cfg_failed", 1049},
                             {"updating_creds", 1053},
                             {"rebooting", 1057},
                             {"reconnecting", 1061}}},
                           {"clients", {{"total", 1069}, {"2g", 1073}, {"5g", 1077}, {"6g", 1081}}},
                           {"SSIDs", {{"total", 1085}, {"2g", 1089}, {"5g", 1093}, {"6g", 1097}}}};
    EXPECT_EQ(resp, json({{"data", expected}}));
    EXPECT_EQ(texts(), std::vector<std::string>{"wlc|global-counters|#|OBJ_GET"});

    // One whole record is required, so even an empty reply is an error here, while the warnings
    // list below accepts one as an empty array.
    for (size_t size : {0, 100, 102}) {
        hub_.push_ok(counters_record(size));
        EXPECT_EQ(call("monitoring.wlc"), kBadLength) << size;
        EXPECT_FALSE(result);
    }
}

TEST_F(monitoring_wlc, warnings_up_to_128_and_valid_ones_only) {
    std::string const full = std::string(32, 'N');
    // 1 + 1 + 1 + 125 records reach the limit of 128 exactly, and the hidden one leaves 127. The
    // 32 N's run straight into the message, so a number read past its width would pick up m's.
    hub_.push_ok(warning_record("12", "radio profile missing") + warning_record("13", "hidden", false) +
                 warning_record(full, std::string(384, 'm')) + repeat_record(warning_record("x", "y"), 125));
    // The filter only travels in the request. Records reading "y" are served as well, so the
    // handler does no matching of its own.
    json args = {{"filter", "radio"}};
    json resp = call("monitoring.wlc.configuration_warnings_by_filter", &args);
    ASSERT_TRUE(result) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 127u);
    EXPECT_EQ(resp["data"][0], json({{"message", "radio profile missing"}, {"number", "12"}}));
    EXPECT_EQ(resp["data"][1], json({{"message", std::string(384, 'm')}, {"number", full}}));
    EXPECT_EQ(texts().back(), "@UPRE|wlc|wlc-conf-warns|#|OBJ_GET_BY_FILTER|content radio");

    hub_.push_ok(repeat_record(warning_record("x", "y"), 129));
    EXPECT_EQ(call("monitoring.wlc.configuration_warnings_by_filter"), kBadLength);
    // One byte over a record fails as no multiple of 429; the 129 records before it fail on the
    // count.
    hub_.push_ok(std::string(430, '\0'));
    EXPECT_EQ(call("monitoring.wlc.configuration_warnings_by_filter"), kBadLength);
    hub_.push_ok();
    EXPECT_EQ(call("monitoring.wlc.configuration_warnings_by_filter"), json({{"data", json::array()}}));
}

TEST_F(monitoring_wlc, rrm_locations_up_to_400_with_signed_counts) {
    // 0xffffffff must come out as -1. The 398 repeats bring the reply to the limit of 400 records,
    // and their full-width names are followed directly by the byte 2 of the next field, which must
    // not leak into the name.
    hub_.push_ok(location_record("hq", 0xffffffffu, 7) + location_record("gone", 1, 1, false) +
                 repeat_record(location_record(std::string(236, 'n'), 2, 3), 398));
    json resp = call("monitoring.wlc.skyloom.ap_locations");
    ASSERT_TRUE(result) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 399u);
    EXPECT_EQ(resp["data"][0], json({{"ap_count", 7}, {"ap_skyloom", -1}, {"name", "hq"}}));
    EXPECT_EQ(resp["data"][1]["name"], std::string(236, 'n'));
    EXPECT_EQ(texts().back(), "@UPRE|wlc|skyloom|locations|#|OBJ_GET_BY_FILTER|all");

    hub_.push_ok(repeat_record(location_record("l", 1, 1), 401));
    EXPECT_EQ(call("monitoring.wlc.skyloom.ap_locations"), kBadLength);
}

TEST_F(monitoring_wlc, a_refusal_reports_the_service_text) {
    // Size 8 is the 7 characters plus the terminator, which the served message must not contain.
    hub_.push(hub_reply{1, std::string("no data\0", 8), -1, false});
    json resp = call("monitoring.wlc.skyloom.ap_locations");
    EXPECT_FALSE(result);
    EXPECT_EQ(resp["error"], json({{"message", "invalid response from qiv ref mgr: no data"}, {"status", 500}}));
}

}  // namespace
