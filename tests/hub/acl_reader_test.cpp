// The access-list readers against a scripted hub. The rule table is laid out
// here byte by byte from the slot table; bytes the readers must not look at
// hold noise.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "configuration/acl/acl.h"
#include "core/sock-wrapper.h"
#include "support/keyed_hub.h"
#include "support/replies.h"

using testing_support::error_400;
using testing_support::hub_reply;

namespace {

// The table is the head followed by a fixed number of slots: 13 + 1533 * 157 = 240694 bytes. One
// byte more or less is answered as an error, so a change to one of these numbers has to reach the
// others.
constexpr size_t kHead = 13;
constexpr size_t kSlot = 157;
constexpr size_t kSlots = 1533;
constexpr size_t kTable = 240694;

// Low byte first: le(2048, 4) gives 00 08 00 00.
std::string le(uint64_t value, size_t width) {
    std::string out;
    for (size_t i = 0; i < width; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    return out;
}
// Takes ints so that a braced list may hold 255, which would be a narrowing error for a signed
// char.
std::string bytes(std::vector<int> const& values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}
// Keeps the length of r only while b ends inside it; past the end it would lengthen the slot and
// shift every slot after it.
void put(std::string& r, size_t offset, std::string const& b) { r.replace(offset, b.size(), b); }

// One slot holding a rule whose conditions are all unset; `valid` false
// clears the flag bit and keeps the rest.
std::string slot(std::string const& list, int32_t index, bool valid = true) {
    // Bytes that are not set below stay 'Z', among them the one at 101 between a MAC and its
    // wildcard, so a reader that is off by one picks up noise.
    std::string r(kSlot, 'Z');
    // The two values differ in the low bit only. A reader that tested the whole byte for non-zero
    // would take the cleared slot for a rule.
    r[4] = valid ? '\x03' : '\x02';
    // Cleared first so that a shorter name ends in zero bytes. A name of 32 bytes has no
    // terminator and borders directly on the index at 45.
    put(r, 13, std::string(32, '\0'));
    put(r, 13, list);
    put(r, 45, le(static_cast<uint32_t>(index), 4));
    r[49] = '\x01';
    put(r, 50, le(0, 4));                     // permit
    put(r, 67, le(0, 4));                     // protocol 0
    put(r, 71, bytes({0, 0, 0, 0}));          // source 0.0.0.0
    put(r, 75, bytes({255, 255, 255, 255}));  // wildcard 255.255.255.255
    put(r, 83, bytes({0, 0, 0, 0}));
    put(r, 87, bytes({255, 255, 255, 255}));
    put(r, 95, std::string(6, '\0'));
    put(r, 102, std::string(6, '\0'));
    put(r, 110, std::string(6, '\0'));
    put(r, 117, std::string(6, '\0'));
    put(r, 125, le(0, 4) + le(0, 4));
    put(r, 133, le(0, 4) + le(0, 4));
    // Unset is coded as the number just past the range: 64 for dscp (0 to 63), 8 for ipp and cos
    // (0 to 7). The vid uses 4095, since 0 is a value of its own there and reads as "0".
    put(r, 141, le(64, 4));
    put(r, 145, le(8, 4));
    put(r, 149, le(8, 4));
    put(r, 153, le(4095, 4));
    return r;
}

// The whole table: the head, the given slots, then free slots (flag clear,
// noise elsewhere).
std::string table(std::vector<std::string> const& used) {
    std::string t = std::string(kHead, 'H');
    for (auto const& s : used) t += s;
    std::string free_slot(kSlot, 'Z');
    free_slot[4] = '\x00';
    // Five given slots are followed by 1528 free ones, so the table keeps its full length for up
    // to 1533 given slots.
    for (size_t i = used.size(); i < kSlots; ++i) t += free_slot;
    return t;
}

json unset_rule(int index) {
    // The JSON expected for what slot() lays out. The unset codes, zero MACs and zero ports become
    // empty strings, while protocol 0 and the addresses are still written out.
    return json{{"index", index},
                {"enable", true},
                {"action", "permit"},
                {"vid", ""},
                {"cos", ""},
                {"dscp", ""},
                {"ipp", ""},
                {"protocol", "0"},
                {"source_mac", {{"mac", ""}, {"wildcard", ""}}},
                {"destination_mac", {{"mac", ""}, {"wildcard", ""}}},
                {"source_ip", {{"ip", "0.0.0.0"}, {"wildcard", "255.255.255.255"}}},
                {"destination_ip", {{"ip", "0.0.0.0"}, {"wildcard", "255.255.255.255"}}},
                {"source_port_range", ""},
                {"destination_port_range", ""}};
}

// Each text is both the key an answer is stored under and the query expected in sent().
std::string const kEntries = "CA|access-list-entries|#|OBJ_GET";
std::string const kLists = "@JSON|CA|access-lists|#|OBJ_GET";

class acl_reader : public testing_support::keyed_hub {
protected:
    acl_reader() {
        accounting = false;
        // The fallback is a refusal with status 1, so a reader that sends some other query gets an
        // error and not an empty list.
        otherwise = [](std::string const&) { return hub_reply{1, "unexpected query", -1, false}; };
    }
    // The terminator is added as a one-byte string, because appending a "\0" literal would add
    // nothing.
    void answer_lists(std::string const& text) { answer(kLists, text + std::string(1, '\0')); }
    std::vector<std::string> sent() { return texts_to(); }
};

// The names are given as b, A and expected as A, b. The rules of b keep their slot order, index 7
// before index 2, so they are not sorted by index.
TEST_F(acl_reader, lists_in_name_order_with_their_rules_in_slot_order) {
    answer_lists(R"({"b": {"description": "web servers", "other": "x"}, "A": {}})");
    // Starts from an unset rule and overwrites its fields one by one. The destination wildcard at
    // 117 is left at zero and is expected as an empty string beside a MAC that is set.
    std::string full = slot("b", 2);
    put(full, 49, std::string(1, '\0'));
    put(full, 50, le(1, 4));
    put(full, 67, le(6, 4));
    put(full, 71, bytes({10, 1, 2, 3}));
    put(full, 75, bytes({0, 0, 0, 255}));
    put(full, 83, bytes({192, 168, 0, 1}));
    put(full, 87, bytes({0, 0, 0, 0}));
    put(full, 95, bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    put(full, 102, bytes({0, 0, 0, 0xff, 0xff, 0xff}));
    put(full, 110, bytes({0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0xee}));
    put(full, 125, le(1024, 4) + le(2048, 4));
    put(full, 133, le(80, 4) + le(80, 4));
    put(full, 141, le(46, 4));
    put(full, 145, le(5, 4));
    put(full, 149, le(3, 4));
    put(full, 153, le(100, 4));
    // The second slot has its flag clear and must not appear under A. The last one names a list
    // that the list text does not have, so get_all leaves it out.
    answer(kEntries, table({slot("b", 7), slot("A", 99, false), slot("A", 5), full, slot("gone", 1)}));

    json full_rule = {{"index", 2},
                      {"enable", false},
                      {"action", "deny"},
                      {"vid", "100"},
                      {"cos", "3"},
                      {"dscp", "46"},
                      {"ipp", "5"},
                      {"protocol", "0x6"},
                      {"source_mac", {{"mac", "00:11:22:33:44:55"}, {"wildcard", "00:00:00:ff:ff:ff"}}},
                      {"destination_mac", {{"mac", "02:aa:bb:cc:dd:ee"}, {"wildcard", ""}}},
                      {"source_ip", {{"ip", "10.1.2.3"}, {"wildcard", "0.0.0.255"}}},
                      {"destination_ip", {{"ip", "192.168.0.1"}, {"wildcard", "0.0.0.0"}}},
                      {"source_port_range", "1024-2048"},
                      {"destination_port_range", "80"}};
    json const lists = {{{"id", "A"}, {"description", ""}, {"rules", {unset_rule(5)}}},
                        {{"id", "b"}, {"description", "web servers"}, {"rules", {unset_rule(7), full_rule}}}};
    EXPECT_EQ(call(rpc_acl_get_all, json::object()), (json{{"data", lists}}));
    // One read of each serves the whole reply, the lists before the table; nothing is read per
    // list.
    EXPECT_EQ(sent(), (std::vector<std::string>{kLists, kEntries}));
    EXPECT_EQ(call(rpc_acl_get_one, {{"id", "b"}}), (json{{"data", lists[1]}}));
    EXPECT_EQ(call(rpc_acl_rule_get_all, {{"id", "b"}}), (json{{"data", {unset_rule(7), full_rule}}}));
    EXPECT_EQ(call(rpc_acl_rule_get_one, {{"id", "b"}, {"rule_id", "2"}}), (json{{"data", full_rule}}));
    // The id is matched as text against the decimal index: "2" finds the rule, "02" does not,
    // although both are the number 2.
    EXPECT_EQ(call(rpc_acl_rule_get_one, {{"id", "b"}, {"rule_id", "02"}}), error_400("acl rule not found"));
    EXPECT_EQ(call(rpc_acl_rule_get_all, {{"id", "gone"}}), (json{{"data", {unset_rule(1)}}}))
        << "the table is read as it is, whatever the lists";
    // Unlike the rule read just above, this one needs the name in the list text.
    EXPECT_EQ(call(rpc_acl_get_one, {{"id", "gone"}}), error_400("acl not found"));
}

TEST_F(acl_reader, field_forms) {
    // Each case overwrites one field of an unset rule at `offset` and looks at one member of the
    // reply, `member` being a JSON pointer into the rule.
    struct field_case {
        char const* name;
        size_t offset;
        std::string value;
        char const* member;
        json expected;
    };
    // The port code for "any" is 2147483647 and counts only when both ends hold it; beside a 5 it
    // is printed as a plain number.
    std::string const any = le(0x7FFFFFFF, 4);
    // A port range with one zero end, or with equal ends, shrinks to a single port: 0 and 80 give
    // "80". Action 3 reads as permit just as 0 does, and 2 has no text. The index is signed, so
    // four 0xFF bytes are -1.
    std::vector<field_case> const cases = {
        {"vid unset", 153, le(4095, 4), "/vid", ""},
        {"vid 0", 153, le(0, 4), "/vid", "0"},
        {"cos unset", 149, le(8, 4), "/cos", ""},
        {"cos 7", 149, le(7, 4), "/cos", "7"},
        {"ipp unset", 145, le(8, 4), "/ipp", ""},
        {"ipp 0", 145, le(0, 4), "/ipp", "0"},
        {"dscp unset", 141, le(64, 4), "/dscp", ""},
        {"dscp 63", 141, le(63, 4), "/dscp", "63"},
        {"protocol 0", 67, le(0, 4), "/protocol", "0"},
        {"protocol 6", 67, le(6, 4), "/protocol", "0x6"},
        {"protocol 17", 67, le(17, 4), "/protocol", "0x11"},
        {"protocol 255", 67, le(255, 4), "/protocol", "0xff"},
        {"ports any", 125, any + any, "/source_port_range", "any"},
        {"ports 0 0", 125, le(0, 4) + le(0, 4), "/source_port_range", ""},
        {"ports 0 80", 125, le(0, 4) + le(80, 4), "/source_port_range", "80"},
        {"ports 80 0", 125, le(80, 4) + le(0, 4), "/source_port_range", "80"},
        {"ports 80 80", 133, le(80, 4) + le(80, 4), "/destination_port_range", "80"},
        {"ports 1024 2048", 133, le(1024, 4) + le(2048, 4), "/destination_port_range", "1024-2048"},
        {"ports any 5", 133, any + le(5, 4), "/destination_port_range", "2147483647-5"},
        {"action 3", 50, le(3, 4), "/action", "permit"},
        {"action 2", 50, le(2, 4), "/action", ""},
        {"action 1", 50, le(1, 4), "/action", "deny"},
        {"zero MAC", 110, std::string(6, '\0'), "/destination_mac/mac", ""},
        {"enable non-zero", 49, "\x07", "/enable", true},
        {"negative index", 45, le(0xFFFFFFFF, 4), "/index", -1},
        {"name of 32 bytes", 13, std::string(32, 'n'), "/index", 1},
    };
    answer_lists("{}");
    for (auto const& c : cases) {
        // A fresh slot for each case keeps the change of one case out of the next.
        std::string s = slot("A", 1);
        put(s, c.offset, c.value);
        answer(kEntries, table({s}));
        // The case at offset 13 renames the list itself, so the rule has to be asked for under the
        // new name. A reader that ran past the 32 bytes would take in the index byte 0x01 and find
        // no match.
        std::string const list = c.offset == 13 ? std::string(32, 'n') : "A";
        json reply = call(rpc_acl_rule_get_all, {{"id", list}});
        ASSERT_TRUE(reply.contains("data")) << c.name << ": " << reply.dump();
        // at() throws on a missing member, so an absent field cannot pass for a null one.
        EXPECT_EQ(reply["data"][0].at(json::json_pointer(c.member)), c.expected) << c.name;
    }
}

// A failed read is answered with that read's own error, whichever read
// (the list text or the rule table) failed.
TEST_F(acl_reader, every_failed_read_answers_the_reads_error) {
    struct failure_case {
        char const* name;
        std::string lists;  // the list text answered
        std::string entries;
        uint8_t entries_status;
        size_t reads;         // how many of the reads below it reaches (the rule reads read no list)
        std::string message;  // of the 500 reply
    };
    std::string const good = table({slot("A", 1)});
    std::string const qiv = "invalid response from qiv ref mgr: ";
    // An empty table is an error, not a table without rules. The refusal text loses its terminator
    // in the message.
    std::vector<failure_case> const cases = {
        {"table one byte short", "{}", good.substr(0, kTable - 1), 0, 4, qiv + "invalid header len"},
        {"table one byte long", "{}", good + "Z", 0, 4, qiv + "invalid header len"},
        {"empty table", "{}", std::string(), 0, 4, qiv + "invalid header len"},
        {"table refused", "{}", std::string("refused") + '\0', 1, 4, qiv + "refused"},
        {"list text not JSON", "{\"A\": ", good, 0, 2, qiv + "failed to parse json"},
    };
    // Makes sure that the cases cut and extended by one byte really are off by one.
    ASSERT_EQ(good.size(), kTable);
    using handler = bool (*)(json const&, json&);
    // The order matters: `reads` counts from the front, and the two that need the list text come
    // first. The broken list text therefore runs only those two.
    std::vector<std::pair<handler, json>> const reads = {
        {rpc_acl_get_all, json::object()},
        {rpc_acl_get_one, {{"id", "A"}}},
        {rpc_acl_rule_get_all, {{"id", "A"}}},
        {rpc_acl_rule_get_one, {{"id", "A"}, {"rule_id", "1"}}},
    };
    for (auto const& c : cases) {
        answer_lists(c.lists);
        answer(kEntries, c.entries, c.entries_status);
        json const expected = {{"error", {{"status", 500}, {"message", c.message}}}};
        for (size_t i = 0; i < c.reads; ++i)
            EXPECT_EQ(call(reads[i].first, reads[i].second), expected) << c.name << ", read " << i;
    }
}

}  // namespace
