// The VRRP readers of a bridge and its VRRP switches against a scripted hub.
// Records are laid out here byte by byte from the record tables; bytes the
// readers must not look at hold noise.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "configuration/bridges/advanced/vrrp/vrrp.h"
#include "core/method-table.h"
#include "core/sock-wrapper.h"
#include "support/keyed_hub.h"
#include "support/record_bytes.h"
#include "support/replies.h"

using testing_support::hub_reply;
using testing_support::ipv4;
using testing_support::le;
using testing_support::noise;
using testing_support::put;

namespace {

// The handlers the method table binds to the methods read here.
auto const vrrp_get_all = find_method_entry("configuration.bridges.vrrp.get_all")->handler;
auto const vrrp_common_get_one = find_method_entry("configuration.bridges.vrrp.common.get_one")->handler;
auto const vrrp_get_one = find_method_entry("configuration.bridges.vrrp.get_one")->handler;

constexpr size_t kVrrp = 1378;
// The last field, the priority, starts at 17 and takes 4 bytes: 21.
constexpr size_t kPriority = 21;
// A 36-byte address at 13 ends at 49, and the 4-byte prefix length ends the record at 53.
constexpr size_t kVirtualIp = 53;
constexpr size_t kCluster = 69;
constexpr size_t kBridge = 2183;

// The defaults describe a valid, disabled instance 7 of bridge 2, so a test sets just the fields
// it is about. Each default is written into the record, so changing one changes what several tests
// expect.
struct vrrp_fields {
    uint16_t bridge = 2;
    int32_t id = 7;
    bool valid = true, enable = false, nopreempt = false, force_up = false;
    uint32_t version = 2, algorithm = 1;
    int32_t preempt_delay = 0, adversity = 1, group = 0;
    int32_t garp_delay = 5, garp_repeat = 1, garp_refresh = 0, garp_refresh_repeat = 1;
    std::string key;
    // An address field of 36 zero bytes is shown as an empty string, as source_ip of instance 9
    // expects.
    std::string source = std::string(36, '\0');
    std::string primary = std::string(36, '\0');
    uint32_t primary_length = 0xFFFFFFFF;
};

// Lays out one list record over noise. Fields not written here stay noise, so a reader that starts
// to use another offset needs that field added.
std::string vrrp_record(vrrp_fields const& f) {
    std::string r = noise(kVrrp);
    // The invalid case is 2, not 0, so a reader that merely tests the byte for non-zero would
    // wrongly accept the record.
    r[4] = f.valid ? '\x01' : '\x02';
    put(r, 20, le(f.bridge, 2));
    put(r, 26, le(static_cast<uint32_t>(f.id), 4));
    // Enabled is written as 3, so comparing the byte with exactly 1 would fail.
    r[30] = f.enable ? '\x03' : '\0';
    put(r, 31, le(f.version, 4));
    r[295] = f.nopreempt ? '\x01' : '\0';
    put(r, 296, le(static_cast<uint32_t>(f.preempt_delay), 4));
    put(r, 300, le(static_cast<uint32_t>(f.adversity), 4));
    put(r, 304, le(static_cast<uint32_t>(f.group), 4));
    // The key ends at its NUL and noise follows, so reading past the terminator would show up in
    // authentication_key.
    put(r, 312, f.key + std::string(1, '\0'));
    put(r, 832, le(f.algorithm, 4));
    put(r, 836, f.source);
    put(r, 872, le(static_cast<uint32_t>(f.garp_delay), 4));
    put(r, 876, le(static_cast<uint32_t>(f.garp_repeat), 4));
    put(r, 880, le(static_cast<uint32_t>(f.garp_refresh), 4));
    put(r, 884, le(static_cast<uint32_t>(f.garp_refresh_repeat), 4));
    put(r, 888, f.primary);
    put(r, 924, le(f.primary_length, 4));
    r[928] = f.force_up ? '\x01' : '\0';
    return r;
}

std::string priority_record(int32_t unit, int32_t priority, bool valid = true) {
    std::string r = noise(kPriority);
    r[4] = valid ? '\x01' : '\0';
    put(r, 13, le(static_cast<uint32_t>(unit), 4));
    put(r, 17, le(static_cast<uint32_t>(priority), 4));
    return r;
}

// The address must be 36 bytes long to reach the length field at 49; a shorter one would leave
// noise in between.
std::string virtual_ip_record(std::string const& address, int32_t length, bool valid = true) {
    std::string r = noise(kVirtualIp);
    r[4] = valid ? '\x01' : '\0';
    put(r, 13, address);
    put(r, 49, le(static_cast<uint32_t>(length), 4));
    return r;
}

// The size can be changed to build a reply of the wrong length. The enable byte is at 22, so the
// size must be at least 23.
std::string cluster_record(bool enable, size_t size = kCluster) {
    std::string r = noise(size);
    r[22] = enable ? '\x01' : '\0';
    return r;
}

// The filter names no bridge, so the reply may hold records of other bridges and the handler has
// to pick out its own.
std::string const kVrrps = "CA|ip-interfaces|vrrps|#|OBJ_GET_BY_FILTER|ip_all vrrp_id local";
std::string const kClusterQuery = "CA|cluster|#|OBJ_GET";
// Builds the query for a sub-list of one instance. inner(7, 2, "priorities") gives
// "CA|ip-interfaces|vrrps|ipv4 7 bridge 2|priorities|#|OBJ_GET_BY_FILTER|all". Scripted answers
// are set per query text, so any change in the handler's wording must be repeated here.
std::string inner(int id, int bridge, char const* list) {
    return "CA|ip-interfaces|vrrps|ipv4 " + std::to_string(id) + " bridge " + std::to_string(bridge) + "|" + list +
           "|#|OBJ_GET_BY_FILTER|all";
}

// The status is 500 here, while the VLAN reader answers 400 with the same message.
json const kBadLength = {
    {"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: invalid header len"}}}};

class vrrp_reader : public testing_support::keyed_hub {
protected:
    vrrp_reader() { accounting = false; }
    // Makes this device unit 1, which decides the priority chosen inside a cluster. The last
    // argument replaces a value already in the environment.
    void SetUp() override { setenv("WLC_DEVICE_UNIT", "1", 1); }
    // The environment belongs to the whole process, so the variable is removed before another test
    // can see it.
    void TearDown() override { unsetenv("WLC_DEVICE_UNIT"); }
    size_t sent(std::string const& query) const { return received(query); }
    // True if the text occurs anywhere in any local log line, so callers can leave out prefixes
    // and details.
    bool logged(std::string const& text) {
        for (auto const& line : testing_support::local_log_lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(vrrp_reader, instances_of_the_bridge_with_their_lists) {
    vrrp_fields full;  // instance 7 of bridge 2, every field set
    full.enable = true;
    full.version = 3;
    full.nopreempt = true;
    full.preempt_delay = 30;
    full.adversity = 2;
    full.group = 5;
    full.key = "$sim1$0a1b2c";
    full.algorithm = 2;
    full.source = ipv4(10, 0, 0, 2);
    full.garp_delay = 6;
    full.garp_repeat = 2;
    full.garp_refresh = 60;
    full.garp_refresh_repeat = 3;
    full.primary = ipv4(10, 0, 0, 1);
    full.primary_length = 24;
    full.force_up = true;
    vrrp_fields plain;  // instance 9: zero group and refresh, no prefix length, algorithm 0
    plain.id = 9;
    plain.algorithm = 0;
    plain.primary = ipv4(10, 0, 0, 5);
    vrrp_fields other_bridge;
    other_bridge.bridge = 3;
    vrrp_fields invalid;
    invalid.id = 8;
    invalid.valid = false;
    // A foreign bridge's record comes first and an invalid one sits between the two good ones, so
    // skipping must neither end the list nor disturb the records after it.
    answer(kVrrps, vrrp_record(other_bridge) + vrrp_record(full) + vrrp_record(invalid) + vrrp_record(plain));
    // The invalid middle record is left out before numbering: unit 1 is the third record sent but
    // gets id "1".
    answer(inner(7, 2, "priorities"), priority_record(0, 150) + priority_record(3, 1, false) + priority_record(1, 90));
    answer(inner(7, 2, "virtual-ips"), virtual_ip_record(ipv4(10, 0, 0, 10), 24) +
                                           virtual_ip_record(ipv4(10, 0, 0, 99), 8, false) +
                                           virtual_ip_record(ipv4(10, 0, 0, 11), 32));
    // Without a cluster the first valid priority applies, so instance 7 shows 150 from unit 0
    // although this device is unit 1.
    answer(kClusterQuery, cluster_record(false));

    // The numbers 5 and 60 for group and garp_refresh are returned as text, and algorithm 2 is
    // shown as "cleartext".
    json const seven = {
        {"id", 7},
        {"enable", true},
        {"version", 3},
        {"group", "5"},
        {"priority", 150},
        {"priorities", {{{"id", "0"}, {"unit", 0}, {"priority", 150}}, {{"id", "1"}, {"unit", 1}, {"priority", 90}}}},
        {"nopreempt", true},
        {"preempt_delay", 30},
        {"adversity", 2},
        {"garp_delay", 6},
        {"garp_repeat", 2},
        {"garp_refresh", "60"},
        {"garp_refresh_repeat", 3},
        {"force_up", true},
        {"source_ip", "10.0.0.2"},
        {"virtual_ips", {{{"id", "0"}, {"addr", "10.0.0.10/24"}}, {{"id", "1"}, {"addr", "10.0.0.11/32"}}}},
        {"primary_virtual_ip", "10.0.0.1/24"},
        {"authentication_key", "$sim1$0a1b2c"},
        {"authentication_key_input_mode", "ascii-text encrypted"},
        {"authentication_algorithm", "cleartext"},
    };
    // No answers are set for the lists of instance 9. Both come out empty and the priority falls
    // back to 100. A zero group or garp_refresh is shown as an empty string, and algorithm 0 as
    // "md5".
    json const nine = {
        {"id", 9},
        {"enable", false},
        {"version", 2},
        {"group", ""},
        {"priority", 100},
        {"priorities", json::array()},
        {"nopreempt", false},
        {"preempt_delay", 0},
        {"adversity", 1},
        {"garp_delay", 5},
        {"garp_repeat", 1},
        {"garp_refresh", ""},
        {"garp_refresh_repeat", 1},
        {"force_up", false},
        {"source_ip", ""},
        {"virtual_ips", json::array()},
        {"primary_virtual_ip", "10.0.0.5"},
        {"authentication_key", ""},
        {"authentication_key_input_mode", "ascii-text encrypted"},
        {"authentication_algorithm", "md5"},
    };
    EXPECT_EQ(call(vrrp_get_all, {{"id", "bridge 2"}}), (json{{"data", {seven, nine}}}));
    // One list read, then three reads per instance of the bridge: the
    // cluster record is read again for each.
    EXPECT_EQ(hub_.requests().size(), 1u + 3u * 2u);
    EXPECT_EQ(sent(kVrrps), 1u);
    EXPECT_EQ(sent(kClusterQuery), 2u);
    // One read for each list of each shown instance. Together with the two cluster reads and the
    // list read this accounts for all seven requests, so nothing is read for the skipped records.
    for (auto const& q :
         {inner(7, 2, "priorities"), inner(7, 2, "virtual-ips"), inner(9, 2, "priorities"), inner(9, 2, "virtual-ips")})
        EXPECT_EQ(sent(q), 1u) << q;

    struct row {
        char const* vrrp_id;
        json expected;
    };
    // The id is matched as text, not as a number: "07" and "+7" would both parse to 7 but are not
    // found.
    std::vector<row> const rows = {
        {"7", {{"data", seven}}},
        {"9", {{"data", nine}}},
        {"07", testing_support::error_400("vrrp not found")},
        {"+7", testing_support::error_400("vrrp not found")},
        {"8", testing_support::error_400("vrrp not found")},  // its record is not valid
    };
    for (auto const& r : rows)
        EXPECT_EQ(call(vrrp_get_one, {{"id", "bridge 2"}, {"vrrp_id", r.vrrp_id}}), r.expected) << r.vrrp_id;
}

// The priority that applies to this device (unit 1), and what a sub-list or
// cluster reply of the wrong length leaves.
TEST_F(vrrp_reader, priority_of_this_device) {
    std::string const unit0_then_1 = priority_record(0, 150) + priority_record(1, 90);
    // Each row pairs a priorities reply with a cluster reply, and gives the priority that must win
    // and the list that must be shown with it.
    struct row {
        char const* name;
        std::string priorities;
        std::string cluster;
        int priority;
        json listed;
        char const* log;  // a line that must be logged, or null
    };
    // The id is the position in the list and the unit comes from the record; they agree here only
    // because unit 0 was sent first.
    json const both = {{{"id", "0"}, {"unit", 0}, {"priority", 150}}, {{"id", "1"}, {"unit", 1}, {"priority", 90}}};
    // Without a cluster the first entry wins, so swapping the records changes 150 to 90. In a
    // cluster the entry of unit 1 wins wherever it stands, and without such an entry the priority
    // is 100. The 22-byte reply is one record of 21 bytes plus one more, so the whole list is
    // dropped. The 68-byte cluster reply has its enable byte set, yet is treated as no cluster.
    std::vector<row> const rows = {
        {"no cluster: unit 0 first", unit0_then_1, cluster_record(false), 150, both, nullptr},
        {"no cluster: this unit first",
         priority_record(1, 90) + priority_record(0, 150),
         cluster_record(false),
         90,
         {{{"id", "0"}, {"unit", 1}, {"priority", 90}}, {{"id", "1"}, {"unit", 0}, {"priority", 150}}},
         nullptr},
        {"cluster: only this unit counts", unit0_then_1, cluster_record(true), 90, both, nullptr},
        {"cluster: no entry of this unit",
         priority_record(0, 150) + priority_record(2, 80),
         cluster_record(true),
         100,
         {{{"id", "0"}, {"unit", 0}, {"priority", 150}}, {{"id", "1"}, {"unit", 2}, {"priority", 80}}},
         nullptr},
        {"a priorities reply of 22 bytes", unit0_then_1.substr(0, 22), cluster_record(false), 100, json::array(),
         "failed to get vrrp 7 priorities"},
        {"a cluster reply of 68 bytes counts as no cluster", unit0_then_1, cluster_record(true, 68), 150, both,
         "failed to get cluster status"},
    };
    // The list answer stays the same for all rows; the loop replaces just the priorities and
    // cluster answers before each call.
    answer(kVrrps, vrrp_record(vrrp_fields{}));
    for (auto const& r : rows) {
        answer(inner(7, 2, "priorities"), r.priorities);
        answer(kClusterQuery, r.cluster);
        json vrrp = call(vrrp_get_one, {{"id", "bridge 2"}, {"vrrp_id", "7"}})["data"];
        EXPECT_EQ(vrrp["priority"], r.priority) << r.name;
        // The choice of priority does not filter the list: entries of other units are still shown
        // in a cluster.
        EXPECT_EQ(vrrp["priorities"], r.listed) << r.name;
        if (r.log != nullptr) {
            EXPECT_TRUE(logged(r.log)) << r.name;
        }
    }

    // 53 + 1 = 54 bytes. The complete first record is not salvaged: the list is empty and the
    // failure is logged, but the instance itself is still returned.
    answer(inner(7, 2, "virtual-ips"), virtual_ip_record(ipv4(10, 0, 0, 10), 24) + "x");
    EXPECT_EQ(call(vrrp_get_one, {{"id", "bridge 2"}, {"vrrp_id", "7"}})["data"]["virtual_ips"], json::array());
    EXPECT_TRUE(logged("failed to get vrrp 7 virtual ips"));
}

TEST_F(vrrp_reader, list_length_rule) {
    vrrp_fields other;
    // The records belong to bridge 3, so an accepted reply gives an empty list for bridge 2 and no
    // sub-lists have to be scripted for 255 instances.
    other.bridge = 3;
    std::string const record = vrrp_record(other);
    struct row {
        char const* name;
        std::string payload;
        json expected;
    };
    // The limit is 255 records, or 255 * 1378 = 351390 bytes. One record more, or one byte over a
    // whole record, refuses the entire reply.
    std::vector<row> const rows = {
        {"255 records", testing_support::repeat_record(record, 255), {{"data", json::array()}}},
        {"256 records", testing_support::repeat_record(record, 256), kBadLength},
        {"not a multiple", record + "x", kBadLength},
    };
    for (auto const& r : rows) {
        answer(kVrrps, r.payload);
        EXPECT_EQ(call(vrrp_get_all, {{"id", "bridge 2"}}), r.expected) << r.name;
    }
    // The loop ended with the odd-sized reply, so the oversized one is set again to show that
    // reading a single instance keeps the same limit.
    answer(kVrrps, testing_support::repeat_record(record, 256));
    EXPECT_EQ(call(vrrp_get_one, {{"id", "bridge 2"}, {"vrrp_id", "7"}}), kBadLength);
}

// A list read that gets no reply at all answers as every family's read does.
TEST_F(vrrp_reader, no_reply_to_the_list) {
    drop(kVrrps);
    json const no_reply = {{"error", {{"status", 500}, {"message", "no reply from the configuration manager"}}}};
    EXPECT_EQ(call(vrrp_get_all, {{"id", "bridge 2"}}), no_reply);
    // A list that could not be read must not be reported as "vrrp not found".
    EXPECT_EQ(call(vrrp_get_one, {{"id", "bridge 2"}, {"vrrp_id", "7"}}), no_reply);
}

// The bridge number is the leading integer after "bridge "; an id without
// one is refused on `id` before anything is read.
TEST_F(vrrp_reader, bridge_number_of_the_id) {
    struct row {
        char const* id;
        char const* error;  // null: bridge 2 is read
    };
    // Extra spaces before the number and text after it are tolerated. 99999999999 is beyond the
    // 32-bit maximum of 2147483647 and has its own message, distinct from that for a missing
    // number.
    std::vector<row> const rows = {
        {"bridge 2", nullptr},
        {"bridge  2", nullptr},
        {"bridge 2abc", nullptr},
        {"bridge x", "Not a valid number"},
        {"bridge ", "Not a valid number"},
        {"bridge", "Not a valid number"},
        {"bridge 99999999999", "Number out of range"},
    };
    vrrp_fields seven;
    answer(kVrrps, vrrp_record(seven));
    for (auto const& r : rows) {
        // Counted anew for each row, because the accepted ids before it have already added
        // requests.
        size_t before = hub_.requests().size();
        json reply = call(vrrp_get_all, {{"id", r.id}});
        if (r.error == nullptr) {
            ASSERT_EQ(reply["data"].size(), 1u) << r.id;
            EXPECT_EQ(reply["data"][0]["id"], 7) << r.id;
            continue;
        }
        // A refused id is reported in a list of errors by field name, not as a single message like
        // the hub errors.
        json const refused = {
            {"error",
             {{"status", 400}, {"errors", {{{"name", "id"}, {"desc", {{"msg", r.error}, {"type", "TYPE_BRIDGE"}}}}}}}}};
        EXPECT_EQ(reply, refused) << r.id;
        EXPECT_EQ(call(vrrp_get_one, {{"id", r.id}, {"vrrp_id", "7"}}), refused) << r.id;
        // Checked after both handlers have run, so it covers the refusal in each of them.
        EXPECT_EQ(hub_.requests().size(), before) << r.id << ": nothing is read";
    }
}

TEST_F(vrrp_reader, bridge_switches_from_the_bridge_record) {
    std::string const query = "CA|bridges|bridge 2|#|OBJ_GET";
    // Builds a bridge record of noise with the two switch bytes side by side at 1072 and 1073. The
    // size can be changed for the length rows.
    auto bridge = [](char forward_disable, char force_forward, size_t size = kBridge) {
        std::string r = noise(size);
        r[1072] = forward_disable;
        r[1073] = force_forward;
        return r;
    };
    struct row {
        char const* name;
        std::string payload;
        uint8_t status;
        json expected;
    };
    // 0x05 must count as on, and the row with just the second switch set would expose swapped
    // offsets. The reply must be exactly one record: 2182 bytes are refused, and so are two whole
    // records. With status 1 the payload is the refusal text and is appended to the error message.
    std::vector<row> const rows = {
        {"both on",
         bridge('\x01', '\x05'),
         0,
         {{"data", {{"vrrp_forward_disable", true}, {"vrrp_force_forward_vlan", true}}}}},
        {"only the second",
         bridge('\0', '\x01'),
         0,
         {{"data", {{"vrrp_forward_disable", false}, {"vrrp_force_forward_vlan", true}}}}},
        {"a byte short", bridge('\x01', '\x01', kBridge - 1), 0, kBadLength},
        {"two records", bridge('\x01', '\x01') + bridge('\x01', '\x01'), 0, kBadLength},
        {"refused",
         "no such element",
         1,
         {{"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: no such element"}}}}},
    };
    for (auto const& r : rows) {
        // Replaces the previous answer for the same query, so each row sees its own payload and
        // status.
        answer(query, r.payload, r.status);
        EXPECT_EQ(call(vrrp_common_get_one, {{"id", "bridge 2"}}), r.expected) << r.name;
    }
}

}  // namespace
