// TACACS+ accounting records from the plug-in to the simulated
// remote-execution daemon: layout, truncation and the daemon's result code.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "core/core.h"
#include "core/sock-wrapper.h"
#include "support/plugin_device.h"

namespace {

// Sends accounting records through write_tacacs_log to a simulated device and checks what arrived,
// as decoded records, as raw frame bytes and as lines in the logs. The tests steer the device
// through control commands, including the result code it answers with, and compare that with the
// returned bool. send_record holds the socket wrapper's mutex during the call, as the audit
// writers' callers must, and releases it on return.
bool send_record(std::string const& user, std::string const& address, std::string const& action) {
    std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
    return write_tacacs_log(user, address, action);
}

// The bytes of a hexadecimal text.
std::string unhex(std::string const& hex) {
    std::string out;
    // Takes whole pairs only, so an odd last digit is dropped: "776562" gives "web".
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

class accounting : public testing_support::plugin_device {
protected:
    json records() { return device.control({{"cmd", "accounting"}})["records"]; }
    // The raw payload of the last frame the device received.
    std::string last_payload() {
        json frames = device.control({{"cmd", "frames"}})["frames"];
        // No frame gives an empty text, which the caller's size assertion then reports.
        return frames.empty() ? std::string() : unhex(frames.back()["payload_hex"].get<std::string>());
    }
};

TEST_F(accounting, record_round_trip) {
    ASSERT_TRUE(send_record("admin", "192.168.1.10", "set ssid profile 'guest'"));
    // The service "web" is not passed by the test; write_tacacs_log supplies it. The four flags
    // match the four text fields.
    json expected = {{"user", "admin"},
                     {"address", "192.168.1.10"},
                     {"service", "web"},
                     {"action", "set ssid profile 'guest'"},
                     {"flags", {1, 1, 1, 1}}};
    json got = records();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], expected);

    auto lines = testing_support::read_lines(root.path("/var/log/accounting.log"));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0]), expected);

    json frames = device.control({{"cmd", "frames"}})["frames"];
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0]["code"], 0x4405);
    EXPECT_EQ(frames[0]["target"], 49);
    // Each field is followed by one flag byte: 33 + 65 + 33 + 8321 = 8452.
    EXPECT_EQ(frames[0]["length"], 8452);
}

TEST_F(accounting, texts_are_cut_to_their_fields) {
    struct field_case {
        char const* name;
        std::string user, address, action;
        size_t user_len, address_len, action_len;
    };
    // Each text keeps at most its width minus one, so the last byte of a field stays zero. A user
    // of 32 characters is cut to 31, while one of 31 passes whole.
    field_case const cases[] = {
        {"over-long", std::string(40, 'u'), std::string(70, 'a'), std::string(10000, 'x'), 31, 63, 8319},
        {"exactly the field width", std::string(32, 'u'), std::string(64, 'a'), std::string(8320, 'x'), 31, 63, 8319},
        {"one short of the width", std::string(31, 'u'), std::string(63, 'a'), std::string(8319, 'x'), 31, 63, 8319},
        {"empty", "", "", "", 0, 0, 0},
    };
    // Field offsets and widths of the record, as the daemon lays it out.
    struct slot {
        size_t offset, width, flag;
    };
    // Each flag sits right after its field and the next field right after the flag: 33 + 64 = 97,
    // then 98; 131 + 8320 = 8451, the last byte.
    slot const user{0, 32, 32}, address{33, 64, 97}, service{98, 32, 130}, action{131, 8320, 8451};

    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the frame list means that last_payload below can only see a frame from this
        // case.
        ASSERT_TRUE(device.control({{"cmd", "frames_clear"}}).value("ok", false));
        ASSERT_TRUE(send_record(c.user, c.address, c.action));
        json got = records().back();
        EXPECT_EQ(got["user"], c.user.substr(0, c.user_len));
        EXPECT_EQ(got["address"], c.address.substr(0, c.address_len));
        EXPECT_EQ(got["service"], "web");
        EXPECT_EQ(got["action"], c.action.substr(0, c.action_len));

        std::string raw = last_payload();
        // An assertion, not an expectation, because the checks below index raw up to byte 8451.
        ASSERT_EQ(raw.size(), 8452u);
        // Compares the entire field, so leftover bytes after the text fail too. It stops at the
        // first wrong byte, to avoid thousands of failures, and then skips the flag. An empty text
        // must still have its flag set.
        auto check = [&](slot const& s, size_t used, char fill) {
            for (size_t i = 0; i < s.width; ++i) {
                char want = i < used ? fill : '\0';
                if (raw[s.offset + i] != want) {
                    ADD_FAILURE() << "byte " << s.offset + i;
                    return;
                }
            }
            EXPECT_EQ(raw[s.flag], 1) << "flag at " << s.flag;
        };
        check(user, c.user_len, 'u');
        check(address, c.address_len, 'a');
        check(action, c.action_len, 'x');
        // The explicit length 4 keeps the terminating zero in the expected string; without it only
        // three characters would be compared.
        EXPECT_EQ(raw.substr(service.offset, 4), std::string("web\0", 4));
        EXPECT_EQ(raw[service.flag], 1);
    }
}

TEST_F(accounting, refused_record_gives_false_and_only_a_debug_line) {
    // The code stays in force until it is set back to 0 further down.
    ASSERT_TRUE(device.control({{"cmd", "accounting_rcode"}, {"value", 5}}).value("ok", false));
    EXPECT_FALSE(send_record("admin", "10.0.0.1", "refused"));
    // Besides the transport's "opened" debug line: the debug line of the
    // refusal, and no error line.
    auto refusal_lines = [] {
        // Counts over the whole local log each time, so the totals are cumulative; that is why the
        // count must still be 1 after the accepted record.
        size_t refusals = 0, errors = 0;
        for (auto const& line : testing_support::local_log_lines()) {
            if (line.find("rcode=") != std::string::npos) {
                // rfind with position 0 tests for a prefix, so the line must begin with level 1
                // and this exact text.
                EXPECT_EQ(line.rfind("1 error sending message to rexd, rcode=5 [", 0), 0u) << line;
                ++refusals;
            }
            if (line.rfind("4 ", 0) == 0) ++errors;
        }
        EXPECT_EQ(errors, 0u);
        return refusals;
    };
    EXPECT_EQ(refusal_lines(), 1u);
    EXPECT_TRUE(testing_support::syslog_lines().empty());

    ASSERT_TRUE(device.control({{"cmd", "accounting_rcode"}, {"value", 0}}).value("ok", false));
    EXPECT_TRUE(send_record("admin", "10.0.0.1", "accepted"));
    EXPECT_EQ(refusal_lines(), 1u);
}

TEST_F(accounting, short_result_code_counts_as_refused) {
    // The scripted payload is two bytes, both zero. Zero is the code the previous test uses for
    // acceptance, so the expected refusal comes from the length, not the value.
    json r = device.control(
        {{"cmd", "script"}, {"target", 49}, {"replies", json::array({{{"status", 0}, {"payload_hex", "0000"}}})}});
    ASSERT_TRUE(r.value("ok", false));
    EXPECT_FALSE(send_record("admin", "10.0.0.1", "short"));
}

}  // namespace
