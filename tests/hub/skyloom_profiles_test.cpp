// Skyloom profiles through the dispatcher against a scripted hub that plays
// the configuration manager: records built byte by byte from the profile
// record's layout (offsets written out here, not taken from the reader's
// header) and the length rule of the list read.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "core/hub-rpc2.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

constexpr size_t kSize = 611;
std::string const kRead = "CA|wlc|skyloom-profiles|#|OBJ_GET_BY_FILTER|all";

void put(std::string& r, size_t at, std::string const& text) { r.replace(at, text.size(), text); }
void put_i32(std::string& r, size_t at, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

std::string profile(std::string const& name) {
    std::string r(kSize, '\0');
    r[4] = '\x01';
    put(r, 13, name);
    return r;
}

class skyloom_profiles_hub : public ::testing::Test {
protected:
    void SetUp() override {
        hub_.set_responder([this](hub_request const& r) {
            if (r.header.target == 49) return hub_reply{0, std::string(4, '\0'), -1, false};
            std::lock_guard<std::mutex> lock(mutex_);
            if (r.text() == kRead) return hub_reply{0, payload_, -1, false};
            return hub_reply{0, "", -1, false};
        });
    }
    void answer_reads(std::string payload) {
        std::lock_guard<std::mutex> lock(mutex_);
        payload_ = std::move(payload);
    }
    json call(std::string const& op, json args = json::object()) {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", "CA"}, {"sid", 7}};
        json req = {{"method", "configuration.wlc.skyloom_profiles." + op}, {"args", args}};
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }

    temp_root root_;
    scripted_hub hub_;
    std::mutex mutex_;
    std::string payload_;
};

TEST_F(skyloom_profiles_hub, record_becomes_the_profile_object) {
    std::string r = profile("hall");
    put(r, 249, "north wing");
    r[506] = 1;           // DCA off
    put_i32(r, 509, 40);  // DCA threshold
    put_i32(r, 513, -72);
    put_i32(r, 521, -65);
    put_i32(r, 533, 4);
    r[537] = 2;  // 02:30
    r[538] = 30;
    put_i32(r, 539, 7);  // no such mode
    put_i32(r, 543, 5);  // no such candidate
    put_i32(r, 551, -85);
    put_i32(r, 567, 40);
    put(r, 571, std::string(8, '\xff'));  // not read
    r[580] = 1;
    put_i32(r, 589, 3);
    put_i32(r, 594, 30);
    r[599] = 1;
    r[600] = '\xff';  // not read
    put_i32(r, 601, 2000);
    r[606] = 1;  // 802.11v off; over-the-DS at 605 stays clear
    put_i32(r, 607, 86400);
    std::string skipped = profile("ghost");
    skipped[4] = '\x02';
    answer_reads(r + skipped);

    json resp = call("get_all");
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    ASSERT_EQ(resp["data"].size(), 1u);
    json const& p = resp["data"][0];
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
    for (auto const& c : cases) {
        std::string r = profile("p");
        put_i32(r, 539, c.mode);
        put_i32(r, 543, c.candidate);
        answer_reads(r);
        json p = call("get_one", {{"id", "p"}})["data"];
        EXPECT_EQ(p["optimization_mode"], c.mode_text);
        EXPECT_EQ(p["optimization_candidate"], c.candidate_text);
    }
}

TEST_F(skyloom_profiles_hub, reply_length_rule) {
    std::string hundred;
    for (int i = 0; i < 100; ++i) hundred += profile("p" + std::to_string(i));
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
        answer_reads(c.payload);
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
