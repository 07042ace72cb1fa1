// The type catalogue: every type the handlers name is known, accepts what its
// rule says, and no raw-travelling type lets a command separator or a control
// character through.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ltv.h"

namespace {

// Goes through c_str(), so the checked value ends at its first NUL. A NUL inside a value therefore
// cannot be tested with this helper, and a null value has to be passed to ltv_value_valid
// directly.
bool ok(char const* type, std::string const& value) { return ltv_value_valid(type, value.c_str()) != 0; }

// One valid value of every type the handlers check values against.
struct sample {
    // Looked up by its exact text, so a misspelt name fails the first test instead of being passed
    // over.
    char const* type;
    // Must not be empty, because the second test cuts the value after its first character and
    // substr(1) throws on an empty string.
    char const* value;
};
// Each sample is used twice: as it stands it must be accepted, and with a forbidden character
// added it must be refused. A new type therefore gets both checks from one line here. A sample
// that holds "|" itself, such as the one for TYPE_DESCRIPTION_STR, is only possible for a type
// listed in kHexTravelling below. Several secrets have two types, one for the clear text and one
// ending in _SECRET for the encrypted form; the encrypted one is not in that list, so it must
// refuse the separator.
const sample kSamples[] = {
    {"TYPE_STRING_COMMUNITY", "corp-1"},
    {"TYPE_STRING_31", "acl1"},
    {"TYPE_STRING_235", "high"},
    {"TYPE_STRING_255", "user name"},
    {"TYPE_SNMP_COMMUNITY_NAME", "public"},
    {"TYPE_RESTRICTED_NAME", "group_1"},
    {"TYPE_RESTRICTED_NAME_NO_ANY", "weekdays"},
    {"TYPE_ZONE_NAME_NO_ALL", "trusted"},
    {"TYPE_OBJECT_GROUP_CF_VENDOR", "vendor1"},
    {"TYPE_RADIO_NAME", "radio0"},
    {"TYPE_DESCRIPTION_STR", "Main office | floor 2"},
    {"TYPE_SSID", "Guest WiFi"},
    {"TYPE_ROUTING_DESC", "nas-01"},
    {"TYPE_INFO_OPTION_FORMAT_TYPE", "%h:%p"},
    {"TYPE_DNS_NAME_SHORT", "radius"},
    {"TYPE_DNS_NAME", "radius.example.net"},
    {"TYPE_DNS_NAME_LONG", "radius.example.net"},
    {"TYPE_HOSTNAME", "ap-01"},
    {"TYPE_HOSTNAME_LONG", "www.example.com"},
    {"TYPE_URL_STRING", "example.com/path"},
    {"TYPE_URL_NO_PARAM_STRING", "http://portal.example.com/login"},
    {"TYPE_REDIRECT_URL_STRING", "https://portal.example.com/?a=1"},
    {"TYPE_REGEXP", "^www\\.example\\.(com)+$"},
    {"TYPE_IP_ADDR", "192.168.1.1"},
    {"TYPE_IPV6_ADDRESS", "2001:db8::1"},
    {"TYPE_IP4_PREFIX", "10.0.0.0/8"},
    {"TYPE_IP4_PREFIX_ROUTE", "192.168.1.1/24"},
    {"TYPE_IP_MASK_RANGE_8", "10.1.0.0/16"},
    {"TYPE_IPV6_ADDRESS_MASK", "2001:db8::/32"},
    {"TYPE_IPV6_ADDRESS_MASK_8", "2001:db8::/48"},
    {"TYPE_IP_MASK_OPT", "10.0.0.1"},
    {"TYPE_IP_RANGE_REDUCE", "10.0.0.1-10.0.0.9"},
    {"TYPE_IP_RANGE_PAIRS", "10.0.0.1"},
    {"TYPE_IPV6_ADDRESS_RANGE_PAIR", "2001:db8::1-2001:db8::9"},
    {"TYPE_IPV6_RANGE_PAIRS", "2001:db8::1"},
    {"TYPE_IP_PORT", "10.0.0.1:1812"},
    {"TYPE_IPV6_ADDRESS_PORT", "[2001:db8::1]:1812"},
    {"TYPE_MAC_ADDR", "aa:bb:cc:dd:ee:ff"},
    {"TYPE_TCP_UDP_PORT", "0"},
    {"TYPE_TCP_UDP_PORT_1_65535", "65535"},
    {"TYPE_AP_SERVICE_PORT", "22"},
    {"TYPE_AP_SERVICE_HTTP_PORT", "80"},
    {"TYPE_AP_SERVICE_HTTPS_PORT", "443"},
    {"TYPE_PORT_RANGE_REDUCE", "1000-2000"},
    {"TYPE_DATE_TIME", "23:59:59"},
    {"TYPE_DATE_TIME_HHMM", "08:30"},
    {"TYPE_DAY_TIME", "001:12:30"},
    {"TYPE_TIMEZONE_OFFSET", "+3"},
    {"TYPE_TIME_SEC_DHCP_CLIENT", "60"},
    {"TYPE_SEL_TIMEOUT_DHCP_CLIENT", "0"},
    {"TYPE_VLAN_ID", "4094"},
    {"TYPE_VLAN_PRIORITY", "7"},
    {"TYPE_QOS_COS", "5"},
    {"TYPE_QOS_IPP", "3"},
    {"TYPE_QOS_DSCP", "46"},
    {"TYPE_PROTOCOL_ID_HEX", "0x6"},
    {"TYPE_MTU_JUMBO", "9000"},
    {"TYPE_HA_CLUSTER_UNIT_ID", "1"},
    {"TYPE_VRRP_GROUP_ID", "1"},
    {"TYPE_VRRP_ROUTER_PRIORITY", "100"},
    {"TYPE_VRRP_PREEMPT_DELAY", "0"},
    {"TYPE_VRRP_TIMER_ADVERTISE", "1"},
    {"TYPE_AP_WLC_CONNECTIONS_ADDRESS_PRIORITY", "1"},
    {"TYPE_AP_WLC_CONNECTIONS_KEEPALIVE_TIME", "30"},
    {"TYPE_MONITOR_COUNT_PACKETS", "100"},
    {"TYPE_WLC_TRAFFIC_DUMP_FILESIZE", "10"},
    {"TYPE_WLC_TRAFFIC_DUMP_TIMEOUT", "60"},
    {"TYPE_WLC_POLICY_AP_RATE", "1000"},
    {"TYPE_SKYLOOM_RSSI_THRESHOLD", "-70"},
    {"TYPE_SKYLOOM_HYSTERESIS", "3"},
    {"TYPE_SKYLOOM_LOAD_BALANCE_STA", "10"},
    {"TYPE_SKYLOOM_REPORT_DAYS_TO_LIVE", "7"},
    {"TYPE_SKYLOOM_REASSOC_DEADLINE", "100"},
    {"TYPE_WIDS_ATTACK_STATS_TRAP_SEND_PERIOD", "60"},
    {"TYPE_WIDS_PASSIVE_INTERVAL", "60"},
    {"TYPE_WIDS_PASSIVE_TIME", "100"},
    {"TYPE_WIDS_SENTRY_TIME", "60"},
    {"TYPE_WIDS_THRESHOLD", "10"},
    {"TYPE_WIDS_BRUTEFORCE_INTERVAL", "60"},
    {"TYPE_WIDS_MAC_BAN_TIMEOUT", "300"},
    {"TYPE_WIDS_DOS_INTERVAL", "60"},
    {"TYPE_WIDS_DOS_TRAP_SEND_PERIOD", "60"},
    {"TYPE_WIDS_DOS_THRESHOLD", "500"},
    {"TYPE_WIDS_PREVENTION_MODE", "rogue"},
    {"TYPE_WIDS_SCAN_MODE", "sentry"},
    {"TYPE_WIDS_SCAN_INTERFACE", "5"},
    {"TYPE_OPTIMIZATION_MODE", "event"},
    {"TYPE_OPTIMIZATION_CANDIDATE", "neighbors"},
    {"TYPE_RADIO_DFS", "auto"},
    {"TYPE_RELAY_ACTION", "replace"},
    {"TYPE_WLC_CIRCUIT_ID", "custom"},
    {"TYPE_WLC_REMOTE_ID", "default"},
    {"TYPE_WLC_AP_SYSLOG_MODE", "ServerAndFile"},
    {"TYPE_WLC_AP_TRACE_LOGLEVEL", "debug"},
    {"TYPE_WLC_POLICY_AP_MODE", "shape"},
    {"TYPE_RADIUS_TLS_MODE", "true"},
    {"TYPE_VRRP_VERSION", "3"},
    {"RADIUS_SERVER_TYPE", "auth"},
    {"RADIUS_SERVER_MODE", "proxy"},
    {"TYPE_KEY_WPA", "pass|word 1"},
    {"TYPE_KEY_WPA_SECRET", "$sim1$0a1b"},
    {"TYPE_WLC_COMMON_PASSWORD", "pa ss|word"},
    {"TYPE_WLC_COMMON_PASSWORD_SECRET", "$sim1$0a1b"},
    {"TYPE_RADIUS_COMMON_PASSWORD", "testing123"},
    {"TYPE_RADIUS_COMMON_PASSWORD_SECRET", "$sim1$0a1b"},
    {"TYPE_WIDS_SHARED_KEY", "sharedkey"},
    {"TYPE_WIDS_SHARED_KEY_SECRET", "$sim1$0a1b"},
    {"TYPE_PASS_1_8", "vrrp|key"},
    {"TYPE_VRRP_PASS_SECRET", "$sim1$0a1b"},
    {"TYPE_INT_0_99", "99"},
    {"TYPE_INT_0_255", "255"},
    {"TYPE_INT_0_604800", "604800"},
    {"TYPE_INT_1_10", "10"},
    {"TYPE_INT_1_60", "60"},
    {"TYPE_INT_1_255", "36"},
    {"TYPE_INT_1_300", "300"},
    {"TYPE_INT_1_65535", "65535"},
    {"TYPE_UINT_0_5", "5"},
    {"TYPE_UINT_0_64", "64"},
    {"TYPE_UINT_0_100", "100"},
    {"TYPE_UINT_0_20000", "20000"},
    {"TYPE_UINT_0_86400", "86400"},
    {"TYPE_UINT_1_1000", "1000"},
    {"TYPE_UINT_1_30000", "30000"},
    {"TYPE_UINT_1_86400", "86400"},
    {"TYPE_VLAN_ID_0_4094", "0"},
    {"TYPE_VLAN_ID_1_4094", "1"},
    {"TYPE_VLAN_ID_1_4094_RANGE", "100"},
    {"TYPE_MTU_552_1500", "1500"},
    {"TYPE_SOFTGRE_INT_100_1", "-75"},
    {"TYPE_SKYLOOM_SECONDS_0_300", "0"},
    {"TYPE_SKYLOOM_SECONDS_1_300", "300"},
    {"TYPE_SKYLOOM_SECONDS_5_3600", "5"},
    {"TYPE_SKYLOOM_SECONDS_10_3600", "3600"},
};

// Free texts and clear-text secrets travel hexadecimal, so "|" is theirs to hold.
// Types whose values travel hexadecimal or as JSON text, never raw.
const std::set<std::string> kHexTravelling = {
    "TYPE_DESCRIPTION_STR",
    "TYPE_SSID",
    "TYPE_ROUTING_DESC",
    "TYPE_KEY_WPA",
    "TYPE_WLC_COMMON_PASSWORD",
    "TYPE_RADIUS_COMMON_PASSWORD",
    "TYPE_WIDS_SHARED_KEY",
    "TYPE_PASS_1_8",
    "TYPE_REGEXP",
};

// Ties three lookups together: the name is known, the value passes and a description exists. A
// type added to only part of the catalogue fails here.
TEST(TypeCatalogue, EveryTypeTheHandlersNameIsKnownAndTakesItsSample) {
    for (auto const& s : kSamples) {
        SCOPED_TRACE(s.type);
        EXPECT_TRUE(ltv_type_known(s.type));
        EXPECT_TRUE(ok(s.type, s.value)) << s.value;
        // This check has to come first, because EXPECT_STRNE counts a null pointer as different
        // from "" and would let a missing description pass. Being an ASSERT, it ends the test at
        // the first such type, so later types are not reported in that run.
        ASSERT_NE(lvt_type_get_range(s.type), nullptr);
        EXPECT_STRNE(lvt_type_get_range(s.type), "");
    }
}

// Starts from values known to be good, so a refusal comes from the added character and not from a
// sample that was wrong to begin with. This relies on the test above: if a sample is refused as it
// stands, the checks here pass without proving anything.
TEST(TypeCatalogue, NoTypeTakesControlCharactersAndRawTypesRefuseTheSeparator) {
    for (auto const& s : kSamples) {
        SCOPED_TRACE(s.type);
        std::string v = s.value;
        // Covers the common line and tab characters, the two ends of the range 0x01 to 0x1f, and
        // 0x7f, which lies apart from the others. NUL is missing because ok() would cut the value
        // there and check the part before it.
        const std::vector<std::string> controls = {"\n", "\r", "\t", "\x01", "\x1f", "\x7f"};
        for (auto const& bad : controls) {
            // At the end: catches a rule that trims the value, or stops reading at the first
            // character it does not know, and then accepts "80\n" as 80.
            EXPECT_FALSE(ok(s.type, v + bad));
            // At the start: catches number parsing that skips leading white space, as strtol does,
            // and would read "\n80" as 80.
            EXPECT_FALSE(ok(s.type, bad + v));
            // After the first character: "80" becomes "8\n0". For a sample of one character, such
            // as "7", nothing is left behind the cut, so this form equals the one with the
            // character at the end.
            EXPECT_FALSE(ok(s.type, v.substr(0, 1) + bad + v.substr(1)));
        }
        // A type in the set is only excused from the separator checks; the control characters
        // above still apply to it. Adding a type to the set drops its protection here, so it
        // belongs there only if each command that carries its value encodes it first. In a value
        // sent raw, "|" would end the field and turn the rest into further fields.
        if (kHexTravelling.count(s.type) == 0) {
            // The same three places as for the control characters: after the value, before it, and
            // inside it behind the first character.
            EXPECT_FALSE(ok(s.type, v + "|"));
            EXPECT_FALSE(ok(s.type, "|" + v));
            EXPECT_FALSE(ok(s.type, v.substr(0, 1) + "|" + v.substr(1)));
        }
    }
}

// Names are matched whole and with their case. TYPE_MAC_ADDR_BROADCAST and
// TYPE_IP4_PREFIX_ROUTE_UNIQUE begin with the names of known types but are still unknown, so a
// lookup by prefix would fail here. A name that is later added to the catalogue has to leave this
// list.
TEST(TypeCatalogue, UnknownNamesAreRefusedWithoutDescription) {
    // Typos and names that only label error objects.
    for (char const* name : {"TYPE_STRING_COMUNITY", "type_ip_addr", "", "TYPE_DESCRIPTION_INCORRECT_SYMB_WEB",
                             "TYPE_ENCRYPTED_KEY_ASCII_WEB", "TYPE_OBJECT_WEB", "WEB_IP_ADDR_IS_NOT_SUBNET",
                             "UNKNOWN_TYPE_ADDR_WEB", "TYPE_PORT_RANGE_MANY", "TYPE_WLC_2G_CHANNEL_LIST",
                             "TYPE_MAC_ADDR_BROADCAST", "TYPE_IP4_PREFIX_ROUTE_UNIQUE", "RequiredField"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ltv_type_known(name));
        // "1" would suit many of the number and name types, so the refusal is down to the unknown
        // name. A misspelt type in a handler thus rejects values instead of letting them through
        // unchecked.
        EXPECT_FALSE(ok(name, "1"));
        // An unknown type gives a null pointer, not an empty text, so a caller must test the
        // result before using it as a string.
        EXPECT_EQ(lvt_type_get_range(name), nullptr);
    }
    // Called directly because ok() takes the value as std::string, which must not be built from a
    // null pointer. A null value is refused as invalid, which is not the same as the empty text:
    // several types accept that one.
    EXPECT_FALSE(ltv_value_valid(nullptr, "1"));
    EXPECT_FALSE(ltv_value_valid("TYPE_IP_ADDR", nullptr));
    EXPECT_EQ(lvt_type_get_range(nullptr), nullptr);
}

// Holds the edges of each rule, mostly as pairs with the last accepted value next to the first
// refused one. The empty text needs a decision for each type: TYPE_DESCRIPTION_STR, TYPE_SSID and
// TYPE_KEY_WPA take it, while TYPE_IP_ADDR, TYPE_RADIO_DFS and TYPE_PASS_1_8 do not. A change of a
// rule should move its pair along with it.
TEST(TypeCatalogue, RulesPerFamily) {
    struct row {
        // Numbers in a name are bounds but do not show their sign: TYPE_SOFTGRE_INT_100_1 runs
        // from -100 to -1, so -101 and 0 are both refused.
        char const* type;
        // A std::string, because the length limits are tested with repeated characters. For
        // TYPE_DNS_NAME_LONG three labels of 63 and one of 43, with three dots, make 235
        // characters and pass; a last label of 44 makes 236 and fails. A single label may have 63
        // characters at most, as the TYPE_DNS_NAME_SHORT rows show.
        std::string value;
        // What the rule must answer for this value, whatever the reason; a refused row does not
        // tell which part of the rule caught it.
        bool valid;
    };
    // A number is digits with at most a minus sign: "+5" and " 5" fail, "0010" passes as 10, and
    // twenty nines are refused instead of wrapping into the range. Protocol numbers are read as
    // hexadecimal even without 0x, so "11" is 17, and "100" is 256 and too large. TYPE_KEY_WPA
    // takes 64 characters only if they are hex digits: 64 times "a" passes and 64 times "k" does
    // not, though 63 times "k" is a valid passphrase.
    const row rows[] = {
        // Bounds written into the name, signs, and what is not a plain decimal number.
        {"TYPE_VLAN_ID_1_4094", "0", false},
        {"TYPE_VLAN_ID_1_4094", "4095", false},
        {"TYPE_VLAN_ID_1_4094", "", false},
        {"TYPE_VLAN_ID_1_4094", " 5", false},
        {"TYPE_VLAN_ID_1_4094", "+5", false},
        {"TYPE_VLAN_ID_1_4094", "5a", false},
        {"TYPE_VLAN_ID_1_4094", "0010", true},
        {"TYPE_VLAN_ID_1_4094", "99999999999999999999", false},
        {"TYPE_SOFTGRE_INT_100_1", "-100", true},
        {"TYPE_SOFTGRE_INT_100_1", "-101", false},
        {"TYPE_SOFTGRE_INT_100_1", "0", false},
        {"TYPE_SOFTGRE_INT_100_1", "-", false},
        {"TYPE_INT_0_604800", "", false},
        {"TYPE_TCP_UDP_PORT", "65536", false},
        {"TYPE_TCP_UDP_PORT", "", false},
        {"TYPE_UINT_1_30000", "", false},
        {"TYPE_WLC_POLICY_AP_RATE", "", true},
        {"TYPE_WLC_POLICY_AP_RATE", "0", false},
        // Names: path components take no blank, "|" or "#".
        {"TYPE_STRING_COMMUNITY", "", false},
        {"TYPE_STRING_COMMUNITY", "my corp", false},
        {"TYPE_STRING_COMMUNITY", "a#b", false},
        {"TYPE_STRING_COMMUNITY", std::string(64, 'a'), true},
        {"TYPE_STRING_COMMUNITY", std::string(65, 'a'), false},
        {"TYPE_SNMP_COMMUNITY_NAME", "", true},
        {"TYPE_SNMP_COMMUNITY_NAME", "my corp", false},
        {"TYPE_SNMP_COMMUNITY_NAME", std::string(33, 'c'), false},
        {"TYPE_STRING_31", std::string(31, 'x'), true},
        {"TYPE_STRING_31", std::string(32, 'x'), false},
        {"TYPE_RESTRICTED_NAME_NO_ANY", "any", false},
        {"TYPE_RESTRICTED_NAME_NO_ANY", "ANY", false},
        {"TYPE_RESTRICTED_NAME_NO_ANY", "anyone", true},
        {"TYPE_RESTRICTED_NAME", "-lead", false},
        {"TYPE_RESTRICTED_NAME", "a/b", false},
        {"TYPE_ZONE_NAME_NO_ALL", "all", false},
        {"TYPE_ZONE_NAME_NO_ALL", "any", true},
        // Free text sent in hexadecimal: any non-control byte.
        {"TYPE_DESCRIPTION_STR", "", true},
        {"TYPE_DESCRIPTION_STR", "\xe2\x82\xac 5", true},
        {"TYPE_DESCRIPTION_STR", std::string(256, 'd'), false},
        // The network name of a new SSID profile is not set yet.
        {"TYPE_SSID", "", true},
        {"TYPE_SSID", std::string(32, 's'), true},
        {"TYPE_SSID", std::string(33, 's'), false},
        // The priority of a VLAN is a number or automatic.
        {"TYPE_VLAN_PRIORITY", "auto", true},
        {"TYPE_VLAN_PRIORITY", "8", false},
        {"TYPE_VLAN_PRIORITY", "Auto", false},
        {"TYPE_STRING_235", "\xe2\x82\xac", false},
        // Host names and addresses.
        {"TYPE_DNS_NAME_LONG", "10.0.0.1", true},
        {"TYPE_DNS_NAME_LONG", "2001:db8::1", true},
        {"TYPE_DNS_NAME_LONG", "a..b", false},
        {"TYPE_DNS_NAME_LONG", "-a.b", false},
        {"TYPE_DNS_NAME_LONG", "my host", false},
        {"TYPE_DNS_NAME_SHORT", std::string(63, 'h'), true},
        {"TYPE_DNS_NAME_SHORT", std::string(64, 'h'), false},
        {"TYPE_DNS_NAME_LONG", std::string(63, 'h') + "." + std::string(63, 'h'), true},
        // Records keep host names and NAS identifiers in 236 bytes.
        {"TYPE_DNS_NAME_LONG",
         std::string(63, 'h') + "." + std::string(63, 'h') + "." + std::string(63, 'h') + "." + std::string(43, 'h'),
         true},
        {"TYPE_DNS_NAME_LONG",
         std::string(63, 'h') + "." + std::string(63, 'h') + "." + std::string(63, 'h') + "." + std::string(44, 'h'),
         false},
        {"TYPE_ROUTING_DESC", std::string(235, 'n'), true},
        {"TYPE_ROUTING_DESC", std::string(236, 'n'), false},
        {"TYPE_HOSTNAME", "ap.01", false},
        {"TYPE_IP_ADDR", "", false},
        {"TYPE_IP_ADDR", "256.1.1.1", false},
        {"TYPE_IP_ADDR", "10.0.0", false},
        {"TYPE_IP_ADDR", "2001:db8::1", false},
        {"TYPE_IPV6_ADDRESS", "10.0.0.1", false},
        {"TYPE_IPV6_ADDRESS", "fe80::1%eth0", false},
        {"TYPE_IP4_PREFIX_ROUTE", "10.0.0.0/33", false},
        {"TYPE_IP4_PREFIX_ROUTE", "10.0.0.0", false},
        {"TYPE_IP4_PREFIX_ROUTE", "", false},
        {"TYPE_IP_MASK_RANGE_8", "10.0.0.0/7", false},
        {"TYPE_IP_MASK_RANGE_8", "10.0.0.0/8", true},
        {"TYPE_IPV6_ADDRESS_MASK_8", "2001:db8::/7", false},
        {"TYPE_IP_MASK_OPT", "10.0.0.1/24", true},
        {"TYPE_IP_MASK_OPT", "10.0.0.1/0", false},
        {"TYPE_IP_MASK_OPT", "", false},
        {"TYPE_IP_RANGE_REDUCE", "10.0.0.9-10.0.0.1", false},
        {"TYPE_IPV6_ADDRESS_RANGE_PAIR", "2001:db8::1-10.0.0.1", false},
        {"TYPE_IP_PORT", "10.0.0.1:0", false},
        {"TYPE_IP_PORT", "10.0.0.1", false},
        {"TYPE_IPV6_ADDRESS_PORT", "2001:db8::1:80", false},
        {"TYPE_MAC_ADDR", "AA-BB-CC-DD-EE-FF", true},
        {"TYPE_MAC_ADDR", "aa:bb-cc:dd:ee:ff", false},
        {"TYPE_MAC_ADDR", "aa:bb:cc:dd:ee", false},
        {"TYPE_MAC_ADDR", "aa:bb:cc:dd:ee:fg", false},
        {"TYPE_PORT_RANGE_REDUCE", "2000-1000", false},
        {"TYPE_PORT_RANGE_REDUCE", "0", false},
        // Protocols as a rule read shows them ("0", "0x6") and as bare hex digits.
        {"TYPE_PROTOCOL_ID_HEX", "0", true},
        {"TYPE_PROTOCOL_ID_HEX", "6", true},
        {"TYPE_PROTOCOL_ID_HEX", "11", true},
        {"TYPE_PROTOCOL_ID_HEX", "0xff", true},
        {"TYPE_PROTOCOL_ID_HEX", "0x100", false},
        {"TYPE_PROTOCOL_ID_HEX", "100", false},
        {"TYPE_PROTOCOL_ID_HEX", "0x", false},
        {"TYPE_PROTOCOL_ID_HEX", "6g", false},
        {"TYPE_PROTOCOL_ID_HEX", "-1", false},
        // Times.
        {"TYPE_DATE_TIME", "24:00:00", false},
        {"TYPE_DATE_TIME", "8:00:00", false},
        {"TYPE_DATE_TIME", "08:00:60", false},
        {"TYPE_DATE_TIME", "00:00:00", true},
        {"TYPE_DATE_TIME_HHMM", "23:59", true},
        {"TYPE_DATE_TIME_HHMM", "23:60", false},
        {"TYPE_DATE_TIME_HHMM", "", false},
        {"TYPE_DAY_TIME", "000:00:05", true},
        {"TYPE_DAY_TIME", "1:24:00", false},
        // A DHCP client timer given as the empty text returns to its default.
        {"TYPE_TIME_SEC_DHCP_CLIENT", "", true},
        {"TYPE_TIME_SEC_DHCP_CLIENT", "86401", false},
        {"TYPE_TIMEZONE_OFFSET", "-12", true},
        {"TYPE_TIMEZONE_OFFSET", "+14", true},
        {"TYPE_TIMEZONE_OFFSET", "+15", false},
        {"TYPE_TIMEZONE_OFFSET", "+-1", false},
        {"TYPE_TIMEZONE_OFFSET", "-13", false},
        // Word lists are case-sensitive and exact.
        {"TYPE_WIDS_SCAN_MODE", "Passive", false},
        {"TYPE_WIDS_SCAN_MODE", "passive ", false},
        {"TYPE_RADIO_DFS", "", false},
        {"TYPE_WLC_POLICY_AP_MODE", "off", false},
        {"RADIUS_SERVER_TYPE", "radius", false},
        // URLs.
        {"TYPE_URL_NO_PARAM_STRING", "http://portal/?a=1", false},
        {"TYPE_URL_NO_PARAM_STRING", "ftp://portal", false},
        {"TYPE_URL_NO_PARAM_STRING", "http://", false},
        {"TYPE_REDIRECT_URL_STRING", "https://a.b/x?y=1&z=2", true},
        {"TYPE_URL_STRING", "a b", false},
        // A pattern travels as JSON text: alternation and "#" are plain characters.
        {"TYPE_REGEXP", "(a|b)#c", true},
        {"TYPE_REGEXP", "a\tb", false},
        // Secrets: clear text is printable ASCII, encrypted forms are one token.
        {"TYPE_KEY_WPA", "", true},
        {"TYPE_KEY_WPA", "short", false},
        {"TYPE_KEY_WPA", std::string(63, 'k'), true},
        {"TYPE_KEY_WPA", std::string(64, 'a'), true},
        {"TYPE_KEY_WPA", std::string(64, 'k'), false},
        {"TYPE_KEY_WPA", "caf\xc3\xa9 latte", false},
        // The empty text is the stored form of a secret never set.
        {"TYPE_KEY_WPA_SECRET", "", true},
        {"TYPE_KEY_WPA_SECRET", "$sim1$ab cd", false},
        {"TYPE_WLC_COMMON_PASSWORD", "", true},
        {"TYPE_WLC_COMMON_PASSWORD", std::string(65, 'p'), false},
        {"TYPE_WIDS_SHARED_KEY", "", true},
        {"TYPE_WIDS_SHARED_KEY", "seven77", false},
        {"TYPE_PASS_1_8", "123456789", false},
        {"TYPE_PASS_1_8", "", false},
    };
    // The rows do not depend on each other, and a failure does not stop the loop, so one run shows
    // each row that a changed rule breaks.
    for (auto const& r : rows) {
        // The quotes show an empty value and blanks at the edges, as in 'passive ', which would
        // otherwise be hard to see in a failure text.
        SCOPED_TRACE(std::string(r.type) + " '" + r.value + "'");
        // Compares in both directions: a rule that became too strict fails here just like one that
        // became too loose.
        EXPECT_EQ(ok(r.type, r.value), r.valid);
    }
}

// Descriptions are compared word for word, one for each of three kinds of rule: a range, a word
// list and an optional number. Acceptance is tested separately above, so a changed bound needs its
// text and its rows updated together.
TEST(TypeCatalogue, DescriptionsNameTheRule) {
    EXPECT_STREQ(lvt_type_get_range("TYPE_VLAN_ID_1_4094"), "integer from 1 to 4094");
    // The words appear in a fixed order, separated by a comma and a blank. Matching is exact in
    // case, so the text shows them just as they must be sent.
    EXPECT_STREQ(lvt_type_get_range("TYPE_WIDS_PREVENTION_MODE"), "one of: none, rogue, all");
    // "empty or" is part of the rule: the rows above accept the empty text for this type but
    // refuse 0. The upper bound is not in the type's name, so the description is where a reader
    // finds it.
    EXPECT_STREQ(lvt_type_get_range("TYPE_WLC_POLICY_AP_RATE"), "empty or integer from 1 to 10000000");
}

}  // namespace
