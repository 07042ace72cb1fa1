// The controller's common settings, the update manager and the virtual
// addresses through the dispatcher against a scripted hub. The records are
// built byte by byte from the layout tables (offsets written out here, not
// taken from the reader's header).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "qiv_secret.h"
#include "support/keyed_hub.h"
#include "support/record_bytes.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::ipv4;
using testing_support::le;
using testing_support::noise;
using testing_support::ok_reply;
using testing_support::put;
using testing_support::texts;

namespace {

// These texts serve as the lookup keys for the scripted answers and also as the expected entries
// of the sent list, so a wrong constant shows up as a missing answer and as a mismatch.
std::string const kAddressRead = "CA|wlc|#|ATTR_GET|outside-address";
std::string const kActivatorRead = "CA|wlc|service-activator|#|OBJ_GET";
std::string const kSkyloomRead = "CA|wlc|skyloom|#|OBJ_GET";
std::string const kWidsRead = "CA|wlc|wids|#|OBJ_GET";
std::string const kUpdateRead = "CA|wlc|update-mgr|#|OBJ_GET";
std::string const kVrrpRead = "vrrps|#|OBJ_GET_BY_FILTER|all";
std::string const kBadLength = "invalid response from qiv ref mgr: invalid header len";
// The WIDS key as the device stores it: encrypted under the tests' key.
std::string const kStoredKey = (setenv("WLC_SECRET_KEY", "test key", 1), qiv_secret::encrypt("secret-cc"));

// Pads with NULs to a fixed width, so "white" with width 32 gives 5 characters and 27 NULs. The
// text must not be longer than the width: the subtraction is unsigned and would wrap to a huge
// count.
std::string text_field(std::string const& text, size_t width) { return text + std::string(width - text.size(), '\0'); }

// Builds a full 607-byte record first and sets the length last. The fields end at byte 18, so a
// record of 606 or 608 bytes still has every field intact and can be refused for its length alone.
std::string activator(uint8_t join, uint8_t upgrade_off, uint32_t port, size_t size = 607) {
    std::string r = noise(607);
    r[13] = static_cast<char>(join);
    r[14] = static_cast<char>(upgrade_off);
    put(r, 15, le(port, 4));
    r.resize(size, 'Z');
    return r;
}

// Here the last field sits in the last byte, at offset 18, so size 18 cuts off the roaming flag
// while size 20 adds a stray 'Z' after it.
std::string skyloom(size_t size = 19) {
    std::string r = noise(19);
    r[13] = 1;
    put(r, 14, le(8045, 2));
    // Hour and minute are separate binary bytes; the expected text pads both to two digits, so 3
    // and 30 must come out as "03:30".
    r[16] = 3;  // 03:30
    r[17] = 30;
    r[18] = 0;
    r.resize(size, 'Z');
    return r;
}

// The fields leave gaps at 250 to 253 and 771 to 773, which keep their noise. No byte is set for
// the key's input mode, yet the expected object shows "ascii-text encrypted".
std::string wids(size_t size = 838) {
    std::string r = noise(838);
    r[13] = 1;
    put(r, 14, text_field("wp1", 236));
    // The stored form must fit in 517 bytes, or the padding length would wrap.
    put(r, 254, text_field(kStoredKey, 517));
    put(r, 774, text_field("white", 32));
    put(r, 806, text_field("black", 32));
    r.resize(size, 'Z');
    return r;
}

// Two times stand side by side, start at 14 and 15, end at 16 and 17. All four bytes differ, so
// swapped times or swapped hours and minutes would show in the result.
std::string update_mgr(size_t size = 19) {
    std::string r = noise(19);
    r[13] = 1;
    r[14] = 2;  // 02:05
    r[15] = 5;
    r[16] = 23;  // 23:59
    r[17] = 59;
    r[18] = 0;
    r.resize(size, 'Z');
    return r;
}

// What the default records decode to. It is the expected reply of a read and also of an accepted
// change, because the hub goes on answering with the same records; one test also sends it back as
// the arguments of a change.
json const kSettings = {
    {"outside_address", "192.0.2.10"},
    {"service_activator_aps_join_auto", true},
    {"service_activator_aps_auto_upgrade_disable", false},
    {"service_activator_port", 8043},
    {"skyloom_enable", true},
    {"skyloom_port", 8045},
    {"skyloom_report_delete_time", "03:30"},
    {"skyloom_cross_location_roaming", false},
    {"wids",
     {{"wids_enable", true},
      {"wids_profile", "wp1"},
      {"shared_key", kStoredKey},
      {"shared_key_input_mode", "ascii-text encrypted"},
      {"whitelist_objgroup", "white"},
      {"blacklist_objgroup", "black"}}},
};

// Scripts the hub in two layers: fixed answers by query text, and a rule that can replace them
// once a change has gone out. That lets one test show the device before and after a change. Each
// test gets a fresh object, so the state does not leak between tests.
class common_settings_hub : public testing_support::keyed_hub {
protected:
    // The hub's thread reads the members below: it stops before they go.
    ~common_settings_hub() override { hub_.stop(); }

    common_settings_hub() {
        // The audit line quotes this as the page name, "from page Common".
        breadcrumbs = "Common";
        // Returning nullopt leaves the text to the fixed answers. A match in after_change_ wins
        // over them, which is how the same query gives port 8043 before a change and 9043 after
        // it.
        rule = [this](std::string const& text) -> std::optional<hub_reply> {
            // The flag is set by the first change and is not cleared again, so later reads in the
            // same test all count as after the change.
            if (text.rfind("@A|", 0) == 0) changed_ = true;
            auto late = after_change_.find(text);
            if (changed_ && late != after_change_.end()) return ok_reply(late->second);
            return std::nullopt;
        };
    }
    // Also called by hand inside a test to put every default record back, so it must set all the
    // answers that a test may replace.
    void SetUp() override {
        syslog_flags_set(93, 8, true);
        answer(kAddressRead, ipv4(192, 0, 2, 10));
        answer(kActivatorRead, activator(1, 0, 8043));
        answer(kSkyloomRead, skyloom());
        answer(kWidsRead, wids());
        answer(kUpdateRead, update_mgr());
    }

    // Picks the changes out of everything sent, in order. One entry is one message, not one
    // command: a message joins its commands with newlines and has the "@A|" prefix just once, at
    // its start.
    texts changes() {
        texts out;
        for (auto const& t : sent())
            if (t.rfind("@A|", 0) == 0) out.push_back(t);
        return out;
    }

    std::map<std::string, std::string> after_change_;  // reads answered once a change was sent
    bool changed_ = false;
};

// The result is compared as a whole object, so a reply with an extra key beside message and status
// fails the test.
json error_of(int status, std::string const& message) {
    return json{{"error", {{"message", message}, {"status", status}}}};
}

// The four reads in order, merged into one object; any read that fails
// fails the whole read.
TEST_F(common_settings_hub, get_one_reads) {
    EXPECT_EQ(call("configuration.wlc.common_settings.get_one", json::object()), (json{{"data", kSettings}}));
    // This comparison has to come before the rows below, since their calls add to the sent list.
    // It also shows that the update manager is not read here.
    EXPECT_EQ(sent(), (texts{kAddressRead, kActivatorRead, kSkyloomRead, kWidsRead}));

    // Each record is tried one byte short and one byte long. The last row gives no reply at all,
    // and its empty payload plays no part in the outcome.
    struct row {
        char const* name;
        std::string query;
        std::string payload;
        bool drop;
    } const rows[] = {
        {"activator 606", kActivatorRead, activator(1, 0, 8043, 606), false},
        {"activator 608", kActivatorRead, activator(1, 0, 8043, 608), false},
        {"skyloom 18", kSkyloomRead, skyloom(18), false},
        {"skyloom 20", kSkyloomRead, skyloom(20), false},
        {"wids 837", kWidsRead, wids(837), false},
        {"wids 839", kWidsRead, wids(839), false},
        {"no reply", kSkyloomRead, "", true},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        // Puts good records back before one is spoiled. Without this the 608-byte activator record
        // would stay in place, and the skyloom rows would get the same length error from the wrong
        // read and still pass.
        SetUp();
        answer(r.query, r.payload);
        if (r.drop) drop(r.query);
        json resp = call("configuration.wlc.common_settings.get_one", json::object());
        if (r.drop) {
            ASSERT_TRUE(resp.contains("error")) << resp.dump();
            // For a lost reply just the status is checked, not the wording, along with the absence
            // of partial data from the reads that did succeed.
            EXPECT_EQ(resp["error"]["status"], 500);
            EXPECT_FALSE(resp.contains("data"));
        } else {
            EXPECT_EQ(resp, error_of(500, kBadLength));
        }
        // SetUp replaces answers but does not lift a drop, so that has to be done here or the
        // address checks below would run into it.
        clear_drops();
    }

    // The last row left an empty skyloom answer behind, which would make the reads below fail.
    answer(kSkyloomRead, skyloom());
    // An outside address the address library cannot print is left out.
    for (std::string const& payload : {std::string(36, '\0'), le(7, 4) + std::string(32, '\0'), std::string("ab")}) {
        // The payloads are an all-zero address, an address of family 7 and a bare two bytes. Even
        // the two bytes do not raise a length error, unlike in the other three records: the key is
        // missing and the rest of the settings come back.
        answer(kAddressRead, payload);
        json resp = call("configuration.wlc.common_settings.get_one", json::object());
        json expected = kSettings;
        expected.erase("outside_address");
        EXPECT_EQ(resp, (json{{"data", expected}}));
    }
    // One matching line is enough, so this does not tell which of the three payloads was logged.
    bool logged = false;
    for (auto const& l : testing_support::local_log_lines())
        logged = logged || l.find("Error while trying to stringize ip address") != std::string::npos;
    EXPECT_TRUE(logged);

    // Sent without the call() helper, so the request holds nothing but method and args, and this
    // method refuses it with 400.
    json bare = {{"method", "configuration.wlc.common_settings.get_one"}, {"args", json::object()}};
    json out = json::object();
    hubrpc2_rpc_query(&bare, &out);
    EXPECT_EQ(out["error"]["status"], 400) << out.dump();
}

// What a change sends, in the order of the device's commands, and what is
// refused before anything is sent.
TEST_F(common_settings_hub, set_one_changes) {
    // Commands follow the device's order, not that of the arguments: cross-location-roaming goes
    // last, after the wids commands. An empty text resets a group or a profile through
    // ATTR_DEFAULT, while an empty port is refused. Arguments without a usable setting, such as a
    // profile outside wids, still send the bare "@A|CA|".
    struct row {
        char const* name;
        json args;
        texts commands;  // empty: refused, with `field` in the errors
        std::string field;
    } const rows[] = {
        {"every place",
         {{"skyloom_cross_location_roaming", true},
          {"wids",
           {{"wids_enable", false}, {"blacklist_objgroup", "b"}, {"whitelist_objgroup", ""}, {"wids_profile", "p"}}},
          {"skyloom_report_delete_time", "04:15"},
          {"skyloom_port", 9000},
          {"skyloom_enable", false},
          {"service_activator_aps_auto_upgrade_disable", true},
          {"service_activator_aps_join_auto", false},
          {"service_activator_port", 8043},
          {"outside_address", "192.0.2.1"}},
         {"@A|CA|wlc|#|ATTR_SET|outside-address|192.0.2.1\n"
          "wlc|service-activator|#|ATTR_SET|port|8043\n"
          "wlc|service-activator|#|ATTR_SET|aps-join-auto|false\n"
          "wlc|service-activator|#|ATTR_SET|aps-auto-upgrade-disable|true\n"
          "wlc|skyloom|#|ATTR_SET|enable|false\n"
          "wlc|skyloom|#|ATTR_SET|port|9000\n"
          "wlc|skyloom|#|ATTR_SET|report-delete-time|04:15\n"
          "wlc|wids|#|ATTR_SET|blacklist-objgroup|b\n"
          "wlc|wids|#|ATTR_DEFAULT|whitelist-objgroup\n"
          "wlc|wids|#|ATTR_SET|wids-profile|p\n"
          "wlc|wids|#|ATTR_SET|enable|false\n"
          "wlc|skyloom|#|ATTR_SET|cross-location-roaming|true"},
         ""},
        {"nothing", json::object(), {"@A|CA|"}, ""},
        {"profile outside wids", {{"wids_profile", "p"}}, {"@A|CA|"}, ""},
        {"profile reset", {{"wids", {{"wids_profile", ""}}}}, {"@A|CA|wlc|wids|#|ATTR_DEFAULT|wids-profile"}, ""},
        {"empty port", {{"service_activator_port", ""}}, {}, "service_activator_port"},
        {"bad address", {{"outside_address", "300.1.1.1"}}, {}, "outside_address"},
        {"bad time", {{"skyloom_report_delete_time", "25:00"}}, {}, "skyloom_report_delete_time"},
        {"bad group", {{"wids", {{"blacklist_objgroup", "a b|c"}}}}, {}, "blacklist_objgroup"},
        // The shared key.
        {"enabled, no key",
         {{"wids", {{"wids_enable", true}, {"shared_key_input_mode", "ascii-text none"}}}},
         {},
         "shared_key"},
        {"disabled, no key",
         {{"wids", {{"wids_enable", false}, {"shared_key_input_mode", "ascii-text none"}}}},
         {"@A|CA|wlc|wids|#|ATTR_SET|enable|false"},
         ""},
        {"disabled, empty key",
         {{"wids", {{"wids_enable", false}, {"shared_key", ""}, {"shared_key_input_mode", "ascii-text none"}}}},
         {"@A|CA|wlc|wids|#|ATTR_SET|enable|false\nwlc|wids|#|ATTR_DEFAULT|shared-key"},
         ""},
        {"clear key",
         {{"wids", {{"shared_key", "secret12"}, {"shared_key_input_mode", "ascii-text none"}}}},
         {"@A|CA|wlc|wids|#|ATTR_SET|shared-key|ascii-text none 7365637265743132"},
         ""},
        {"no switch, bad mode",
         {{"wids", {{"shared_key", "secret12"}, {"shared_key_input_mode", "bogus"}}}},
         {},
         "shared_key_input_mode"},
        {"no switch, short key",
         {{"wids", {{"shared_key", "short"}, {"shared_key_input_mode", "ascii-text none"}}}},
         {},
         "shared_key"},
        {"disabled, bad stored key",
         {{"wids",
           {{"wids_enable", false}, {"shared_key", "not stored"}, {"shared_key_input_mode", "ascii-text encrypted"}}}},
         {},
         "shared_key"},
    };
    // In the shared-key rows, a missing key is refused when wids is being enabled and accepted
    // when it is being disabled. A key that is given is checked in either case, as the bad stored
    // key shows. A clear key travels as hex, two digits a character: "secret12" becomes
    // 7365637265743132.
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        // The list of changes grows over all rows, so the length before the call marks where this
        // row's part begins.
        size_t const before = changes().size();
        json resp = call("configuration.wlc.common_settings.set_one", r.args);
        // Kept in a variable because changes() returns a new vector each time; begin and end taken
        // from two calls would belong to different vectors.
        texts const all = changes();
        EXPECT_EQ(texts(all.begin() + static_cast<long>(before), all.end()), r.commands);
        if (!r.commands.empty()) {
            // The reply is the settings as the hub reports them, not an echo of the arguments: a
            // row that sends port 9000 still gets 8045 back.
            EXPECT_EQ(resp, (json{{"data", kSettings}}));
        } else {
            ASSERT_TRUE(resp["error"].contains("errors")) << resp.dump();
            bool named = false;
            // Other errors may stand beside the expected one; it is enough that one of them names
            // the field.
            for (auto const& e : resp["error"]["errors"]) named = named || e["name"] == r.field;
            EXPECT_TRUE(named) << resp.dump();
            // A refused clear key must not be repeated in the reply. This bites in the row with
            // the bad mode, whose arguments carry that key.
            EXPECT_EQ(resp.dump().find("secret12"), std::string::npos);
        }
    }

    // The object as read, sent back: the stored key is checked as a stored
    // form and sent as read.
    size_t const before = changes().size();
    json back = kSettings;
    back.erase("outside_address");
    json resp = call("configuration.wlc.common_settings.set_one", back);
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    texts const all = changes();
    // All the settings go out in a single message, which is why one entry is added however many
    // commands it holds.
    ASSERT_EQ(all.size(), before + 1);
    // The key must appear exactly as it was read, neither hex-coded nor encrypted again. The
    // newline is part of the match because another command follows, cross-location-roaming being
    // the last.
    EXPECT_NE(all.back().find("wlc|wids|#|ATTR_SET|shared-key|ascii-text encrypted " + kStoredKey + "\n"), std::string::npos)
        << all.back();

    // The arguments are valid, so the refusal comes from the "RU" mode alone.
    EXPECT_EQ(call("configuration.wlc.common_settings.set_one", {{"skyloom_enable", true}}, "RU"),
              error_of(400, "Edit Mode not enabled"));
}

// The dispatcher reads the settings before the change: the audit names the
// changed attribute with its old and new value.
TEST_F(common_settings_hub, set_one_audit) {
    // The fixed answer still says 8043, so the read before the change and the read after it differ
    // in this one port.
    after_change_[kActivatorRead] = activator(1, 0, 9043);
    json resp = call("configuration.wlc.common_settings.set_one", {{"service_activator_port", 9043}});
    ASSERT_TRUE(resp.contains("data")) << resp.dump();
    texts audit = testing_support::audit_command_lines();
    // The whole list is compared: a second line, for instance for a setting that did not change,
    // would fail the test.
    EXPECT_EQ(audit, texts{"user alice with IP 198.51.100.7 from page Common set attr service_activator_port from "
                           "8043 to 9043"});
}

TEST_F(common_settings_hub, update_manager) {
    json const object = {
        {"scheduled", true}, {"start_time", "02:05"}, {"end_time", "23:59"}, {"allow_update_with_clients", false}};
    EXPECT_EQ(call("configuration.wlc.update_manager.get_one", json::object()), (json{{"data", object}}));
    // A wrong length gives status 400 here, while the common settings report the same message with
    // 500.
    for (size_t size : {18u, 20u}) {
        answer(kUpdateRead, update_mgr(size));
        EXPECT_EQ(call("configuration.wlc.update_manager.get_one", json::object()), error_of(400, kBadLength));
    }
    // The accepted changes below reply with the object read back, so the good record has to be in
    // place again.
    answer(kUpdateRead, update_mgr());

    // The two "RU" rows fix the order of the checks: a bad value is reported as a field error even
    // in that mode, and the mode itself is refused once the values are valid. An empty start time
    // is an error, not a reset.
    struct row {
        char const* name;
        json args;
        std::string mode;
        texts commands;
        json error;  // null: accepted; a text: the field of a validation error; an object: the reply
    } const rows[] = {
        {"order",
         {{"end_time", "05:00"}, {"start_time", "01:00"}, {"scheduled", true}, {"allow_update_with_clients", false}},
         "CA",
         {"@A|CA|wlc|update-mgr|#|ATTR_SET|allow-update-with-clients|false\n"
          "wlc|update-mgr|#|ATTR_SET|scheduled|true\n"
          "wlc|update-mgr|#|ATTR_SET|start-time|01:00\n"
          "wlc|update-mgr|#|ATTR_SET|end-time|05:00"},
         nullptr},
        {"end only", {{"end_time", "06:30"}}, "CA", {"@A|CA|wlc|update-mgr|#|ATTR_SET|end-time|06:30"}, nullptr},
        {"empty start", {{"start_time", ""}}, "CA", {}, "start_time"},
        {"RU, invalid", {{"scheduled", "maybe"}}, "RU", {}, "scheduled"},
        {"RU, valid", {{"scheduled", true}}, "RU", {}, error_of(400, "Edit Mode not enabled")},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        size_t const before = changes().size();
        json resp = call("configuration.wlc.update_manager.set_one", r.args, r.mode);
        texts const all = changes();
        // Refused rows have an empty command list, so this also proves that nothing was sent for
        // them.
        EXPECT_EQ(texts(all.begin() + static_cast<long>(before), all.end()), r.commands);
        if (r.error.is_null()) {
            EXPECT_EQ(resp, (json{{"data", object}}));
        } else if (r.error.is_string()) {
            ASSERT_TRUE(resp["error"].contains("errors")) << resp.dump();
            // Stricter than in the common settings test: the expected field must be the first
            // error.
            EXPECT_EQ(resp["error"]["errors"][0]["name"], r.error);
        } else {
            EXPECT_EQ(resp, r.error);
        }
    }
}

// The invalid mark is 2, not 0, so a reader that took any nonzero byte as valid would let the
// record through and fail the test.
std::string vrrp(std::string const& address, bool valid = true) {
    std::string r = noise(715);
    r[4] = valid ? '\x01' : '\x02';
    put(r, 307, address);
    return r;
}

TEST_F(common_settings_hub, virtual_addresses) {
    // Family 2 in four bytes, the 16 bytes of ::1, then 16 bytes of padding, which makes 36 in
    // all, the same size as the all-zero address below.
    std::string v6 = le(2, 4) + std::string(15, '\0') + std::string(1, '\x01') + std::string(16, '\0');
    std::string full;
    // 255 records are the most that is accepted; the "256" row adds one more to this text.
    for (int i = 0; i < 255; ++i) full += vrrp(ipv4(10, 0, 0, 1));
    // A valid record with an all-zero address stays in the list as an empty text, while an invalid
    // record is left out. The ragged payload is 714 bytes, one short of a whole record, and is
    // refused rather than cut.
    struct row {
        char const* name;
        std::string payload;
        json expected;
    } const rows[] = {
        {"none", "", {{"data", json::array()}}},
        {"mixed",
         vrrp(ipv4(10, 0, 0, 1)) + vrrp(std::string(36, '\0')) + vrrp(ipv4(10, 0, 0, 9), false) + vrrp(v6),
         {{"data", {"10.0.0.1", "", "::1"}}}},
        {"256", full + vrrp(ipv4(10, 0, 0, 2)), error_of(400, kBadLength)},
        {"ragged", vrrp(ipv4(10, 0, 0, 1)).substr(1), error_of(400, kBadLength)},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(r.name);
        answer(kVrrpRead, r.payload);
        EXPECT_EQ(call("configuration.wlc.common_settings.vips", json::object(), "RU"), r.expected);
    }
    // The same 255 records without the extra one must pass, which puts the limit between 255 and
    // 256.
    answer(kVrrpRead, full);
    json resp = call("configuration.wlc.common_settings.vips", json::object());
    EXPECT_EQ(resp["data"].size(), 255u);
    // The same kind of bare request that the settings read refuses is accepted by this method.
    json bare = {{"method", "configuration.wlc.common_settings.vips"}, {"args", json::object()}};
    json out = json::object();
    hubrpc2_rpc_query(&bare, &out);
    EXPECT_EQ(out["data"].size(), 255u) << "no argument is needed";
    EXPECT_EQ(sent(18).back(), kVrrpRead);
}

}  // namespace
