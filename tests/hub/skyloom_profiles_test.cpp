// Skyloom profiles through the dispatcher against a scripted hub that plays
// the configuration manager: records built byte by byte from the profile
// record's layout (offsets written out here, not taken from the reader's
// header) and the length rule of the list read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/hub-rpc2.h"
#include "support/keyed_hub.h"
#include "support/record_bytes.h"

using testing_support::i32;
using testing_support::put;

namespace {

// Sends get_all and get_one to the dispatcher and compares the JSON that comes back with what
// handmade 611-byte records hold. Each test builds its records with profile(), registers the
// payload under kRead with answer(), and only then makes the call, because the reply has to be in
// the table when the read arrives. The fixture supplies the method prefix, so the tests name just
// the last part of a method.
constexpr size_t kSize = 611;
std::string const kRead = "CA|wlc|skyloom-profiles|#|OBJ_GET_BY_FILTER|all";

// Byte 4 holds the flags, and 1 marks the record valid. The zero fill ends the name and leaves at
// zero whatever a test does not set.
std::string profile(std::string const& name) {
    std::string r(kSize, '\0');
    r[4] = '\x01';
    put(r, 13, name);
    return r;
}

class skyloom_profiles_hub : public testing_support::keyed_hub {
protected:
    skyloom_profiles_hub() { prefix = "configuration.wlc.skyloom_profiles."; }
};

TEST_F(skyloom_profiles_hub, record_becomes_the_profile_object) {
    std::string r = profile("hall");
    put(r, 249, "north wing");
    r[506] = 1;            // DCA off
    put(r, 509, i32(40));  // DCA threshold
    put(r, 513, i32(-72));
    put(r, 521, i32(-65));
    put(r, 533, i32(4));
    // Hour and minute take one byte each and are printed with two digits: 2 and 30 give 02:30.
    r[537] = 2;  // 02:30
    r[538] = 30;
    // 7 lies outside the modes 0 to 3, and the reader falls back to the text of 0, event. The
    // candidate 5 on the next line falls back to neighbors in the same way.
    put(r, 539, i32(7));  // no such mode
    put(r, 543, i32(5));  // no such candidate
    put(r, 551, i32(-85));
    put(r, 567, i32(40));
    put(r, 571, std::string(8, '\xff'));  // not read
    r[580] = 1;
    put(r, 589, i32(3));
    put(r, 594, i32(30));
    r[599] = 1;
    r[600] = '\xff';  // not read
    put(r, 601, i32(2000));
    r[606] = 1;  // 802.11v off; over-the-DS at 605 stays clear
    put(r, 607, i32(86400));
    std::string skipped = profile("ghost");
    // Flags of 2 do not count as valid: this record fills its 611 bytes of the reply but adds no
    // element.
    skipped[4] = '\x02';
    answer(kRead, r + skipped);

    json resp = call("get_all");
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 1u);
    json const& p = resp["data"][0];
    // The list below names 22 of the 35 members, so this count is what notices a member added or
    // dropped among the other 13.
    EXPECT_EQ(p.size(), 35u);
    json const expected = {
        {"id", "hall"},
        {"description", "north wing"},
        {"ozmar_rrm_scan_disable", false},
        {"dca_disable", true},
        {"dca_threshold", 40},
        {"tpc_rssi_threshold_2g", -72},
        {"tpc_rssi_threshold_6g", -65},
        {"hysteresis_6g", 4},
        {"optimization_time", "02:30"},
        {"optimization_mode", "event"},
        {"optimization_candidate", "neighbors"},
        {"blacklist_threshold_low", -85},
        {"load_balance_sta_high", 40},
        {"load_balance_enterprise_disable", false},
        {"load_balance", true},
        {"client_try_no_balance", 3},
        {"report_days_to_live", 30},
        {"roaming_80211r_disable", true},
        {"reassoc_deadline", 2000},
        {"roaming_80211v_disable", true},
        {"over_ds_disable", false},
        {"load_balance_interval", 86400},
    };
    for (auto const& [key, value] : expected.items()) EXPECT_EQ(p[key], value) << key;
}

TEST_F(skyloom_profiles_hub, words_in_the_table_read_as_their_text) {
    struct {
        int32_t mode, candidate;
        char const* mode_text;
        char const* candidate_text;
    } const cases[] = {
        {0, 0, "event", "neighbors"}, {1, 1, "time", "all"}, {2, 0, "full", "neighbors"}, {3, 1, "none", "all"}};
    // Registering again under the same query replaces the record of the round before.
    for (auto const& c : cases) {
        std::string r = profile("p");
        put(r, 539, i32(c.mode));
        put(r, 543, i32(c.candidate));
        answer(kRead, r);
        json p = call("get_one", {{"id", "p"}})["data"];
        EXPECT_EQ(p["optimization_mode"], c.mode_text);
        EXPECT_EQ(p["optimization_candidate"], c.candidate_text);
    }
}

TEST_F(skyloom_profiles_hub, reply_length_rule) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += profile("p" + std::to_string(i));
    // 100 records, 61100 bytes, are still accepted. One record with 10 bytes behind it, 621 in
    // all, is refused whole rather than cut down to its first record.
    struct {
        std::string payload;
        bool accepted;
    } const cases[] = {
        {"", true},
        {hundred, true},
        {hundred + profile("p100"), false},  // 101 records, 61711 bytes
        {profile("p") + std::string(10, '\0'), false},
    };
    for (auto const& c : cases) {
        answer(kRead, c.payload);
        json resp = call("get_all");
        if (c.accepted) {
            EXPECT_EQ(resp["data"].size(), c.payload.size() / kSize);
        } else {
            EXPECT_EQ(resp["error"]["status"], 500) << c.payload.size();
            EXPECT_EQ(resp["error"]["message"], "invalid response from qiv ref mgr: invalid header len");
        }
    }
}

}  // namespace
