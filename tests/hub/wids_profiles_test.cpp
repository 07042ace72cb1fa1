// WIDS profiles through the dispatcher against a scripted hub that plays the
// configuration manager: records built byte by byte from the profile
// record's layout (offsets written out here, not taken from the reader's
// header), the length rule of the list read, and which read answers a
// relationship request when two would fail.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/hub-rpc2.h"
#include "support/keyed_hub.h"
#include "support/record_bytes.h"

using testing_support::i32;
using testing_support::le;
using testing_support::noise;
using testing_support::put;

namespace {

constexpr size_t kSize = 647;
std::string const kRead = "CA|wlc|wids-profiles|#|OBJ_GET_BY_FILTER|all";
std::string const kApsRead = "CA|wlc|aps|#|OBJ_GET_BY_FILTER|all";

std::string profile(std::string const& name) {
    std::string r(kSize, '\0');
    r[4] = '\x01';
    put(r, 13, name);
    return r;
}

class wids_profiles_hub : public testing_support::keyed_hub {
protected:
    wids_profiles_hub() { prefix = "configuration.wlc.wids_profiles."; }
};

TEST_F(wids_profiles_hub, record_becomes_the_nested_profile_object) {
    std::string r = profile("corp");
    put(r, 249, "head office");
    put(r, 505, le(9, 4));  // no such prevention mode
    put(r, 509, i32(300));
    put(r, 513, noise(13));  // not read
    put(r, 526, le(2, 4));   // sentry
    put(r, 530, le(1, 4));   // 2.4 GHz
    put(r, 534, i32(30) + i32(-5) + i32(45));
    put(r, 546, noise(13));  // not read
    put(r, 559, i32(20) + i32(120) + i32(3600));
    r[571] = 1;              // MAC ban on
    r[572] = 0;              // brute-force detection off
    put(r, 573, noise(13));  // not read
    r[586] = 2;              // flood detection on (not 0)
    put(r, 587, i32(15) + i32(600));
    for (int i = 0; i < 13; ++i) put(r, 595 + 4 * i, i32(1000 + i));
    std::string skipped = profile("ghost");
    skipped[4] = '\x02';
    answer(kRead, r + skipped);

    json resp = call("get_all");
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    json const expected = {
        {"id", "corp"},
        {"description", "head office"},
        {"wips", {{"prevention_mode", "none"}, {"attack_stats_trap_send_period", 300}}},
        {"scan",
         {{"mode", "sentry"}, {"interface", "2"}, {"passive_interval", 30}, {"passive_time", -5}, {"sentry_time", 45}}},
        {"bruteforce_detection",
         {{"enable", false},
          {"threshold", 20},
          {"interval", 120},
          {"mac_ban_enable", true},
          {"mac_ban_timeout", 3600}}},
        {"dos_detection",
         {{"enable", true},
          {"interval", 15},
          {"trap_send_period", 600},
          {"threshold_leap", 1000},
          {"threshold_assoc", 1001},
          {"threshold_reassoc", 1002},
          {"threshold_disassoc", 1003},
          {"threshold_probe", 1004},
          {"threshold_beacon", 1005},
          {"threshold_blockack", 1006},
          {"threshold_blockack_req", 1007},
          {"threshold_ps_poll", 1008},
          {"threshold_auth", 1009},
          {"threshold_deauth", 1010},
          {"threshold_rts", 1011},
          {"threshold_cts", 1012}}},
    };
    EXPECT_EQ(resp["data"], json::array({expected}));
}

TEST_F(wids_profiles_hub, enumerations_read_as_their_texts) {
    struct {
        uint32_t prevention, mode, interface;
        char const* prevention_text;
        char const* mode_text;
        char const* interface_text;
    } const cases[] = {
        {0, 0, 0, "none", "none", "all"},
        {1, 1, 1, "rogue", "passive", "2"},
        {2, 2, 2, "all", "sentry", "5"},
        {9, 3, 7, "none", "none", "all"},  // outside the tables: the first text
    };
    for (auto const& c : cases) {
        std::string r = profile("p");
        put(r, 505, le(c.prevention, 4));
        put(r, 526, le(c.mode, 4));
        put(r, 530, le(c.interface, 4));
        answer(kRead, r);
        json p = call("get_one", {{"id", "p"}})["data"];
        EXPECT_EQ(p["wips"]["prevention_mode"], c.prevention_text) << c.prevention;
        EXPECT_EQ(p["scan"]["mode"], c.mode_text) << c.mode;
        EXPECT_EQ(p["scan"]["interface"], json(c.interface_text)) << c.interface;  // a text, never a number
    }
}

TEST_F(wids_profiles_hub, reply_length_rule_for_every_reading_method) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += profile("p" + std::to_string(i));
    struct {
        std::string payload;
        bool accepted;
    } const cases[] = {
        {"", true},
        {hundred, true},                     // 64700 bytes
        {hundred + profile("p100"), false},  // 101 records, 65347 bytes
        {profile("p0") + std::string(10, '\0'), false},
    };
    for (auto const& c : cases) {
        answer(kRead, c.payload);
        json resp = call("get_all");
        if (c.accepted) {
            EXPECT_EQ(resp["data"].size(), c.payload.size() / kSize);
            continue;
        }
        for (char const* op : {"get_all", "get_one", "set_one", "copy"}) {
            json r = call(op, {{"id", "p0"}, {"new_id", "q"}, {"description", "x"}});
            EXPECT_EQ(r["error"]["status"], 500) << op << " " << c.payload.size();
            EXPECT_EQ(r["error"]["message"], "invalid response from qiv ref mgr: invalid header len") << op;
        }
    }
}

// The AP list read fails its length rule: one profile's relationship
// reads the profile first (an unknown profile is not found), the list of
// every profile reads the access points first.
TEST_F(wids_profiles_hub, relationship_reads_profile_before_referrers_and_referrers_before_list) {
    answer(kRead, profile("corp"));
    answer(kApsRead, std::string(10, '\0'));
    json one = call("relationship_ap_settings", {{"id", "nope"}});
    EXPECT_EQ(one["error"], (json{{"message", "profile not found"}, {"status", 400}})) << one.dump();
    json bad = call("relationship_ap_settings", {{"id", "corp"}});
    EXPECT_EQ(bad["error"]["message"], "invalid response from qiv ref mgr: invalid header len") << bad.dump();

    auto profile_reads = [this] {
        size_t n = 0;
        for (auto const& r : hub_.requests())
            if (r.text() == kRead) ++n;
        return n;
    };
    size_t const before = profile_reads();
    json all = call("relationship_ap_settings_all");
    EXPECT_EQ(all["error"]["message"], "invalid response from qiv ref mgr: invalid header len") << all.dump();
    EXPECT_EQ(profile_reads(), before) << "the profiles are not read after the access points failed";
}

// The common settings' objects answer nothing of their length here.
TEST_F(wids_profiles_hub, unreadable_common_settings_end_the_request) {
    answer(kRead, profile("corp"));
    json resp = call("relationship_common_settings", {{"id", "corp"}});
    EXPECT_FALSE(resp.contains("data")) << resp.dump();
    EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
}

}  // namespace
