// IP address pools through the dispatcher against a scripted hub that plays
// the configuration manager. Pool records are laid out here byte by byte:
// the network field is the address library's prefix route (a 32-bit
// version, 16 address bytes, 16 more, then the 32-bit prefix length).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hub-rpc2.h"
#include "support/keyed_hub.h"
#include "syslog_lib.h"

using testing_support::hub_reply;
using testing_support::ok_reply;
using testing_support::texts;

namespace {

// The last field is the 32-bit prefix length at offset 777, so a record ends at 777 + 4 = 781
// bytes.
constexpr size_t kPool = 781;
std::string const kList = "CA|wlc|ippools|#|OBJ_GET_BY_FILTER|all";

// Overwrites in place, so the record keeps its size as long as offset plus the bytes fit inside
// it. Bytes running past the end would lengthen the record and break the size rule of the list.
void put(std::string& record, size_t offset, std::string const& bytes) { record.replace(offset, bytes.size(), bytes); }

// Low byte first: 24 becomes 18 00 00 00. The brace list builds the string from four chars, so
// zero bytes are kept.
std::string le32(uint32_t v) {
    return std::string{char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
}

// version 1 is IPv4; a version the library does not know cannot be printed.
std::string pool_record(std::string const& name, std::string const& location, uint32_t version,
                        std::string const& address, uint32_t length, bool valid = true) {
    // Zero fill gives each text field its terminator and leaves the unused address bytes at zero.
    std::string r(kPool, '\0');
    put(r, 0, "ZZZZ");
    put(r, 5, std::string(8, 'Z'));
    // Both values are non-zero, so a reader that tests the whole byte instead of bit 0 would let
    // the invalid record through.
    r[4] = valid ? '\x01' : '\x02';
    put(r, 13, name);
    put(r, 249, "desc " + name);
    put(r, 505, location);
    put(r, 741, le32(version));
    put(r, 745, address);
    put(r, 777, le32(length));
    return r;
}

hub_reply dropped() { return hub_reply{0, "", -1, true}; }

class ip_pools_hub : public testing_support::keyed_hub {
protected:
    ip_pools_hub() { prefix = "configuration.wlc.ippool."; }
    void SetUp() override { syslog_flags_set(93, 8, true); }
};

TEST_F(ip_pools_hub, records_filtered_by_location_and_unprintable_network_logged) {
    // One record per outcome: p1 matches, "gone" matches but is flagged invalid, p2 has an unknown
    // version and p3 differs in the case of its location. The addresses carry an explicit length
    // of 4 because they contain zero bytes.
    answer(kList, ok_reply(pool_record("p1", "hall", 1, std::string("\x0a\x00\x00\x00", 4), 24) +
                           pool_record("gone", "hall", 1, std::string("\x0a\x00\x00\x00", 4), 24, false) +
                           pool_record("p2", "hall", 9, "", 24) +
                           pool_record("p3", "Hall", 1, std::string("\xc0\xa8\x01\x00", 4), 16)));
    // Remembers where the log stood, so that lines written earlier are not counted below.
    size_t const lines = testing_support::local_log_lines().size();
    json resp = call("get_all", {{"locationId", "hall"}});
    // An unprintable network empties that one field; p2 itself stays in the list.
    EXPECT_EQ(resp,
              (json{{"data",
                     {{{"id", "p1"}, {"description", "desc p1"}, {"network", "10.0.0.0/24"}, {"location_id", "hall"}},
                      {{"id", "p2"}, {"description", "desc p2"}, {"network", ""}, {"location_id", "hall"}}}}}))
        << resp.dump();
    texts errors;
    auto const log = testing_support::local_log_lines();
    for (size_t i = lines; i < log.size(); ++i)
        if (log[i].rfind("4 ", 0) == 0) errors.push_back(log[i].substr(2, log[i].find(" [") - 2));
    // Exactly one line is expected, from p2. The other three records add none.
    EXPECT_EQ(errors, texts{"invalid value of 'wlc-ip-pool.network'"});

    struct row {
        char const* method;
        json args;
        json expected;
    } const rows[] = {
        {"get_all", {{"locationId", "HALL"}}, {{"data", json::array()}}},
        {"get_all", json::object(), nullptr},
        {"get_one",
         {{"id", "p3"}},
         {{"data",
           {{"id", "p3"}, {"description", "desc p3"}, {"network", "192.168.1.0/16"}, {"location_id", "Hall"}}}}},
        {"get_one", {{"id", "nope"}}, {{"data", ""}}},
        {"get_one", {{"id", "gone"}}, {{"data", ""}}},
        {"max_count", json::object(), {{"data", {{"max_count", 100}}}}},
    };
    for (auto const& r : rows) {
        json got = call(r.method, r.args);
        if (r.expected.is_null())
            EXPECT_EQ(got["error"]["status"], 400) << r.method << got.dump();
        else
            EXPECT_EQ(got, r.expected) << r.method << " " << r.args.dump();
    }
}

TEST_F(ip_pools_hub, length_rule_and_a_read_without_reply) {
    json const bad_length = {
        {"error", {{"message", "invalid response from qiv ref mgr: invalid header len"}, {"status", 500}}}};
    // The limit is 100 whole records: 78100 bytes pass, 78881 are refused, and the ragged 782
    // bytes are no multiple of 781.
    std::string const one = pool_record("p", "hall", 1, std::string("\x0a\x00\x00\x00", 4), 8);
    struct row {
        char const* name;
        hub_reply reply;
        json expected;
    } const rows[] = {
        {"100 records", ok_reply(testing_support::repeat_record(one, 100)), nullptr},
        {"101 records", ok_reply(testing_support::repeat_record(one, 101)), bad_length},
        {"ragged", ok_reply(one + "x"), bad_length},
        {"no reply", dropped(), {{"error", {{"message", "no reply from the configuration manager"}, {"status", 500}}}}},
    };
    for (auto const& r : rows) {
        answer(kList, r.reply);
        // Both methods read the same list, so get_one is held to the same length rule even though
        // it wants a single record. The arguments carry both keys to serve either method.
        for (char const* method : {"get_all", "get_one"}) {
            json got = call(method, {{"locationId", "hall"}, {"id", "p"}});
            if (r.expected.is_null()) {
                ASSERT_TRUE(got.contains("data")) << r.name << got.dump();
                if (std::string(method) == "get_all") {
                    EXPECT_EQ(got["data"].size(), 100u) << r.name;
                }
            } else {
                EXPECT_EQ(got, r.expected) << r.name << " " << method;
            }
        }
    }
}

}  // namespace
