// RADIUS-client profiles through the dispatcher against a scripted hub that
// plays the configuration manager: records built byte by byte from the
// profile record's layout (offsets written out here, not taken from the
// reader's header), the length rule for every method that reads the list,
// and what happens when a read brings no answer or fails after a change.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::repeat_record;
using testing_support::scripted_hub;
using testing_support::temp_root;
using texts = std::vector<std::string>;

namespace {

constexpr size_t kSize = 2537;
std::string const kRead = "CA|wlc|radius-profiles|#|OBJ_GET_BY_FILTER|all";
std::string const kPrefix = "configuration.wlc.radius_profiles.";

void put(std::string& r, size_t at, std::string const& text) { r.replace(at, text.size(), text); }
void put_u32(std::string& r, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// A valid profile record with its name; the other fields are zero.
std::string profile(std::string const& name) {
    std::string r(kSize, '\0');
    r[4] = '\x01';
    put(r, 13, name);
    return r;
}

std::string full_profile() {
    std::string r = profile("corp");
    put(r, 249, "main site");
    put(r, 505, "10.0.0.5");
    put_u32(r, 741, 1812);
    put(r, 749, "$sim1$00aa");
    r[1269] = 1;
    put_u32(r, 1278, 1);  // session-password-mac
    put_u32(r, 1282, 4);  // lowercase-separator-colon
    r[1286] = 1;
    r[1287] = 1;
    put(r, 1288, "acct.example");
    put_u32(r, 1524, 1813);
    put(r, 1532, "$sim1$00bb");
    r[2052] = 1;
    put_u32(r, 2053, 86400);              // unaligned
    put(r, 2065, std::string(236, 'd'));  // the whole width, no NUL
    put(r, 2301, "nas-1");
    return r;
}

class radius_profiles_hub : public ::testing::Test {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~radius_profiles_hub() override { hub_.stop(); }

    void SetUp() override {
        syslog_flags_set(93, 8, true);
        hub_.set_responder([this](hub_request const& r) { return answer(r); });
    }

    // Reads of the list answered with `payload_` (or dropped), changes
    // accepted, accounting records accepted.
    hub_reply answer(hub_request const& r) {
        if (r.header.target == 49) return hub_reply{0, std::string(4, '\0'), -1, false};
        std::lock_guard<std::mutex> lock(mutex_);
        if (r.text() == kRead) {
            ++reads_;
            bool late = after_change_ && changed_;
            if (drop_reads_) return hub_reply{0, "", -1, true};
            return hub_reply{0, late ? after_change_payload_ : payload_, -1, false};
        }
        if (r.text().rfind("@A|", 0) == 0) changed_ = true;
        return hub_reply{0, "", -1, false};
    }
    void answer_reads(std::string payload) {
        std::lock_guard<std::mutex> lock(mutex_);
        payload_ = std::move(payload);
    }

    static json request(std::string const& op, json args) {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", "CA"}, {"sid", 7}};
        args["breadcrumbs"] = "RADIUS";
        return json{{"method", kPrefix + op}, {"args", args}};
    }
    json call(std::string const& op, json args) {
        json req = request(op, std::move(args));
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }
    texts changes() {
        texts out;
        for (auto const& r : hub_.requests())
            if (r.header.target == 3 && r.text() != kRead) out.push_back(r.text());
        return out;
    }
    texts audit_lines() {
        texts out;
        for (auto const& l : testing_support::syslog_lines())
            if (l.rfind("6 %WEB-I-CMD: ", 0) == 0) out.push_back(l.substr(14));
        return out;
    }

    temp_root root_;
    scripted_hub hub_;
    std::mutex mutex_;
    std::string payload_;
    std::string after_change_payload_;
    bool after_change_ = false;
    bool changed_ = false;
    bool drop_reads_ = false;
    int reads_ = 0;
};

TEST_F(radius_profiles_hub, record_becomes_the_profile_object) {
    std::string skipped = profile("ghost");
    skipped[4] = '\x02';  // other flags, not the valid one
    answer_reads(full_profile() + skipped);
    json resp = call("get_all", json::object());
    json const expected = {
        {"id", "corp"},
        {"description", "main site"},
        {"auth_address", "10.0.0.5"},
        {"auth_port", 1812},
        {"auth_password", "$sim1$00aa"},
        {"auth_password_input_mode", "ascii-text encrypted"},
        {"auth_acct_id_send", true},
        {"session_password_mac_format_enable", true},
        {"session_password_mac_format", "lowercase-separator-colon"},
        {"tls_enable", true},
        {"acct_enable", true},
        {"acct_address", "acct.example"},
        {"acct_port", 1813},
        {"acct_password", "$sim1$00bb"},
        {"acct_password_input_mode", "ascii-text encrypted"},
        {"acct_periodic", true},
        {"acct_interval", 86400},
        {"domain", std::string(236, 'd')},
        {"nas_id", "nas-1"},
    };
    EXPECT_EQ(resp, (json{{"data", {expected}}}));
    EXPECT_EQ(call("get_one", {{"id", "ghost"}}),
              (json{{"error", {{"message", "profile not found"}, {"status", 400}}}}));
}

// Every method that reads the list applies the length rule to it.
TEST_F(radius_profiles_hub, length_rule_for_every_reading_method) {
    json const bad_length = {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}};
    std::string const first = profile("p0");
    std::string const full = first + repeat_record(profile("px"), 399);
    struct row {
        char const* name;
        std::string payload;
        bool accepted;
    } const rows[] = {
        {"400 records", full, true},
        {"401 records", full + profile("py"), false},
        {"ragged", full.substr(0, kSize * 2 + 1), false},
    };
    struct method {
        std::string op;
        json args;
    } const methods[] = {
        {"get_all", json::object()},
        {"get_one", {{"id", "p0"}}},
        {"set_one", {{"id", "p0"}, {"tls_enable", true}}},
        {"copy", {{"id", "p0"}, {"new_id", "p9"}}},
    };
    for (auto const& r : rows) {
        answer_reads(r.payload);
        for (auto const& m : methods) {
            SCOPED_TRACE(std::string(r.name) + " " + m.op);
            json resp = call(m.op, m.args);
            if (r.accepted) {
                EXPECT_FALSE(resp.contains("error")) << resp.dump();
                if (m.op == "get_all" || m.op == "copy") {
                    EXPECT_EQ(resp["data"].size(), 400u);
                }
            } else {
                EXPECT_EQ(resp, (json{{"error", bad_length}}));
            }
        }
    }
    // Refused reads sent no change: the accepted set_one and copy are the only ones.
    EXPECT_EQ(changes(), (texts{"@A|CA|wlc|radius-profiles|p0|#|ATTR_SET|tls-enable|true",
                                "CA|wlc|radius-profiles|#|OBJ_COPY|p0|p9"}));
}

TEST_F(radius_profiles_hub, reads_without_answer) {
    drop_reads_ = true;
    json const no_reply = {{"error", {{"message", "no reply from the configuration manager"}, {"status", 500}}}};
    for (auto const& [op, args] : std::vector<std::pair<std::string, json>>{
             {"get_all", json::object()},
             {"get_one", {{"id", "p"}}},
             {"create", {{"id", "p"}}},
             {"set_one", {{"id", "p"}, {"domain", "x.example"}}},
             {"copy", {{"id", "p"}, {"new_id", "q"}}},
         }) {
        SCOPED_TRACE(op);
        EXPECT_EQ(call(op, args), no_reply);
    }
    EXPECT_TRUE(changes().empty()) << "an existence test that fails goes no further";
}

// The transaction was accepted but the read back fails: the reply says the
// change stands, and the change is audited all the same.
TEST_F(radius_profiles_hub, change_applied_but_not_read_back) {
    answer_reads(profile("p"));
    after_change_ = true;
    after_change_payload_ = std::string(kSize + 1, '\0');
    json resp = call("set_one", {{"id", "p"}, {"description", "lab"}, {"tls_enable", true}});
    EXPECT_EQ(resp, (json{{"error",
                           {{"message",
                             "the change was applied, but reading it back failed: invalid response from qiv ref "
                             "mgr: invalid header len"},
                            {"status", 500}}}}));
    EXPECT_EQ(changes(), (texts{"@A|CA|wlc|radius-profiles|p|#|ATTR_SET|description|6c6162\n"
                                "wlc|radius-profiles|p|#|ATTR_SET|tls-enable|true"}));
    std::string const who = "user alice with IP 198.51.100.7 from page RADIUS ";
    EXPECT_EQ(audit_lines(), (texts{who + "set attr description from \"NONE\" to \"lab\"",
                                    who + "set attr tls_enable from false to true"}));
    // The dispatcher's pre-read (whose reply the existence test reuses), the read back.
    EXPECT_EQ(reads_, 2);
}

}  // namespace
