// The VLAN reader against a scripted hub. Records are laid out here byte by
// byte from the record table; bytes the reader must not look at hold noise.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "configuration/vlans/vlans.h"
#include "core/sock-wrapper.h"
#include "support/hub_test.h"
#include "support/record_bytes.h"

using testing_support::hub_reply;
using testing_support::le;
using testing_support::noise;
using testing_support::put;
using testing_support::repeat_record;

namespace {

// The name field starts at 18 and takes 256 bytes, which ends the record at 274.
constexpr size_t kVlan = 274;

// Starts from noise and overwrites just the fields under test, so a reader using a wrong offset
// would pick up noise.
std::string vlan_record(int32_t number, uint8_t force_up, std::string const& name, char flags) {
    std::string r = noise(kVlan);
    r[4] = flags;
    put(r, 13, le(static_cast<uint32_t>(number), 4));
    r[17] = static_cast<char>(force_up);
    // A shorter name gets a NUL with noise behind it, so the reader must stop there. A
    // 256-character name fills the field and has no terminator, so the reader must stop at the
    // field's end.
    put(r, 18, name.size() < 256 ? name + std::string(1, '\0') : name);
    return r;
}

class vlans_reader : public testing_support::hub_test {
protected:
    // Takes the socket mutex for the whole handler call. The edit mode "RU" given here becomes the
    // first part of the query text.
    json get() {
        json resp = json::object();
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        rpc_network_vlans_get(json{{"args", {{"user", {{"edit_mode", "RU"}}}}}}, resp);
        return resp;
    }
};

TEST_F(vlans_reader, every_record_is_shown_without_a_valid_flag) {
    std::string const full(256, 'n');
    // The flag bytes are 0, 1 and 2, and all three records must appear. 0x80 shows that force_up
    // is true without its low bit being set.
    hub_.push_ok(vlan_record(10, 1, "lab", '\0') + vlan_record(4094, 0, full, '\x01') +
                 vlan_record(20, 0x80, "", '\x02'));
    EXPECT_EQ(get(), (json{{"data",
                            {{{"id", 10}, {"name", "lab"}, {"force_up", true}},
                             {{"id", 4094}, {"name", full}, {"force_up", false}},
                             {{"id", 20}, {"name", ""}, {"force_up", true}}}}}));
    ASSERT_EQ(hub_.requests().size(), 1u);
    EXPECT_EQ(hub_.requests()[0].text(), "RU|vlans|#|OBJ_GET_BY_FILTER|all");
}

TEST_F(vlans_reader, length_rule) {
    json const bad_length = {
        {"error", {{"status", 400}, {"message", "invalid response from qiv ref mgr: invalid header len"}}}};
    std::string const record = vlan_record(7, 0, "v", '\0');
    struct row {
        char const* name;
        std::string payload;
        json expected;  // null: 4094 VLANs
    };
    // The reply must be a whole number of records, at most 4094. No records is a valid empty list;
    // 4095 records, or 274 + 1 = 275 bytes, are refused as a whole.
    std::vector<row> const rows = {
        {"empty", "", {{"data", json::array()}}},
        {"4094 records", repeat_record(record, 4094), nullptr},
        {"4095 records", repeat_record(record, 4095), bad_length},
        {"not a multiple", record + "x", bad_length},
    };
    for (auto const& r : rows) {
        hub_.push_ok(r.payload);
        json resp = get();
        if (r.expected.is_null()) {
            ASSERT_EQ(resp["data"].size(), 4094u) << r.name;
            // The last record is checked as well, so the list is read through to its end.
            EXPECT_EQ(resp["data"][4093], (json{{"id", 7}, {"name", "v"}, {"force_up", false}}));
        } else {
            EXPECT_EQ(resp, r.expected) << r.name;
        }
    }
    // One failing reply is queued for each sending, so the read runs out of attempts and answers
    // 500 rather than the 400 of a bad length.
    hub_.push(hub_reply{0, std::string(), -1, true});
    hub_.push(hub_reply{0, std::string(), -1, true});  // the read's second sending
    EXPECT_EQ(get()["error"]["status"], 500);
}

}  // namespace
