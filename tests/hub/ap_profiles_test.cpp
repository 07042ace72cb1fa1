// AP profiles through the dispatcher against a scripted hub that plays the
// configuration manager: records built byte by byte from the profile
// record's layout (offsets written out here, not taken from the reader's
// header), with garbage in the spans the reader skips.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/approfile_layout.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::repeat_record;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

// The spans that full_profile() fills end at 11419 + 45 = 11464, exactly the record's end. A list
// is a plain run of such records with no count in front, so the payload's length has to tell how
// many there are.
constexpr size_t kSize = 11464;
// answer() compares the whole request text with this one. A list read worded differently would get
// an empty payload and look like an empty list, not like an error.
std::string const kRead = "CA|wlc|approfiles|#|OBJ_GET_BY_FILTER|all";
std::string const kPrefix = "configuration.wlc.ap_profiles.";

// Replaces as many bytes as it writes, so the record keeps its length and later offsets stay
// right, provided the text ends inside the record. No NUL is added: the zero fill from profile()
// ends a short text.
void put(std::string& r, size_t at, std::string const& text) { r.replace(at, text.size(), text); }
// Low byte first: 1514 is 0x05ea and lands as ea 05 with width 2. Bytes above the width are
// dropped, so the width must be able to hold the value.
void put_le(std::string& r, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) r[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
// A 36-byte address: version word (1: IPv4), then the address bytes.
void put_ipv4(std::string& r, size_t at, unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    put_le(r, at, 1, 4);
    r[at + 4] = static_cast<char>(a);
    r[at + 5] = static_cast<char>(b);
    r[at + 6] = static_cast<char>(c);
    r[at + 7] = static_cast<char>(d);
}

// The name has the bytes 13 to 248, because the description starts at 249; a name longer than 236
// characters would run into it. Bit 0x01 of byte 4 marks the record as valid.
std::string profile(std::string const& name) {
    std::string r(kSize, '\0');
    r[4] = '\x01';
    put(r, 13, name);
    return r;
}

constexpr auto& kBlocks = testing_support::kApTraceBlocks;
// The index is the number stored in a block's level field, so the order matters: 0 reads as error,
// 4 as debug.
char const* const kLevels[] = {"error", "warning", "notice", "info", "debug"};

// Block i: enabled when i is odd, log file "log-<prefix>", limit 100 + i,
// level i modulo 5.
std::string full_profile() {
    // The garbage goes in before the fields are written. A span stops where the next field starts,
    // for example 505 + 69 = 574, the offset of the password.
    std::string r = profile("p1");
    // What the reader must skip.
    for (auto [at, width] : {std::pair<size_t, size_t>{0, 4},
                             {5, 8},
                             {505, 69},
                             {2372, 486},
                             {4057, 239},
                             {5262, 1},
                             {6848, 283},
                             {9509, 1906},
                             {11419, 45}})
        for (size_t i = 0; i < width; ++i) r[at + i] = static_cast<char>(0xa5);
    // Byte 4 becomes 0x41 and the record must still be listed, so validity has to be tested as a
    // bit, not by comparing the byte with 1.
    r[4] = '\x01' | '\x40';  // other flags beside the valid one
    put(r, 249, "lobby");
    put(r, 574, "$sim1$pw");
    // Two neighbouring flags get opposite values, so a reader that is off by one byte gives a
    // wrong result.
    r[1094] = 1;
    r[1095] = 0;
    put_le(r, 1096, 2, 4);  // ServerAndFile
    put_le(r, 1100, 300, 2);
    put_le(r, 1102, 1514, 2);
    put(r, 1104, "log.example");
    r[1340] = 1;
    // 70000 does not fit in 16 bits: a reader that took two of the four bytes would give 4464.
    put_le(r, 1341, 70000, 4);
    put_le(r, 1345, 20, 2);
    put_ipv4(r, 1347, 192, 0, 2, 9);
    r[1383] = 3;
    // Block 7, for instance, is enabled, has the limit 107 and the level 7 % 5 = 2, which must
    // read as notice.
    for (size_t i = 0; i < std::size(kBlocks); ++i) {
        auto const& b = kBlocks[i];
        r[b.offset] = static_cast<char>(i % 2);
        put(r, b.offset + 1, std::string("log-") + b.prefix);
        put_le(r, b.offset + 237, static_cast<uint32_t>(100 + i), 2);
        if (b.level) put_le(r, b.offset + 239, static_cast<uint32_t>(i % 5), 4);
    }
    // The length is given because the first byte is zero; without it the string would end there
    // and be empty.
    put(r, 5256, std::string("\x00\x1a\x2b\x3c\x4d\x5e", 6));
    r[5506] = 1;
    r[6232] = 1;
    r[6234] = 1;
    // The fields are packed without alignment: the four-byte port starts at 6249. Byte 6253,
    // between the telnet and ssh ports, stays zero and gives the expected ssh_enable false.
    r[6248] = 1;
    put_le(r, 6249, 2323, 4);
    put_le(r, 6254, 2222, 4);
    r[6258] = 1;
    put_le(r, 6259, 8080, 4);
    put_le(r, 6263, 8443, 4);
    r[6267] = 1;
    put_ipv4(r, 6268, 198, 51, 100, 1);
    // The address here has a version word that is not valid, and the next one at 6340 stays all
    // zero. Both must print as "".
    put_le(r, 6304, 7, 4);  // no valid version
    put(r, 6376, "ro-comm");
    // The field ends at 6848, where the garbage begins. A reader that looked for a NUL beyond the
    // width would pick up 0xa5 bytes.
    put(r, 6612, std::string(236, 'w'));  // the whole width, no NUL
    r[7131] = 1;
    put_le(r, 7132, 3799, 4);
    put(r, 7140, "$sim1$das");
    put(r, 7673, "portal.local");
    r[7927] = 1;
    // This is the one redirector name set in the record, and it is enough to make
    // redefining_parameter_names true.
    put(r, 8440, "user");
    put(r, 8952, "cert.pem");
    put(r, 8988, "$sim1$key");
    r[9508] = 1;
    put_le(r, 11415, 45, 2);
    r[11418] = 1;
    return r;
}

class ap_profiles_hub : public ::testing::Test {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~ap_profiles_hub() override { hub_.stop(); }

    void SetUp() override {
        syslog_flags_set(93, 8, true);
        hub_.set_responder([this](hub_request const& r) { return answer(r); });
    }
    // Runs on the hub's thread while a test waits in call(). A request that is neither for target
    // 49 nor the list read gets an empty success.
    hub_reply answer(hub_request const& r) {
        if (r.header.target == 49) return hub_reply{0, std::string(4, '\0'), -1, false};
        std::lock_guard<std::mutex> lock(mutex_);
        if (r.text() == kRead) return hub_reply{0, payload_, -1, false};
        return hub_reply{0, "", -1, false};
    }
    // The payload stays in force until the next call, so a get_one after a get_all sees the same
    // list.
    void answer_reads(std::string payload) {
        std::lock_guard<std::mutex> lock(mutex_);
        payload_ = std::move(payload);
    }
    json call(std::string const& op, json args) {
        args["user"] = {{"name", "alice"}, {"hostname", "198.51.100.7"}, {"edit_mode", "CA"}, {"sid", 7}};
        args["breadcrumbs"] = "AP profiles";
        json req = {{"method", kPrefix + op}, {"args", args}};
        json resp = json::object();
        hubrpc2_rpc_query(&req, &resp);
        return resp;
    }

    temp_root root_;
    scripted_hub hub_;
    // Members are destroyed in reverse order, so payload_ and this mutex go before hub_. That is
    // why the destructor stops the hub's thread first.
    std::mutex mutex_;
    std::string payload_;
};

TEST_F(ap_profiles_hub, record_becomes_the_profile_object) {
    answer_reads(full_profile());
    json resp = call("get_all", json::object());
    // Fatal on purpose of the next line: indexing record 0 needs a list that has one.
    ASSERT_EQ(resp["data"].size(), 1u) << resp.dump();
    json const& p = resp["data"][0];

    // The trace blocks: every block's own values, a level only where the daemon has one.
    json expected_traces = {
        {"bandsteer_sta_mac", "00:1a:2b:3c:4d:5e"},
        {"captive_portal_redirector_debug", true},
        {"acsd_debug_chanim", true},
        {"acsd_debug_dfsr", false},
        {"acsd_debug_5g", true},
        {"autolog_enable", true},
        {"autolog_period", 70000},
        {"autolog_logfile_limit", 20},
        {"autolog_server", "192.0.2.9"},
        {"autolog_retry", 3},
    };
    for (size_t i = 0; i < std::size(kBlocks); ++i) {
        std::string const pre = kBlocks[i].prefix;
        expected_traces[pre + "_enable"] = i % 2 == 1;
        expected_traces[pre + "_logfile"] = "log-" + pre;
        expected_traces[pre + "_logfile_limit"] = 100 + i;
        if (kBlocks[i].level) expected_traces[pre + "_loglevel"] = kLevels[i % 5];
    }
    // Ten keys are named above; the other 60 come from the blocks, three for each and a fourth
    // where it has a level. Two blocks sharing a prefix would overwrite each other's keys and
    // lower the count.
    EXPECT_EQ(expected_traces.size(), 70u);
    EXPECT_EQ(p["traces"], expected_traces);

    json const expected = {
        {"id", "p1"},
        {"common_settings",
         {{"description", "lobby"},
          {"password", "$sim1$pw"},
          {"password_input_mode", "ascii-text encrypted"},
          {"neighbour_scan", true}}},
        {"syslog",
         {{"syslog_disable", false},
          {"syslog_mode", "ServerAndFile"},
          {"syslog_size", 300},
          {"syslog_port", 1514},
          {"syslog_server", "log.example"}}},
        {"traces", expected_traces},
        {"services",
         {{"telnet_enable", true},
          {"telnet_port", 2323},
          {"ssh_enable", false},
          {"ssh_port", 2222},
          {"web_configurator_enable", true},
          {"web_configurator_http_port", 8080},
          {"web_configurator_https_port", 8443},
          {"snmp_enable", true},
          {"snmp_trapsink", "198.51.100.1"},
          {"snmp_trap2sink", ""},
          {"snmp_informsink", ""},
          {"snmp_rocommunity", "ro-comm"},
          {"snmp_rwcommunity", std::string(236, 'w')},
          {"das_server_enable", true},
          {"das_server_port", 3799},
          {"das_server_key", "$sim1$das"},
          {"das_server_key_input_mode", "ascii-text encrypted"}}},
        {"captive_portal",
         {{"ap_ip_alias", "portal.local"},
          {"captive_adaptive", true},
          {"web_redirector_original_url", ""},
          {"web_redirector_error_url", ""},
          {"web_redirector_username", "user"},
          {"web_redirector_password", ""},
          {"redefining_parameter_names", true},
          {"proxy_https", true},
          {"crypto_cert", "cert.pem"},
          {"crypto_private_key_password", "$sim1$key"},
          {"crypto_private_key_password_input_mode", "ascii-text encrypted"}}},
        {"wlc_connections", {{"keepalive", 45}, {"require_time_sync", true}}},
    };
    // The whole object is compared, so a key too many fails as well as a missing or wrong one.
    EXPECT_EQ(p, expected);
    EXPECT_EQ(call("get_one", {{"id", "p1"}}), (json{{"data", expected}}));
}

// An empty record: unset addresses and MAC print as "", the secrets keep
// their input mode, and each redirector name alone sets the derived flag.
TEST_F(ap_profiles_hub, empty_fields_and_derived_flag) {
    struct row {
        char const* name;
        size_t offset;  // 0: no redirector name set
        bool redefining;
    } const rows[] = {
        {"none", 0, false},       {"original url", 7928, true}, {"error url", 8184, true},
        {"username", 8440, true}, {"password", 8696, true},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        std::string rec = profile(std::string(236, 'n'));  // the whole width, no NUL
        // One character is enough to count as a name. The four offsets lie 256 bytes apart, so
        // each row touches a single field.
        if (r.offset != 0) put(rec, r.offset, "x");
        answer_reads(rec);
        // Copied out, because the reply is a temporary that ends with this statement.
        json p = call("get_all", json::object())["data"][0];
        EXPECT_EQ(p["id"], std::string(236, 'n'));
        EXPECT_EQ(p["captive_portal"]["redefining_parameter_names"], r.redefining);
        EXPECT_EQ(p["traces"]["bandsteer_sta_mac"], "");
        EXPECT_EQ(p["traces"]["autolog_server"], "");
        EXPECT_EQ(p["services"]["snmp_trapsink"], "");
        EXPECT_EQ(p["common_settings"]["password_input_mode"], "ascii-text encrypted");
        EXPECT_EQ(p["services"]["das_server_key_input_mode"], "ascii-text encrypted");
        EXPECT_EQ(p["captive_portal"]["crypto_private_key_password_input_mode"], "ascii-text encrypted");
    }
}

TEST_F(ap_profiles_hub, length_rule_and_skipped_records) {
    json const bad_length = {
        {"error", {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}}}};
    std::string const hundred = profile("p0") + repeat_record(profile("px"), 99);
    std::string ghost = profile("ghost");
    // Another flag is set while the valid bit is clear, so a reader that only tested the byte for
    // non-zero would list this record.
    ghost[4] = '\x02';
    struct row {
        char const* name;
        std::string payload;
        size_t listed;  // 0 with `refused`
        bool refused;
    } const rows[] = {
        {"100 records", hundred, 100, false},
        {"101 records", hundred + profile("py"), 0, true},
        {"ragged", hundred.substr(0, kSize + 7), 0, true},
        {"valid flag clear", profile("p0") + ghost, 1, false},
        {"empty", "", 0, false},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        answer_reads(r.payload);
        json resp = call("get_all", json::object());
        if (r.refused) {
            EXPECT_EQ(resp, bad_length);
            // The first record of the refused payload is a complete p0, yet the lookup must report
            // the bad length and not search what could be read.
            EXPECT_EQ(call("get_one", {{"id", "p0"}}), bad_length);
        } else {
            EXPECT_EQ(resp["data"].size(), r.listed) << resp.dump();
        }
        // The maximum does not depend on the payload: it is 100 even after a refused list.
        EXPECT_EQ(call("max_count", json::object()), (json{{"data", {{"max_count", 100}}}}));
    }
    // A record without the valid bit cannot be found by its name either. That is a plain 400,
    // unlike the 500 of a bad length.
    answer_reads(profile("p0") + ghost);
    EXPECT_EQ(call("get_one", {{"id", "ghost"}}),
              (json{{"error", {{"message", "profile not found"}, {"status", 400}}}}));
}

}  // namespace
