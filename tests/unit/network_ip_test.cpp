// The address library stand-in: text forms in both directions and the binary
// layout the daemons' records use (checked byte by byte, not through the header).
#include "network_ip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// An address record built by hand: version word at 0, bytes from 4.
network_ip_address_s raw_address(uint32_t version, std::initializer_list<uint8_t> bytes) {
    // The record is 4 bytes of version and 32 bytes of address. It starts zeroed, so address bytes
    // the caller leaves out stay 0; the list may hold at most 32.
    unsigned char raw[36] = {};
    std::memcpy(raw, &version, 4);
    size_t i = 4;
    for (uint8_t b : bytes) raw[i++] = b;
    network_ip_address_s address;
    // Copying raw bytes over the struct, instead of setting its fields, ties the tests to the
    // offsets and not to the header's field names.
    std::memcpy(&address, raw, sizeof raw);
    return address;
}

std::string address_text(network_ip_address_s const& address) {
    char buf[46];
    // Filled with 'x' so that an empty text after a failed print can only come from the library
    // writing the NUL itself.
    std::memset(buf, 'x', sizeof buf);
    if (network_ip_stringize_address(&address, buf, sizeof buf) != 0) {
        EXPECT_STREQ(buf, "") << "a failed print leaves the empty text";
        // No printed address looks like this, so callers can compare the result directly, whether
        // they expect a text or a failure.
        return "<fail>";
    }
    return buf;
}

TEST(network_ip_address, parses_and_prints_round_trip) {
    struct row {
        char const* text;
        uint32_t version;
        char const* printed;
    };
    // Printing gives the normal form, not the text that was parsed: "FE80::0001" comes back in
    // lower case without leading zeros, and the run of zero groups in "2001:db8:0:0:0:0:0:1"
    // shrinks to "::". An IPv4-mapped address counts as version 6 and keeps its dotted tail.
    const row rows[] = {
        {"192.168.1.1", NETWORK_IP_VERSION_4, "192.168.1.1"},
        {"0.0.0.0", NETWORK_IP_VERSION_4, "0.0.0.0"},
        {"FE80::0001", NETWORK_IP_VERSION_6, "fe80::1"},
        {"2001:db8:0:0:0:0:0:1", NETWORK_IP_VERSION_6, "2001:db8::1"},
        {"::ffff:10.0.0.1", NETWORK_IP_VERSION_6, "::ffff:10.0.0.1"},
    };
    for (auto const& r : rows) {
        network_ip_address_s address;
        ASSERT_EQ(network_ip_parse_address(r.text, &address), 0) << r.text;
        EXPECT_EQ(address.version, r.version) << r.text;
        EXPECT_EQ(address_text(address), r.printed) << r.text;
    }
}

TEST(network_ip_address, binary_layout_is_version_then_network_order_bytes) {
    network_ip_address_s address;
    ASSERT_EQ(network_ip_parse_address("10.1.2.3", &address), 0);
    unsigned char raw[36];
    std::memcpy(raw, &address, sizeof raw);
    // The version is a 32-bit word in host order, so finding the 1 in the first byte holds on a
    // little-endian machine.
    EXPECT_EQ(raw[0], 1);
    EXPECT_EQ(raw[1] | raw[2] | raw[3], 0);
    EXPECT_EQ(raw[4], 10);
    EXPECT_EQ(raw[5], 1);
    EXPECT_EQ(raw[6], 2);
    EXPECT_EQ(raw[7], 3);
    // The other direction: a record built by hand with version word 2 must print as IPv6, with its
    // 16 bytes read in network order from offset 4.
    EXPECT_EQ(address_text(raw_address(2, {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5})),
              "2001:db8::5");
}

TEST(network_ip_address, host_names_and_malformed_texts) {
    struct row {
        char const* text;
        int rc;
        uint32_t version;
    };
    // Text that is no address may still pass as a host name, as "ap-1" does. A leading hyphen, an
    // empty label as in "a..b", a space or a '|' rules that out, and so does a text of only digits
    // and dots such as "1.2.3".
    const row rows[] = {
        {"radius.example.net", 0, NETWORK_IP_VERSION_HOSTNAME},
        {"ap-1", 0, NETWORK_IP_VERSION_HOSTNAME},
        {"1.2.3.256", -1, 0},  // a bad dotted quad is not a name
        {"1.2.3", -1, 0},
        {"", -1, 0},
        {"-bad.example", -1, 0},
        {"a..b", -1, 0},
        {"a b", -1, 0},
        {"1.2.3.4|x", -1, 0},
        {"fe80::1::2", -1, 0},
    };
    for (auto const& r : rows) {
        network_ip_address_s address;
        EXPECT_EQ(network_ip_parse_address(r.text, &address), r.rc) << r.text;
        // The version is compared only after a successful parse; the 0 in the failing rows is a
        // filler and makes no claim about the record.
        if (r.rc == 0) {
            EXPECT_EQ(address.version, r.version) << r.text;
        }
    }
    // A host name has no printable address.
    network_ip_address_s name;
    // Parsing a host name returns 0 although the record holds no usable address, so code that
    // needs one must also ask network_ip_address_is_valid.
    ASSERT_EQ(network_ip_parse_address("host", &name), 0);
    EXPECT_FALSE(network_ip_address_is_valid(&name));
    EXPECT_EQ(address_text(name), "<fail>");
}

TEST(network_ip_address, unset_record_and_short_buffer) {
    network_ip_address_s address;
    network_ip_address_init(&address);
    EXPECT_FALSE(network_ip_version_is_valid(address.version));
    EXPECT_EQ(address_text(address), "<fail>");

    ASSERT_EQ(network_ip_parse_address("192.168.100.200", &address), 0);
    char small[8] = "xxxxxxx";
    EXPECT_EQ(network_ip_stringize_address(&address, small, sizeof small), -1);
    EXPECT_STREQ(small, "");
}

TEST(network_ip_prefix, parses_lengths_and_masks) {
    struct row {
        char const* text;
        int rc;
        char const* printed;
        bool subnet;
    };
    const row rows[] = {
        {"10.0.0.0/8", 0, "10.0.0.0/8", true},
        {"10.0.0.1/24", 0, "10.0.0.1/24", false},
        {"192.168.1.0/255.255.255.0", 0, "192.168.1.0/24", true},
        {"0.0.0.0/0", 0, "0.0.0.0/0", true},
        {"1.2.3.4/32", 0, "1.2.3.4/32", true},
        {"2001:db8::/32", 0, "2001:db8::/32", true},
        {"2001:db8::1/64", 0, "2001:db8::1/64", false},
        {"10.0.0.0/33", -1, "", false},
        {"10.0.0.0/255.0.255.0", -1, "", false},
        {"2001:db8::/129", -1, "", false},
        {"10.0.0.0", -1, "", false},
        {"10.0.0.0/", -1, "", false},
        {"10.0.0.0/-1", -1, "", false},
        {"host/24", -1, "", false},
    };
    for (auto const& r : rows) {
        network_ip_prefix_s prefix;
        ASSERT_EQ(network_ip_parse_prefix(r.text, &prefix), r.rc) << r.text;
        if (r.rc != 0) {
            // A refused text leaves the length at -1, the same mark that network_ip_prefix_init
            // sets.
            EXPECT_EQ(prefix.length, -1) << r.text;
            continue;
        }
        // Room for the longest case: 45 characters of IPv6 text, "/128" and the NUL make 50.
        char buf[50];
        ASSERT_EQ(network_ip_stringize_prefix_route(&prefix, buf, sizeof buf), 0) << r.text;
        EXPECT_STREQ(buf, r.printed);
        EXPECT_EQ(network_ip_prefix_is_subnet(&prefix), r.subnet) << r.text;
    }
}

TEST(network_ip_prefix, record_is_address_then_signed_length) {
    // 36 bytes of address record followed by a 4-byte signed length at offset 36; the sign is what
    // allows -1 to mean unset.
    unsigned char raw[40] = {};
    raw[0] = 1;  // IPv4
    raw[4] = 172;
    raw[5] = 16;
    int32_t length = 12;
    std::memcpy(raw + 36, &length, 4);
    network_ip_prefix_s prefix;
    std::memcpy(&prefix, raw, sizeof raw);
    char buf[50];
    ASSERT_EQ(network_ip_stringize_prefix_route(&prefix, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "172.16.0.0/12");

    network_ip_prefix_init(&prefix);
    EXPECT_EQ(prefix.length, -1);
    EXPECT_EQ(network_ip_stringize_prefix_route(&prefix, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
}

TEST(network_ip_range, parses_ordered_ranges_of_one_version) {
    struct row {
        char const* text;
        int rc;
        char const* printed;
    };
    // Both ends may be equal, but the first must not lie above the last, and the two must be of
    // the same version.
    const row rows[] = {
        {"10.0.0.1-10.0.0.9", 0, "10.0.0.1-10.0.0.9"},
        {"10.0.0.5-10.0.0.5", 0, "10.0.0.5-10.0.0.5"},
        {"2001:db8::1-2001:db8::ff", 0, "2001:db8::1-2001:db8::ff"},
        {"10.0.0.9-10.0.0.1", -1, ""},
        {"10.0.0.1-2001:db8::1", -1, ""},
        {"10.0.0.1", -1, ""},
        {"10.0.0.1-", -1, ""},
        {"10.0.0.1-10.0.0.2-10.0.0.3", -1, ""},
    };
    for (auto const& r : rows) {
        network_ip_address_range_s range;
        ASSERT_EQ(network_ip_address_range_parse(r.text, &range), r.rc) << r.text;
        // Two addresses of up to 45 characters, the hyphen and the NUL make 92.
        char buf[92];
        // Printing is tried even after a refused parse: the record left behind must be one that
        // the print refuses as well, so both calls share one expected result.
        int rc = network_ip_address_range_stringize(&range, buf, sizeof buf);
        EXPECT_EQ(rc, r.rc) << r.text;
        EXPECT_STREQ(buf, r.printed);
    }
}

TEST(network_ip_address_port, brackets_for_ipv6_only) {
    struct row {
        char const* text;
        int rc;
        char const* printed;
        uint32_t port;
    };
    // Ports run from 1 to 65535. IPv6 needs the brackets because its own colons would hide where
    // the port begins, and IPv4 must not have them.
    const row rows[] = {
        {"10.0.0.1:1812", 0, "10.0.0.1:1812", 1812},
        {"[2001:db8::1]:443", 0, "[2001:db8::1]:443", 443},
        {"10.0.0.1:65535", 0, "10.0.0.1:65535", 65535},
        {"10.0.0.1:0", -1, "", 0},
        {"10.0.0.1:65536", -1, "", 0},
        {"10.0.0.1", -1, "", 0},
        {"2001:db8::1:443", -1, "", 0},
        {"[10.0.0.1]:80", -1, "", 0},
        {"10.0.0.1:8a", -1, "", 0},
    };
    for (auto const& r : rows) {
        network_ip_address_port_s record;
        ASSERT_EQ(network_ip_parse_address_port(r.text, &record), r.rc) << r.text;
        EXPECT_EQ(record.port, r.port) << r.text;
        char buf[57];
        // Here the buffer and its size come first and the record last, the reverse of the other
        // print calls.
        EXPECT_EQ(network_ip_stringize_address_port(buf, sizeof buf, &record), r.rc) << r.text;
        EXPECT_STREQ(buf, r.printed);
    }
}

TEST(network_ip_port_range, single_ports_and_ranges) {
    struct row {
        uint32_t first, last;
        int rc;
        char const* printed;
    };
    // Equal ends print as a single port. Port 0, a first port above the last and a port above
    // 65535 each fail and leave the empty text.
    const row rows[] = {
        {80, 80, 0, "80"}, {1024, 65535, 0, "1024-65535"}, {0, 0, -1, ""}, {90, 80, -1, ""}, {1, 70000, -1, ""},
    };
    for (auto const& r : rows) {
        // Two 32-bit words, first and then last. Filling them by hand also gives the print ranges
        // such as 90-80, which the parser would not produce.
        unsigned char raw[8];
        std::memcpy(raw, &r.first, 4);
        std::memcpy(raw + 4, &r.last, 4);
        network_ip_port_range_s range;
        std::memcpy(&range, raw, sizeof raw);
        // Two 10-digit numbers, a hyphen and the NUL make 22, enough for any pair of 32-bit
        // values.
        char buf[22];
        EXPECT_EQ(network_ip_port_range_stringize(&range, buf, sizeof buf), r.rc) << r.first << "-" << r.last;
        EXPECT_STREQ(buf, r.printed);
    }
    network_ip_port_range_s parsed;
    ASSERT_EQ(network_ip_port_range_parse("20-21", &parsed), 0);
    EXPECT_EQ(parsed.first, 20u);
    EXPECT_EQ(parsed.last, 21u);
    EXPECT_EQ(network_ip_port_range_parse("21-20", &parsed), -1);
}

TEST(network_ip_mac, parse_print_null_and_group_addresses) {
    network_mac_address_s mac;
    ASSERT_EQ(network_mac_address_parse("AA:bb:0C:dd:EE:0f", &mac), 0);
    char buf[18];
    ASSERT_EQ(network_mac_address_stringize(&mac, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "aa:bb:0c:dd:ee:0f");
    EXPECT_TRUE(network_mac_address_is_valid(&mac));
    EXPECT_FALSE(network_mac_address_is_null(&mac));

    ASSERT_EQ(network_mac_address_parse("00-11-22-33-44-55", &mac), 0);
    EXPECT_EQ(mac.bytes[5], 0x55);

    // In order: five bytes, a digit that is not hexadecimal, mixed separators, seven bytes and no
    // text. Colons or hyphens are both accepted, but not together in one address.
    for (char const* bad : {"00:11:22:33:44", "00:11:22:33:44:5g", "00:11-22:33:44:55", "00:11:22:33:44:55:66", ""}) {
        EXPECT_EQ(network_mac_address_parse(bad, &mac), -1) << bad;
    }

    network_mac_address_s zero{};
    EXPECT_TRUE(network_mac_address_is_null(&zero));
    // The lowest bit of the first byte, set in 0x01, marks a group address, which does not count
    // as a valid one here.
    network_mac_address_s group{{0x01, 0x00, 0x5e, 0, 0, 1}};
    EXPECT_FALSE(network_mac_address_is_valid(&group));
    // One byte short: the text takes 17 characters and a NUL.
    char small[17];
    EXPECT_EQ(network_mac_address_stringize(&group, small, sizeof small), -1);
    EXPECT_STREQ(small, "");
}

}  // namespace
