// The reader of every AP location with its SSID entries, against a scripted
// hub. Records are laid out here byte by byte from the record tables.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "configuration/ap-location/ap-location.h"
#include "core/sock-wrapper.h"
#include "support/scripted_hub.h"
#include "support/temp_root.h"

using testing_support::hub_reply;
using testing_support::hub_request;
using testing_support::scripted_hub;
using testing_support::temp_root;

namespace {

// Each size is where the last piece of its record ends: a location's closing filler starts at 5701
// and takes 813 bytes, giving 6514; an SSID entry's scheduler starts at 249 and takes 32, giving
// 281.
constexpr size_t kLocation = 6514;
constexpr size_t kSsid = 281;

// Removes as many bytes as it inserts, so the record keeps its length while offset plus size stays
// inside it. Longer text than the field spills into the next one; shorter text keeps the zero
// bytes behind it as its terminator.
void put(std::string& record, size_t offset, std::string const& bytes) { record.replace(offset, bytes.size(), bytes); }

struct location_fields {
    std::string name, description, skyloom, ap, radio_2g, radio_5g, radio_6g, timezone, key, wids, white, black;
    bool tunnel = false, wids_off = false, valid = true;
};

// Fields lie back to back, so a width is the distance to the next offset: the name has 249 - 13 =
// 236 bytes, the timezone 1690 - 1686 = 4.
std::string location_record(location_fields const& f) {
    std::string r(kLocation, '\0');
    // Bytes the reader must not look at hold noise.
    put(r, 0, "\x7f\x7f\x7f\x7f");
    put(r, 5, std::string(8, 'Z'));
    // This filler starts right behind the timezone, so a reader that runs past a full one picks up
    // a Z.
    put(r, 1690, std::string(3190, 'Z'));
    put(r, 5397, "ZZZ");
    put(r, 5701, std::string(813, 'Z'));
    // Both values are nonzero and differ in bit 0, so a reader that merely tests the byte against
    // zero would list the hidden record.
    r[4] = f.valid ? '\x01' : '\x02';
    put(r, 13, f.name);
    put(r, 249, f.description);
    r[505] = f.tunnel ? '\x05' : '\0';
    put(r, 506, f.skyloom);
    put(r, 742, f.ap);
    put(r, 978, f.radio_2g);
    put(r, 1214, f.radio_5g);
    put(r, 1450, f.radio_6g);
    put(r, 1686, f.timezone);
    put(r, 4880, f.key);
    put(r, 5400, f.wids);
    r[5636] = f.wids_off ? '\x01' : '\0';
    put(r, 5637, f.white);
    put(r, 5669, f.black);
    return r;
}

std::string ssid_record(std::string const& profile, std::string const& scheduler, bool valid = true) {
    std::string r(kSsid, '\0');
    put(r, 0, "ZZZZ");
    put(r, 5, std::string(8, 'Z'));
    r[4] = valid ? '\x03' : '\0';
    put(r, 13, profile);
    put(r, 249, scheduler);
    return r;
}

class locations_reader : public ::testing::Test {
protected:
    // The lock spans the whole read: the list request and the SSID requests that follow it.
    bool read(json& out, std::string const& mode, bool relationships) {
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        return get_all_locations(out, mode, relationships);
    }
    // Requests accumulate in sending order, so comparing the whole vector also proves that nothing
    // extra was sent.
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (auto const& r : hub_.requests()) out.push_back(r.text());
        return out;
    }

    temp_root root_;
    scripted_hub hub_;
};

TEST_F(locations_reader, locations_full_form_with_their_ssids_in_reply_order) {
    location_fields l1;
    l1.name = "l1";
    l1.description = "first floor";
    l1.tunnel = true;
    l1.skyloom = "sky";
    l1.ap = "ap1";
    l1.radio_2g = "r2";
    l1.radio_5g = "r5";
    l1.radio_6g = "r6";
    l1.timezone = "+030";  // fills its field: no terminator inside the width
    l1.key = "0a1b2c";
    l1.wids = "w";
    // The blacklist text starts at the very next byte, so reading past 32 bytes would append "bl"
    // to the W's.
    l1.white = std::string(32, 'W');  // fills its field too
    l1.black = "bl";
    l1.wids_off = true;
    location_fields hidden;
    hidden.name = "gone";
    // An invalid location must cause no SSID request either; the expected requests below name l1
    // and l2 alone.
    hidden.valid = false;
    location_fields l2;
    l2.name = std::string(236, 'n');  // a name as wide as its field

    // Replies are queued in the order the reader asks: the list first, then one SSID list per
    // valid location. The last one carries no payload and gives l2 its empty array.
    hub_.push_ok(location_record(l1) + location_record(hidden) + location_record(l2));
    hub_.push_ok(ssid_record("s1", "w1") + ssid_record("skip", "x", false) + ssid_record("s2", ""));
    hub_.push_ok();

    json out;
    ASSERT_TRUE(read(out, "CA", false)) << out.dump();
    EXPECT_EQ(texts(), (std::vector<std::string>{"CA|wlc|locations|#|OBJ_GET_BY_FILTER|all",
                                                 "CA|wlc|locations|l1|ssids|#|OBJ_GET_BY_FILTER|all",
                                                 "CA|wlc|locations|" + l2.name + "|ssids|#|OBJ_GET_BY_FILTER|all"}));
    json const first = {
        {"id", "l1"},
        {"description", "first floor"},
        {"mode_tunnel", true},
        {"skyloom_profile", "sky"},
        {"ap_profile", "ap1"},
        {"radio_2g_profile", "r2"},
        {"radio_5g_profile", "r5"},
        {"radio_6g_profile", "r6"},
        {"timezone", "+030"},
        {"ssids", {{{"ssid_profile", "s1"}, {"scheduler", "w1"}}, {{"ssid_profile", "s2"}, {"scheduler", ""}}}},
        {"wids",
         {{"wids_disable", true},
          {"wids_profile", "w"},
          {"whitelist_objgroup", std::string(32, 'W')},
          {"blacklist_objgroup", "bl"},
          {"shared_key", "0a1b2c"},
          {"shared_key_input_mode", "ascii-text encrypted"}}},
    };
    ASSERT_EQ(out.size(), 2u) << out.dump();
    EXPECT_EQ(out[0], first);
    EXPECT_EQ(out[1]["id"], l2.name);
    EXPECT_EQ(out[1]["mode_tunnel"], false);
    EXPECT_EQ(out[1]["ssids"], json::array());
}

// The flag drops mode_tunnel, timezone and, inside wids, everything but the profile, so the key
// set here must not show up. Unset profiles are still served, as empty texts.
TEST_F(locations_reader, locations_relationships_form_carries_only_references) {
    location_fields l1;
    l1.name = "l1";
    l1.description = "d";
    l1.skyloom = "sky";
    l1.wids = "w";
    l1.key = "secret";
    hub_.push_ok(location_record(l1));
    hub_.push_ok(ssid_record("s1", "w1"));

    json out;
    ASSERT_TRUE(read(out, "RU", true)) << out.dump();
    EXPECT_EQ(texts()[0], "RU|wlc|locations|#|OBJ_GET_BY_FILTER|all");
    json const expected = {{"id", "l1"},
                           {"description", "d"},
                           {"skyloom_profile", "sky"},
                           {"ap_profile", ""},
                           {"radio_2g_profile", ""},
                           {"radio_5g_profile", ""},
                           {"radio_6g_profile", ""},
                           {"ssids", {{{"ssid_profile", "s1"}, {"scheduler", "w1"}}}},
                           {"wids", {{"wids_profile", "w"}}}};
    EXPECT_EQ(out, json::array({expected}));
}

// A length passes when it is a multiple of 6514 and holds at most 400 records. 401 records are an
// exact multiple and fail on the count alone.
TEST_F(locations_reader, locations_list_length_rule) {
    struct row {
        char const* name;
        size_t length;
        bool ok;
    } const rows[] = {
        {"empty", 0, true},
        {"not a whole record", kLocation - 1, false},
        {"one byte over a record", kLocation + 1, false},
        {"401 records", 401 * kLocation, false},
    };
    for (auto const& r : rows) {
        hub_.push_ok(std::string(r.length, '\0'));
        // Starts as a text so that both outcomes have to replace it: success with an empty array,
        // failure with the error object.
        json out = "untouched";
        EXPECT_EQ(read(out, "CA", false), r.ok) << r.name;
        if (r.ok)
            EXPECT_EQ(out, json::array()) << r.name;
        else
            EXPECT_EQ(out,
                      (json{{"status", 500}, {"message", "invalid response from qiv ref mgr: invalid header len"}}))
                << r.name;
    }
    // 400 invalid records are still a well-formed reply, and no SSID list is read.
    size_t before = hub_.requests().size();
    hub_.push_ok(std::string(400 * kLocation, '\0'));
    json out;
    EXPECT_TRUE(read(out, "CA", false));
    EXPECT_EQ(out, json::array());
    EXPECT_EQ(hub_.requests().size(), before + 1);
}

TEST_F(locations_reader, locations_failed_ssid_read_lists_the_location_without_entries) {
    location_fields l1;
    l1.name = "l1";
    location_fields l2;
    l2.name = "l2";
    hub_.push_ok(location_record(l1) + location_record(l2));
    // 281 + 3 = 284 bytes is no multiple of the entry size. The read as a whole must still
    // succeed.
    hub_.push_ok(std::string(kSsid + 3, '\0'));    // a wrong length for l1
    // 101 * 281 bytes is a whole number of entries, so only the count can refuse it.
    hub_.push_ok(std::string(101 * kSsid, '\0'));  // more than 100 entries for l2

    json out;
    ASSERT_TRUE(read(out, "CA", false));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]["ssids"], json::array());
    EXPECT_EQ(out[1]["ssids"], json::array());
    // One error line per location (each followed by its debug line).
    std::vector<std::string> errors;
    // Keeps the message alone: the first two characters and everything from " [" on are cut off.
    for (auto const& line : testing_support::local_log_lines())
        if (line.rfind("4 ", 0) == 0) errors.push_back(line.substr(2, line.find(" [") - 2));
    EXPECT_EQ(errors, (std::vector<std::string>{"getting ssids for location 'l1' failed",
                                                "getting ssids for location 'l2' failed"}));
}

TEST_F(locations_reader, locations_no_reply_leaves_the_output_and_a_refusal_gives_its_text) {
    hub_.push(hub_reply{0, "", -1, true});
    // Without a reply no error object is written, so the false return is the caller's only sign of
    // failure.
    json out = "untouched";
    EXPECT_FALSE(read(out, "CA", false));
    EXPECT_EQ(out, "untouched");

    // The explicit size 13 keeps the terminator in the payload, 12 characters plus the NUL; the
    // served message must end before it.
    hub_.push(hub_reply{1, std::string("no such path\0", 13), -1, false});
    EXPECT_FALSE(read(out, "CA", false));
    EXPECT_EQ(out["status"], 500);
    EXPECT_EQ(out["message"], "invalid response from qiv ref mgr: no such path");
}

}  // namespace
