// Conversions of record fields and request texts. Records are built by hand,
// byte by byte, so that a layout slip in the platform headers shows here.
#include "utils/conversions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "lh.h"
#include "support/temp_root.h"
#include "support/time_zone.h"
#include "syslog_lib.h"

namespace {

using testing_support::local_log_lines;
using testing_support::syslog_lines;
using testing_support::temp_root;

// A private root with the error and debug gates open, so log lines can be read.
class conversions_log : public ::testing::Test {
protected:
    // gtest builds the fixture, and root_ with it, before calling this, so the gates are opened
    // with the private root in place.
    void SetUp() override {
        syslog_flags_set(93, 3, true);
        syslog_flags_set(93, 7, true);
    }
    // Counts lines and not occurrences: a line holding the text twice adds one.
    static size_t count_containing(std::vector<std::string> const& lines, std::string const& text) {
        size_t n = 0;
        for (auto const& line : lines) n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    temp_root root_;
};

// Builds a record from its raw bytes. T has to be trivially copyable, and raw must have exactly
// the size of T; a struct whose size differs from the bytes written by hand is reported here.
template <typename T>
T from_bytes(std::vector<unsigned char> const& raw) {
    T value;
    EXPECT_EQ(raw.size(), sizeof value);
    std::memcpy(&value, raw.data(), sizeof value);
    return value;
}

// 36-byte address: version word, then the address bytes.
std::vector<unsigned char> address_bytes(uint32_t version, std::vector<unsigned char> const& bytes) {
    // Four bytes of version and 32 for the address. Bytes not given stay zero, so an IPv4 address
    // needs only four; more than 32 don't fit.
    std::vector<unsigned char> raw(36, 0);
    std::memcpy(raw.data(), &version, 4);
    std::copy(bytes.begin(), bytes.end(), raw.begin() + 4);
    return raw;
}

// Appends the length as a signed number at offset 36, right behind the address. Being signed, it
// can also carry the invalid -1.
std::vector<unsigned char> prefix_bytes(uint32_t version, std::vector<unsigned char> const& bytes, int32_t length) {
    auto raw = address_bytes(version, bytes);
    raw.resize(40);
    std::memcpy(raw.data() + 36, &length, 4);
    return raw;
}

TEST(conversions_hex, uint16_in_upper_case_without_leading_zeros) {
    struct row {
        uint16_t value;
        char const* text;
    };
    for (auto const& r :
         {row{0, "0"}, row{10, "A"}, row{255, "FF"}, row{4096, "1000"}, row{0xBEEF, "BEEF"}, row{0xFFFF, "FFFF"}}) {
        EXPECT_EQ(nweb::utils::uint16_to_hex_str(r.value), r.text) << r.value;
    }
}

TEST(conversions_date, fields_padded_year_plain) {
    struct row {
        int year, mon, mday, hour, min, sec;
        char const* text;
    };
    // struct tm counts years from 1900 and months from 0, so 124 and 11 mean December 2024.
    const row rows[] = {
        {124, 11, 31, 23, 59, 58, "2024-12-31 23:59:58"},
        {124, 0, 2, 3, 4, 5, "2024-01-02 03:04:05"},
        {70, 0, 1, 0, 0, 0, "1970-01-01 00:00:00"},
    };
    for (auto const& r : rows) {
        struct tm t {};
        t.tm_year = r.year;
        t.tm_mon = r.mon;
        t.tm_mday = r.mday;
        t.tm_hour = r.hour;
        t.tm_min = r.min;
        t.tm_sec = r.sec;
        EXPECT_EQ(nweb::utils::stringize_date(t), r.text);
    }
}

// The same fields in the day-first form: tm_mon 2 prints as 03 and tm_year 124 as 2024, with each
// part padded to two digits.
TEST(conversions_time, strftime_formats_of_broken_down_time) {
    struct tm t {};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 7;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    char buf[32];
    ASSERT_TRUE(stringize_datetime_with_secs(&t, buf, sizeof buf));
    EXPECT_STREQ(buf, "07.03.2024 09:05:03");
    ASSERT_TRUE(stringize_time(&t, buf, sizeof buf));
    EXPECT_STREQ(buf, "09:05:03");
}

TEST_F(conversions_log, null_time_or_buffer_goes_to_syslog_as_ptr_is_null) {
    // Filled beforehand to show that a failed call empties the buffer and doesn't leave old text
    // in it.
    char buf[32] = "stale";
    EXPECT_FALSE(stringize_time(nullptr, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    struct tm t {};
    EXPECT_FALSE(stringize_datetime_with_secs(&t, nullptr, 32));

    auto lines = syslog_lines();
    // One line for each of the two failed calls, in the order of the calls.
    ASSERT_EQ(lines.size(), 2u);
    std::string prefix =
        std::string("3 <") + lh_process_self_name_get() + "(" + std::to_string(lh_process_self_pid_get()) + "):";
    // rfind with position 0 matches at the start only, so the level, process name, pid and
    // function must open the line. The text after PTR_IS_NULL tells which argument was null.
    EXPECT_EQ(lines[0].rfind(prefix + "stringize_time:", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("> PTR_IS_NULL: in"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind(prefix + "stringize_datetime_with_secs:", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("> PTR_IS_NULL: out"), std::string::npos) << lines[1];
}

TEST(conversions_get_time, fields_and_zones_at_a_fixed_moment) {
    // 2024-03-07 06:05:03 UTC.
    struct tm utc {};
    utc.tm_year = 124;
    utc.tm_mon = 2;
    utc.tm_mday = 7;
    utc.tm_hour = 6;
    utc.tm_min = 5;
    utc.tm_sec = 3;
    // timegm reads the fields as UTC whatever the process's zone is; mktime would make the moment
    // depend on the machine.
    time_t moment = timegm(&utc);

    struct row {
        char const* tz;
        char const* hours;
        char const* minutes;
        char const* zone;
    };
    // In a POSIX TZ string the sign is reversed: "<+03>-3" lies three hours east of UTC, so 06:05
    // becomes 09:05 and the text GMT+3. "<-0930>9:30" goes back to 20:35 of the day before.
    const row rows[] = {
        {"<+03>-3", "09", "05", "GMT+3"},         {"UTC0", "06", "05", "GMT+0"},
        {"<-05>5", "01", "05", "GMT-5"},          {"<+0530>-5:30", "11", "35", "GMT+5:30"},
        {"<+0545>-5:45", "11", "50", "GMT+5:45"}, {"<+0505>-5:05", "11", "10", "GMT+5:05"},
        {"<-0930>9:30", "20", "35", "GMT-9:30"},
    };
    for (auto const& r : rows) {
        testing_support::time_zone zone(r.tz);
        json t = nweb::utils::get_time_at(moment);
        EXPECT_EQ(t["timezone"], r.zone) << r.tz;
        EXPECT_EQ(t["hours"], r.hours) << r.tz;
        EXPECT_EQ(t["minutes"], r.minutes) << r.tz;
        EXPECT_EQ(t["seconds"], "03") << r.tz;
        EXPECT_EQ(t["year"], "2024") << r.tz;
        // Guards against extra members, which the comparisons by name would miss.
        EXPECT_EQ(t.size(), 7u);
    }
    testing_support::time_zone zone("<+03>-3");
    EXPECT_EQ(nweb::utils::get_time_at(moment), (json{{"seconds", "03"},
                                                      {"minutes", "05"},
                                                      {"hours", "09"},
                                                      {"day", "07"},
                                                      {"month", "03"},
                                                      {"year", "2024"},
                                                      {"timezone", "GMT+3"}}));
    // The day moves with the zone.
    testing_support::time_zone west("<-10>10");
    // 06:05 less ten hours is 20:05 on the 6th.
    EXPECT_EQ(nweb::utils::get_time_at(moment)["day"], "06");
}

TEST(conversions_get_time, zone_text_keeps_whole_minutes_only) {
    struct row {
        long offset;
        char const* text;
    };
    // Offsets are in seconds east of UTC. 18300 is 5 hours and 300 seconds, giving GMT+5:05; 59 is
    // less than a minute and is dropped. Minutes are left out when zero and padded to two digits
    // otherwise.
    for (auto const& r : {row{0, "GMT+0"}, row{59, "GMT+0"}, row{60, "GMT+0:01"}, row{-18000, "GMT-5"},
                          row{18300, "GMT+5:05"}, row{-34200, "GMT-9:30"}, row{50400, "GMT+14"}}) {
        EXPECT_EQ(nweb::utils::timezone_text(r.offset), r.text) << r.offset;
    }
}

TEST_F(conversions_log, ip_addresses_unset_fields_are_empty_without_log) {
    struct row {
        std::vector<unsigned char> raw;
        char const* text;
    };
    // A version of 1 means IPv4 and 2 means IPv6. Other versions succeed with empty text, even
    // when address bytes are present.
    const row rows[] = {
        {address_bytes(1, {192, 168, 0, 10}), "192.168.0.10"},
        {address_bytes(2, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "fe80::1"},
        {address_bytes(0, {10, 0, 0, 1}), ""},  // no version
        {address_bytes(7, {10, 0, 0, 1}), ""},  // unknown version
        {address_bytes(4, {}), ""},             // a host name has no address
    };
    for (auto const& r : rows) {
        char buf[46];
        // Filling with x leaves no NUL in the buffer, so the comparison holds only if the call
        // writes the terminator, for empty text too.
        std::memset(buf, 'x', sizeof buf);
        EXPECT_TRUE(stringize_ip(r.raw.data(), buf, sizeof buf)) << r.text;
        EXPECT_STREQ(buf, r.text);
        EXPECT_EQ(nweb::utils::stringize_ip(from_bytes<network_ip_address_s>(r.raw)), r.text);
    }
    EXPECT_EQ(count_containing(local_log_lines(), "stringize ip error"), 0u);

    // A buffer too small is a failed conversion: empty text and false.
    char small[8] = "xxxxxxx";
    auto raw = address_bytes(1, {192, 168, 100, 200});
    EXPECT_FALSE(stringize_ip(raw.data(), small, sizeof small));
    EXPECT_STREQ(small, "");
}

TEST_F(conversions_log, mac_addresses) {
    struct row {
        std::vector<unsigned char> raw;
        bool ok;
        char const* text;
    };
    // Both of the last rows give empty text, but for different reasons: an all-zero address counts
    // as unset and succeeds, while the group address fails. Callers can tell them apart only by
    // the result.
    const row rows[] = {
        {{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, true, "00:1a:2b:3c:4d:5e"},
        {{0, 0, 0, 0, 0, 0}, true, ""},
        {{0x01, 0x00, 0x5e, 0, 0, 1}, false, ""},
    };
    for (auto const& r : rows) {
        // Six pairs of digits, five colons and the NUL make 18.
        char buf[18];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(stringize_mac(r.raw.data(), buf, sizeof buf), r.ok) << r.text;
        EXPECT_STREQ(buf, r.text);
    }
    // The nweb form logs only the failure, with its debug line.
    EXPECT_EQ(nweb::utils::stringize_mac(from_bytes<network_mac_address_s>(rows[1].raw)), "");
    // Has to be checked before the next conversion, which does log this error.
    EXPECT_EQ(count_containing(local_log_lines(), "stringize mac error"), 0u);
    EXPECT_EQ(nweb::utils::stringize_mac(from_bytes<network_mac_address_s>(rows[2].raw)), "");
    EXPECT_EQ(count_containing(syslog_lines(), "%WEB-E-ERR: stringize mac error"), 1u);
    EXPECT_EQ(count_containing(syslog_lines(), "%WEB-D-DEBUG:"), 1u);
}

TEST_F(conversions_log, prefixes) {
    struct row {
        std::vector<unsigned char> raw;
        char const* text;
    };
    // The IPv6 row gives only four address bytes and leaves the rest zero, which prints as "::". A
    // length of -1 makes the whole text empty, not just the part after the slash.
    const row rows[] = {
        {prefix_bytes(1, {10, 1, 0, 0}, 16), "10.1.0.0/16"},
        {prefix_bytes(2, {0x20, 0x01, 0x0d, 0xb8}, 32), "2001:db8::/32"},
        {prefix_bytes(1, {10, 1, 0, 0}, -1), ""},
        {prefix_bytes(0, {}, 24), "/24"},  // an unset address prints as "" with success
    };
    for (auto const& r : rows) {
        EXPECT_EQ(nweb::utils::stringize_prefix(from_bytes<network_ip_prefix_s>(r.raw)), r.text);
    }
    // Holds for the row with length -1 as well: its empty text comes without this error in the
    // local log.
    EXPECT_EQ(count_containing(local_log_lines(), "stringize prefix error"), 0u);
}

TEST(conversions_ranges, ranges_ports_and_protocols) {
    // A range is two 36-byte addresses one after the other, first and then last.
    auto range_raw = address_bytes(1, {10, 0, 0, 1});
    auto last = address_bytes(1, {10, 0, 0, 50});
    range_raw.insert(range_raw.end(), last.begin(), last.end());
    EXPECT_EQ(nweb::utils::stringize_ip_range(from_bytes<network_ip_address_range_s>(range_raw)), "10.0.0.1-10.0.0.50");
    // With both addresses unset the result is empty and not a lone "-". The same goes for an unset
    // address with port 0 below, which doesn't print as ":0".
    EXPECT_EQ(nweb::utils::stringize_ip_range(network_ip_address_range_s{}), "");

    auto ap_raw = address_bytes(1, {172, 16, 0, 1});
    ap_raw.resize(40);
    // The port is a 32-bit number in host order at offset 36, so 1812 is copied in without
    // swapping bytes.
    uint32_t port = 1812;
    std::memcpy(ap_raw.data() + 36, &port, 4);
    EXPECT_EQ(nweb::utils::stringize_address_port(from_bytes<network_ip_address_port_s>(ap_raw)), "172.16.0.1:1812");
    EXPECT_EQ(nweb::utils::stringize_address_port(network_ip_address_port_s{}), "");

    EXPECT_EQ(nweb::utils::stringize_port_range(network_ip_port_range_s{1000, 2000}), "1000-2000");
    // The first port must not be above the last; a reversed range gives empty text and is not
    // swapped.
    EXPECT_EQ(nweb::utils::stringize_port_range(network_ip_port_range_s{2000, 1000}), "");

    struct row {
        uint32_t protocol;
        char const* text;
    };
    // A number without a name prints as itself, such as 200. 256 no longer fits the 8-bit protocol
    // field of an IP header and gives empty text.
    for (auto const& r :
         {row{6, "tcp"}, row{17, "udp"}, row{1, "icmp"}, row{58, "ipv6-icmp"}, row{200, "200"}, row{256, ""}}) {
        EXPECT_EQ(nweb::utils::stringize_protocol(r.protocol), r.text) << r.protocol;
    }
}

TEST(conversions_datetime, configuration_date_time_record) {
    // year u16, month, day, hour, minute, second, reserved.
    std::vector<unsigned char> raw = {0xE8, 0x07, 12, 31, 23, 59, 58, 0};
    char buf[32];
    ASSERT_TRUE(stringize_datetime(raw.data(), buf, sizeof buf));
    EXPECT_STREQ(buf, "2024-12-31 23:59:58");
    raw[2] = 13;  // no such month
    // Wipes the good text of the first call, so the empty result must come from the failing one.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_FALSE(stringize_datetime(raw.data(), buf, sizeof buf));
    EXPECT_STREQ(buf, "");
}

// Interface descriptors: 9 bytes, type at 0, number as u16 at 7.
std::vector<unsigned char> desc_bytes(uint8_t type, uint8_t unit, uint8_t slot, uint16_t sub, uint16_t number) {
    // Bytes 3 and 4 hold sub, low byte first, and 0x0FFF there means that the interface has none.
    // Bytes 5 and 6 keep that same value in every descriptor built here.
    std::vector<unsigned char> raw = {type, unit, slot, 0, 0, 0xFF, 0x0F, 0, 0};
    raw[3] = static_cast<unsigned char>(sub & 0xFF);
    raw[4] = static_cast<unsigned char>(sub >> 8);
    raw[7] = static_cast<unsigned char>(number & 0xFF);
    raw[8] = static_cast<unsigned char>(number >> 8);
    return raw;
}

TEST(conversions_iface, parse_and_print_names) {
    struct row {
        char const* text;
        std::vector<unsigned char> raw;
        char const* full;
        char const* brief;
        char const* ifname;
    };
    // Each text is parsed to its nine bytes, then printed back in three forms. "te1/0/2.100" gives
    // type 2, unit 1, slot 0, sub 100 and number 2, and its long form spells the type out. Case
    // doesn't matter on input, as "BR250" shows.
    const row rows[] = {
        {"bridge 7", desc_bytes(41, 0, 0, 0x0FFF, 7), "bridge 7", "br7", "br7"},
        {"BR250", desc_bytes(41, 0, 0, 0x0FFF, 250), "bridge 250", "br250", "br250"},
        {"gigabitethernet 1/0/3", desc_bytes(1, 1, 0, 0x0FFF, 3), "gigabitethernet 1/0/3", "gi1/0/3", "gi1_0_3"},
        {"te1/0/2.100", desc_bytes(2, 1, 0, 100, 2), "tengigabitethernet 1/0/2.100", "te1/0/2.100", "te1_0_2.100"},
        {"port-channel 4", desc_bytes(10, 0, 0, 0x0FFF, 4), "port-channel 4", "po4", "po4"},
        {"gre 12", desc_bytes(50, 0, 0, 0x0FFF, 12), "gre 12", "gre12", "gre12"},
    };
    for (auto const& r : rows) {
        QIVconfig_iface_desc_s desc;
        ASSERT_EQ(QIVconfig_iface_parse_desc(r.text, &desc), 0) << r.text;
        std::vector<unsigned char> got(9);
        std::memcpy(got.data(), &desc, 9);
        EXPECT_EQ(got, r.raw) << r.text;
        EXPECT_EQ(nweb::utils::stringize_iface_desc(desc, true), r.full);
        EXPECT_EQ(nweb::utils::stringize_iface_desc(desc, false), r.brief);
        // 16 bytes, NUL included, is the limit of Linux for an interface name. Such a name can't
        // contain a slash, hence "gi1_0_3" for "gi1/0/3".
        char ifname[16];
        ASSERT_EQ(QIVconfig_iface_desc_to_ifname(&desc, ifname), 0) << r.text;
        EXPECT_STREQ(ifname, r.ifname);
    }
}

TEST(conversions_iface, refused_names_leave_the_empty_descriptor) {
    // The empty descriptor is not all zeros: the type is 0xFF and sub is 0x0FFF, so zeroing a
    // descriptor doesn't give "no interface".
    const std::vector<unsigned char> empty = {0xFF, 0, 0, 0xFF, 0x0F, 0xFF, 0x0F, 0, 0};
    // Bridges run from 1 to 250, so 0 and 251 are just outside. A sub of 0 or 4095 is refused,
    // 4095 being 0x0FFF, the mark for none. Text left over after the number, a second blank or a
    // number too large for the field fails the whole name.
    for (char const* bad :
         {"", "bridge", "bridge 0", "bridge 251", "bridge 1.5", "bridge 7x", "gi1/0", "gi9/0/1", "gi1/0/1.0",
          "gi1/0/1.4095", "loopback 1.2", "ethernet 1", "bridge  7", "bridge -1", "bridge 99999999999", "bridge 1|x"}) {
        QIVconfig_iface_desc_s desc;
        // Filled with a pattern so that a refusal must write all nine bytes; a byte left alone
        // would show as 0x5A.
        std::memset(&desc, 0x5A, sizeof desc);
        EXPECT_NE(QIVconfig_iface_parse_desc(bad, &desc), 0) << bad;
        std::vector<unsigned char> got(9);
        std::memcpy(got.data(), &desc, 9);
        EXPECT_EQ(got, empty) << bad;
    }
}

TEST(conversions_iface, kinds) {
    struct row {
        char const* text;
        // Compared as numbers, so each predicate has to return exactly 1 for yes, not merely
        // something other than zero.
        int gre, vti, ip4ip4, openvpn, ppp;
    };
    // pppoe, l2tp and pptp share one predicate, while each of the other tunnel types has its own.
    // The bridge row shows that an ordinary interface matches none of them.
    const row rows[] = {
        {"gre 1", 1, 0, 0, 0, 0},     {"vti 2", 0, 1, 0, 0, 0},    {"ip4ip4 3", 0, 0, 1, 0, 0},
        {"openvpn 4", 0, 0, 0, 1, 0}, {"pppoe 5", 0, 0, 0, 0, 1},  {"l2tp 6", 0, 0, 0, 0, 1},
        {"pptp 7", 0, 0, 0, 0, 1},    {"bridge 1", 0, 0, 0, 0, 0},
    };
    for (auto const& r : rows) {
        QIVconfig_iface_desc_s desc;
        ASSERT_EQ(QIVconfig_iface_parse_desc(r.text, &desc), 0) << r.text;
        EXPECT_EQ(QIVconfig_iface_desc_is_gre(&desc), r.gre) << r.text;
        EXPECT_EQ(QIVconfig_iface_desc_is_vti(&desc), r.vti) << r.text;
        EXPECT_EQ(QIVconfig_iface_desc_is_ip4ip4(&desc), r.ip4ip4) << r.text;
        EXPECT_EQ(QIVconfig_iface_desc_is_openvpn(&desc), r.openvpn) << r.text;
        EXPECT_EQ(QIVconfig_iface_desc_is_ppp_interface(&desc), r.ppp) << r.text;
    }
}

TEST_F(conversions_log, iface_descriptor_errors_are_logged_alone) {
    QIVconfig_iface_desc_s none;
    // Sets the state of "no interface", which prints as empty text and is no failure.
    QIVconfig_iface_desc_init(&none);
    EXPECT_EQ(nweb::utils::stringize_iface_desc(none, true), "");
    EXPECT_TRUE(syslog_lines().empty()) << "no interface is not an error";

    // Built by hand because the parser refuses "bridge 0" and would never produce this descriptor.
    auto raw = desc_bytes(41, 0, 0, 0x0FFF, 0);  // bridge 0 does not exist
    EXPECT_EQ(nweb::utils::stringize_iface_desc(from_bytes<QIVconfig_iface_desc_s>(raw), true), "");
    auto lines = syslog_lines();
    // The debug gate is open too, so a single line means that this failure adds no debug line,
    // unlike the one for MAC addresses.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "3 %WEB-E-ERR: stringize iface desc error");
    auto local = local_log_lines();
    ASSERT_EQ(local.size(), 1u);
    // Only the beginning is compared; what follows the bracket is left open.
    EXPECT_EQ(local[0].rfind("4 stringize iface desc error [", 0), 0u) << local[0];
}

// The size is that of the whole buffer, and the third argument is where to write in it. The result
// is the number of characters written, so callers can add it to their position.
TEST(conversions_snprintf, formats_at_a_position_and_reports_overflow) {
    char buf[16] = {};
    EXPECT_EQ(QIVconfig_snprintf(buf, sizeof buf, buf, "(%s)", "port 80"), 9);
    EXPECT_STREQ(buf, "(port 80)");
    // An exact fit: 9 characters, 6 more and the NUL make 16.
    EXPECT_EQ(QIVconfig_snprintf(buf, sizeof buf, buf + 9, "%s", "-more-"), 6);
    EXPECT_STREQ(buf, "(port 80)-more-");
    // 9 + 8 characters and the NUL would need 18 bytes. The result is 0 and the buffer ends at the
    // given position, so the earlier text stays whole and no part of the new text is left.
    EXPECT_EQ(QIVconfig_snprintf(buf, sizeof buf, buf + 9, "%s", "too long"), 0);
    EXPECT_STREQ(buf, "(port 80)");
}

}  // namespace
