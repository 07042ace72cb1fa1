// Portal and policy profiles through the dispatcher against a scripted hub
// that plays the configuration manager: records built byte by byte from the
// two record layouts (offsets written out here, not taken from the reader's
// header) and the length rule of each list.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "core/hub-rpc2.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::repeat_record;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

void put(std::string& r, size_t at, std::string const& text) { r.replace(at, text.size(), text); }
void put_u32(std::string& r, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A valid record of `size` bytes with its name; the other fields are zero.
std::string record(size_t size, std::string const& name) {
    std::string r(size, '\0');
    r[4] = '\x01';
    put(r, 13, name);
    return r;
}

constexpr size_t kPortalSize = 1812;
constexpr size_t kPolicySize = 577;

class portal_policy_profiles_hub : public ::testing::Test {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~portal_policy_profiles_hub() override { hub_.stop(); }

    void SetUp() override {
        hub_.set_responder([this](hub_request const& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (r.text().find("|#|OBJ_GET_BY_FILTER|all") != std::string::npos)
                return drop_reads_ ? hub_reply{0, "", -1, true} : hub_reply{0, payload_, -1, false};
            return hub_reply{0, "", -1, false};
        });
    }
    void answer_reads(std::string payload) {
        std::lock_guard<std::mutex> lock(mutex_);
        payload_ = std::move(payload);
    }
    json call(std::string const& method, json args) {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", "CA"}, {"sid", 7}};
        json req = {{"method", method}, {"args", args}};
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    // get_all of `payload` at the list's limit, one more, and a ragged length.
    void check_length_rule(std::string const& method, size_t size, size_t limit) {
        json const bad_length = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};
        std::string const full = repeat_record(record(size, "p"), limit);
        answer_reads(full);
        json resp = call(method, json::object());
        EXPECT_EQ(resp["data"].size(), limit) << resp.dump().substr(0, 200);
        answer_reads(full + record(size, "q"));
        EXPECT_EQ(call(method, json::object()), (json{{"error", bad_length}}));
        answer_reads(full.substr(0, size * 2 + 1));
        EXPECT_EQ(call(method, json::object()), (json{{"error", bad_length}}));
    }

    temp_root root_;
    scripted_hub hub_;
    std::mutex mutex_;
    std::string payload_;
    bool drop_reads_ = false;
};

TEST_F(portal_policy_profiles_hub, portal_record_becomes_the_profile_object) {
    std::string r = record(kPortalSize, "guest");
    put(r, 249, "lobby portal");
    put(r, 505, "http://portal.example/login");
    put(r, 761, std::string(256, 'u'));  // the whole width, no NUL
    r[1017] = 2;                         // not 0: true
    put(r, 1026, "vp1");
    put_u32(r, 1262, 2);                          // unaligned
    put_u32(r, 1266, static_cast<uint32_t>(-1));  // signed
    r[1270] = 1;
    put(r, 1276, "domains");
    put(r, 1308, std::string(32, 'g'));
    std::string skipped = record(kPortalSize, "ghost");
    skipped[4] = '\x02';
    std::string unnamed = record(kPortalSize, "odd");
    put_u32(unnamed, 1262, 77);  // a value without text: the first word
    answer_reads(r + skipped + unnamed);
    json resp = call("configuration.wlc.portal_profiles.get_all", json::object());
    ASSERT_EQ(resp["data"].size(), 2u) << resp.dump();
    EXPECT_EQ(resp["data"][0], (json{
                                   {"id", "guest"},
                                   {"description", "lobby portal"},
                                   {"redirect_url", "http://portal.example/login"},
                                   {"redirect_url_custom", std::string(256, 'u')},
                                   {"disconnect_on_reject", true},
                                   {"virtual_portal_name", "vp1"},
                                   {"verification_mode", "external"},
                                   {"age_timeout", -1},
                                   {"http_auth_disable", true},
                                   {"domain_white_list", "domains"},
                                   {"ip_white_list", std::string(32, 'g')},
                               }));
    EXPECT_EQ(resp["data"][1]["verification_mode"], "none");
    EXPECT_EQ(resp["data"][1]["disconnect_on_reject"], false);
}

TEST_F(portal_policy_profiles_hub, policy_record_becomes_the_profile_object) {
    std::string r = record(kPolicySize, "p1");
    put(r, 249, "guests");
    // Direction 1 (station_input) off with a rate stored; direction 3
    // (vap_input) policed at 500; direction 9 shaped at the largest rate.
    put_u32(r, 505, 0);
    put_u32(r, 541, 500);
    put_u32(r, 513, 1);
    put_u32(r, 549, 500);
    put_u32(r, 537, 2);
    put_u32(r, 573, 4294967295u);
    put_u32(r, 509, 9);  // station_output: a value without text shows as "off"
    put_u32(r, 545, 7);
    answer_reads(r);
    json resp = call("configuration.wlc.policy_profiles.get_one", {{"id", "p1"}});
    json const& p = resp["data"];
    ASSERT_EQ(p.size(), 29u) << resp.dump();
    EXPECT_EQ(p["description"], "guests");
    struct row {
        char const* d;
        char const* mode;
        bool enable;
        char const* rate;
    } const rows[] = {
        {"station_input", "off", false, ""},
        {"station_output", "off", false, ""},
        {"vap_input", "police", true, "500"},
        {"vap_output", "off", false, ""},
        {"unknown_unicast_input", "shape", true, "4294967295"},
    };
    for (auto const& row : rows) {
        std::string const d = row.d;
        EXPECT_EQ(p[d + "_mode"], row.mode) << d;
        EXPECT_EQ(p[d + "_enable"], row.enable) << d;
        EXPECT_EQ(p[d + "_rate"], row.rate) << d;
    }
}

TEST_F(portal_policy_profiles_hub, length_rule_of_each_list) {
    {
        SCOPED_TRACE("portal");
        check_length_rule("configuration.wlc.portal_profiles.get_all", kPortalSize, 10);
    }
    {
        SCOPED_TRACE("policy");
        check_length_rule("configuration.wlc.policy_profiles.get_all", kPolicySize, 100);
    }
}

// A policy read that brings no reply is the engine's 500, for the list and one profile.
TEST_F(portal_policy_profiles_hub, policy_read_without_reply) {
    drop_reads_ = true;
    json const no_reply = {{"error", {{"message", "no reply from the configuration manager"}, {"status", 500}}}};
    EXPECT_EQ(call("configuration.wlc.policy_profiles.get_all", json::object()), no_reply);
    EXPECT_EQ(call("configuration.wlc.policy_profiles.get_one", {{"id", "p1"}}), no_reply);
}

}  // namespace
