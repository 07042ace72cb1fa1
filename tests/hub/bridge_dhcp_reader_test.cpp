// The DHCP options of a bridge against a scripted hub. The interface record
// and the helper address records are laid out here byte by byte from the
// record tables; bytes the reader must not look at hold noise.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "configuration/bridges/advanced/dhcp/dhcp.h"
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
auto const dhcp_get_one = find_method_entry("configuration.bridges.dhcp.get_one")->handler;
// Looked up during static initialisation and dereferenced at once, so the name has to be in the
// method table or the program fails before a test can report it.
auto const dhcp_set_one = find_method_entry("configuration.bridges.dhcp.set_one")->handler;

// The interface reply must be exactly one record of this size; the length test sends 12575, 12577
// and twice 12576 bytes and expects all three refused.
constexpr size_t kIface = 12576;
// The helper reply must be a whole number of these records, six at most: 294 bytes pass, 343 and
// 50 do not.
constexpr size_t kHelper = 49;

// The defaults describe a plain valid interface, so a test sets just the members it is about.
struct iface_fields {
    bool valid = true;
    std::string circuit_id, remote_id, vendor_class_id;
    uint32_t relay_action = 1;
    // 36 bytes is the width of an address field here; all zero means no address and is shown as an
    // empty string.
    std::string gateway = std::string(36, '\0');
    int32_t timeout = 60, retry = 300, reboot = 10, select_timeout = 0, lease_time = 86400;
    std::set<size_t> ignored;  // offsets of the ignore flags that are set
};

// Starts from noise and overwrites the fields that are read. The texts get a NUL of their own,
// because a reader running past the end of a name would otherwise pick up noise.
std::string iface_record(iface_fields const& f, size_t size = kIface) {
    std::string r = noise(kIface);
    // The invalid mark is 2 and not 0, so a reader that took every nonzero byte as valid would be
    // caught wherever the flag counts.
    r[4] = f.valid ? '\x01' : '\x02';
    put(r, 662, f.circuit_id + std::string(1, '\0'));
    put(r, 726, f.remote_id + std::string(1, '\0'));
    put(r, 790, le(f.relay_action, 4));
    put(r, 799, f.gateway);
    put(r, 885, le(static_cast<uint32_t>(f.timeout), 4));
    put(r, 889, le(static_cast<uint32_t>(f.retry), 4));
    put(r, 893, le(static_cast<uint32_t>(f.reboot), 4));
    put(r, 897, le(static_cast<uint32_t>(f.select_timeout), 4));
    put(r, 901, le(static_cast<uint32_t>(f.lease_time), 4));
    put(r, 905, f.vendor_class_id + std::string(1, '\0'));
    // A set flag is written as 5, so a reader that compares the byte with 1 would miss it. The
    // eight flags are written either way, since leftover noise could read as set.
    for (size_t at = 937; at <= 944; ++at) r[at] = f.ignored.count(at) != 0 ? '\x05' : '\0';
    // Cuts or pads the finished record for the length test: one byte less drops the last byte, one
    // more appends a Z.
    r.resize(size, 'Z');
    return r;
}

// Sets the flag and the address and nothing else. The id in the reply is not in the record; the
// reader counts it.
std::string helper_record(std::string const& address, bool valid = true) {
    std::string r = noise(kHelper);
    r[4] = valid ? '\x01' : '\x02';
    put(r, 13, address);
    return r;
}

// The interface name in both queries has to match the id that call() puts into the arguments, or
// the scripted answers are not found.
std::string const kIfaceQuery = "CA|ip-interfaces|ifaces|bridge 2|#|OBJ_GET|all";
std::string const kHelpersQuery = "CA|ip-interfaces|ifaces|bridge 2|helper-addrs|#|OBJ_GET_BY_FILTER|all";

json const kBadLength = {
    {"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: invalid header len"}}}};

class bridge_dhcp_reader : public testing_support::keyed_hub {
protected:
    bridge_dhcp_reader() {
        accounting = false;
        // A transaction is taken; any other query gets no answer.
        otherwise = [](std::string const& text) {
            // compare gives 0 for texts that begin with @A|C, so the last member is false for
            // those and true for the rest, which marks the query as unanswered.
            return hub_reply{0, std::string(), -1, text.compare(0, 4, "@A|C") != 0};
        };
    }
    // Overwrites an id given by the test, so the requests of this fixture are about bridge 2
    // throughout.
    json call(bool (*handler)(json const&, json&), json args = json::object()) {
        args["id"] = "bridge 2";
        return keyed_hub::call(handler, std::move(args));
    }
    std::vector<std::string> sent() { return texts_to(); }
};

TEST_F(bridge_dhcp_reader, interface_record_fields) {
    iface_fields full;
    // 63 characters and the NUL take up 64 bytes, from 662 up to 726 where the remote id starts,
    // so this is the longest text that fits.
    full.circuit_id = std::string(63, 'c');
    // A printf conversion as text: it must come back unchanged, which fails if the value is ever
    // used as a format.
    full.remote_id = "%m";
    // 31 characters and the NUL reach from 905 to 937, right up to the first ignore flag.
    full.vendor_class_id = std::string(31, 'v');
    full.relay_action = 3;
    full.gateway = ipv4(192, 0, 2, 1);
    full.timeout = 30;
    full.retry = 120;
    full.reboot = 15;
    full.select_timeout = 5;
    // The reply lists these as 940, 944, 937: the order follows the option list and not the
    // offsets in the record.
    full.ignored = {937, 940, 944};  // tftp_server, classful_static_route, router
    answer(kIfaceQuery, iface_record(full));
    answer(kHelpersQuery, helper_record(ipv4(10, 0, 0, 53)) + helper_record(ipv4(10, 0, 0, 99), false) +
                              helper_record(ipv4(10, 0, 0, 54)));
    json const expected = {
        {"circuit_id", std::string(63, 'c')},
        {"helper_addr_gateway_ip", "192.0.2.1"},
        {"helper_addrs", {{{"addr", "10.0.0.53"}, {"id", "0"}}, {{"addr", "10.0.0.54"}, {"id", "1"}}}},
        {"ignore_options", {"classful_static_route", "router", "tftp_server"}},
        {"lease_time", "001:00:00"},
        {"reboot", 15},
        {"relay_action", "drop"},
        {"remote_id", "%m"},
        {"retry", 120},
        {"select_timeout", 5},
        {"timeout", 30},
        {"vendor_class_id", std::string(31, 'v')},
    };
    EXPECT_EQ(call(dhcp_get_one), (json{{"data", expected}}));
    EXPECT_EQ(sent(), (std::vector<std::string>{kIfaceQuery, kHelpersQuery}));

    // Fields one at a time; the record's valid flag is not consulted.
    struct row {
        char const* name;
        iface_fields fields;
        char const* member;
        json shown;
    };
    // Returns the default record with one change applied, so that a failing row points to a single
    // field.
    auto with = [](auto change) {
        iface_fields f;
        change(f);
        return f;
    };
    // The lease time is shown as days, hours and minutes with the seconds dropped: 90061 is 86400
    // + 3600 + 60 + 1 and gives 001:01:01, while 59 gives 000:00:00. Relay actions without a name
    // of their own, such as 4, are shown as replace.
    std::vector<row> const rows = {
        {"90061 s", with([](iface_fields& f) { f.lease_time = 90061; }), "lease_time", "001:01:01"},
        {"59 s", with([](iface_fields& f) { f.lease_time = 59; }), "lease_time", "000:00:00"},
        {"action 0", with([](iface_fields& f) { f.relay_action = 0; }), "relay_action", "replace"},
        {"action 2", with([](iface_fields& f) { f.relay_action = 2; }), "relay_action", "keep"},
        {"action 4", with([](iface_fields& f) { f.relay_action = 4; }), "relay_action", "replace"},
        {"every flag, in the option list's order",
         with([](iface_fields& f) { f.ignored = {937, 938, 939, 940, 941, 942, 943, 944}; }),
         "ignore_options",
         {"classful_static_route", "classless_static_route", "router", "dns_nameserver", "domain_name",
          "netbios_nameserver", "vendor_specific", "tftp_server"}},
        {"an invalid record", with([](iface_fields& f) { f.valid = false; }), "timeout", 60},
        {"an unset gateway", iface_fields{}, "helper_addr_gateway_ip", ""},
    };
    // An empty payload is a good answer with no records, so the rows expect an empty array and not
    // an error.
    answer(kHelpersQuery, "");
    for (auto const& r : rows) {
        answer(kIfaceQuery, iface_record(r.fields));
        json resp = call(dhcp_get_one);
        EXPECT_EQ(resp["data"][r.member], r.shown) << r.name << ": " << resp.dump();
        EXPECT_EQ(resp["data"]["helper_addrs"], json::array()) << r.name;
    }
}

TEST_F(bridge_dhcp_reader, reply_length_rules) {
    std::string const helper = helper_record(ipv4(10, 0, 0, 53));
    struct row {
        char const* name;
        std::string iface;
        std::string helpers;
        json expected;  // null: a success
    };
    std::vector<row> const rows = {
        {"an interface reply of 12575 bytes", iface_record({}, kIface - 1), "", kBadLength},
        {"an interface reply of 12577 bytes", iface_record({}, kIface + 1), "", kBadLength},
        {"two interface records", iface_record({}) + iface_record({}), "", kBadLength},
        {"six helper addresses", iface_record({}), testing_support::repeat_record(helper, 6), nullptr},
        {"seven helper addresses", iface_record({}), testing_support::repeat_record(helper, 7), kBadLength},
        {"a helper reply of 50 bytes", iface_record({}), helper + "x", kBadLength},
    };
    for (auto const& r : rows) {
        answer(kIfaceQuery, r.iface);
        answer(kHelpersQuery, r.helpers);
        json resp = call(dhcp_get_one);
        // Null marks a row that must succeed; six addresses is the largest count accepted, so the
        // number of entries is compared.
        if (r.expected.is_null()) {
            EXPECT_EQ(resp["data"]["helper_addrs"].size(), 6u) << r.name << ": " << resp.dump();
        } else {
            EXPECT_EQ(resp, r.expected) << r.name;
        }
    }
}

// A read that brings no answer is an error, never an empty object.
TEST_F(bridge_dhcp_reader, no_answer_is_an_error) {
    json resp = call(dhcp_get_one);
    EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
    EXPECT_FALSE(resp.contains("data"));

    // With the interface answered, the helper read is the one left without a reply. The fields
    // already read must not be returned alone.
    answer(kIfaceQuery, iface_record({}));
    resp = call(dhcp_get_one);
    EXPECT_EQ(resp["error"]["status"], 500) << resp.dump();
    EXPECT_FALSE(resp.contains("data"));
}

// The helper addresses a change replaces are those its lookup read: when
// that read fails the change stops with the read's error and nothing is sent.
TEST_F(bridge_dhcp_reader, set_one_stops_when_the_helper_addresses_cannot_be_read) {
    answer(kIfaceQuery, iface_record({}));
    hub_.push_ok(iface_record({}));
    // The queued replies stand in the order of the two reads expected below, the interface first.
    // 50 bytes is no multiple of 49, so the second read fails.
    hub_.push_ok(helper_record(ipv4(10, 0, 0, 53)) + "x");  // the addresses to remove, of a wrong length
    json resp = call(dhcp_set_one, {{"helper_addrs", {{{"addr", "10.0.0.9"}}}}});
    EXPECT_EQ(resp, kBadLength);
    // The list ends with the helper query: no transaction was opened and no change followed it.
    EXPECT_EQ(sent(), (std::vector<std::string>{kIfaceQuery, kHelpersQuery}));
}

}  // namespace
