// The bridge readers and the bridge page's lists against a scripted hub.
// Records are laid out here byte by byte from the record tables; bytes the
// readers must not look at hold noise.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "configuration/bridges/bridges.h"
#include "core/method-table.h"
#include "core/sock-wrapper.h"
#include "support/keyed_hub.h"
#include "support/record_bytes.h"

using testing_support::hub_reply;
using testing_support::ipv4;
using testing_support::le;
using testing_support::noise;
using testing_support::put;

namespace {

// The handlers the method table binds to the methods read here.
auto const bridges_get_all = find_method_entry("configuration.bridges.get_all")->handler;

// The bridge list may hold 250 of these records; 251 are refused although the length is a whole
// multiple.
constexpr size_t kBridge = 2183;
constexpr size_t kIface = 12576;
constexpr size_t kPrefix = 58;
constexpr size_t kOiAddress = 102;
constexpr size_t kVrrp = 1378;
constexpr size_t kSystem = 16906;
constexpr size_t kZone = 314;
constexpr size_t kApplication = 1338;
// Interfaces of several types share one list and their numbers can coincide, so a record belongs
// to a bridge only if both this type and the number match.
constexpr uint8_t kBridgeType = 41;

// The defaults stand for a bridge with nothing configured: its reply has empty texts, false
// switches and an MTU of 1500.
struct bridge_fields {
    uint32_t number = 0;  // bridge number less one
    bool valid = true, enable = false, firewall_off = false, unknown_unicast = false, stp = false;
    std::string description, zone;
    // 4095 is shown as an empty vlan, while a value such as 10 is shown as the text "10".
    uint32_t vlan = 4095, mtu = 1500;
    // Six zero bytes stand for no address of its own and are shown as an empty string.
    std::string mac = std::string(6, '\0');
};

// Lays the fields over noise, so a wrong offset in the reader gives a visibly wrong value and not
// a zero that might pass.
std::string bridge_record(bridge_fields const& f) {
    std::string r = noise(kBridge);
    r[4] = f.valid ? '\x01' : '\x02';
    // The record counts from zero: 9 is written for the bridge that the reply names "bridge 10".
    put(r, 13, le(f.number, 4));
    // The enable byte is written as 7, so a reader that compares it with 1 would show the bridge
    // as disabled.
    r[17] = f.enable ? '\x07' : '\0';
    put(r, 23, f.description + std::string(1, '\0'));
    put(r, 279, le(f.vlan, 4));
    put(r, 283, f.mac);
    // Fills the 13 bytes of the field. The subtraction is unsigned, so a zone name must not be
    // longer than 13 characters, or the count wraps to a huge number.
    put(r, 290, f.zone + std::string(13 - f.zone.size(), '\0'));
    r[335] = f.firewall_off ? '\x01' : '\0';
    put(r, 1048, le(f.mtu, 4));
    r[1057] = f.unknown_unicast ? '\x01' : '\0';
    r[1075] = f.stp ? '\x01' : '\0';
    return r;
}

struct iface_fields {
    uint16_t number = 1;
    uint8_t type = kBridgeType;
    bool dhcp = false, mdns = false, valid = true;
    std::string subscriber;
};

// The record has the size used for the DHCP options, but the fields set here are the ones the
// bridge list reads.
std::string iface_record(iface_fields const& f) {
    std::string r = noise(kIface);
    r[4] = f.valid ? '\x01' : '\0';
    r[13] = static_cast<char>(f.type);
    // The interface number is two bytes wide and counts from one, unlike the number in the bridge
    // record: bridge 10 has 10 here and 9 there.
    put(r, 20, le(f.number, 2));
    r[848] = f.dhcp ? '\x01' : '\0';
    // Pads to the 32 bytes of the field, so the name may have 32 characters at most.
    put(r, 10863, f.subscriber + std::string(32 - f.subscriber.size(), '\0'));
    r[11213] = f.mdns ? '\x01' : '\0';
    return r;
}

// One static address of an interface. The secondary flag decides which of the two lists in the
// reply the address goes to.
std::string prefix_record(int32_t unit, std::string const& address, int32_t length, bool secondary, bool valid = true) {
    std::string r = noise(kPrefix);
    r[4] = valid ? '\x01' : '\0';
    put(r, 13, le(static_cast<uint32_t>(unit), 4));
    put(r, 17, address);
    // The cast keeps the bit pattern of a signed number, so a negative length would be stored as
    // its two's complement.
    put(r, 53, le(static_cast<uint32_t>(length), 4));
    r[57] = secondary ? '\x01' : '\0';
    return r;
}

// No flag byte: byte 4 stays clear to show that it is not consulted.
std::string oi_record(std::string const& address, int32_t length, uint8_t type, uint16_t number) {
    std::string r = noise(kOiAddress);
    r[4] = '\0';
    put(r, 17, address);
    // A length of -1 is stored as four FF bytes and means that none is known; the address is then
    // shown without a slash and number.
    put(r, 53, le(static_cast<uint32_t>(length), 4));
    // Type and number together name the interface that holds the address, as in the interface
    // record but at other offsets.
    r[61] = static_cast<char>(type);
    put(r, 68, le(number, 2));
    return r;
}

// The bridge number is what ties the instance to a bridge. The instance id does not appear in the
// bridge reply.
std::string vrrp_record(uint16_t bridge, int32_t id, bool enable, bool valid = true) {
    std::string r = noise(kVrrp);
    r[4] = valid ? '\x01' : '\0';
    put(r, 20, le(bridge, 2));
    put(r, 26, le(static_cast<uint32_t>(id), 4));
    r[30] = enable ? '\x01' : '\0';
    return r;
}

// Serves both name lists, which place the name at byte 13 and differ in record size and in name
// width: 13 bytes for zones, 32 for application groups.
std::string name_record(size_t size, std::string const& name, size_t width, bool valid = true) {
    std::string r = noise(size);
    r[4] = valid ? '\x01' : '\0';
    // The name must fit the given width, since the padding count is unsigned.
    put(r, 13, name + std::string(width - name.size(), '\0'));
    return r;
}

std::string const kBridges = "CA|bridges|#|OBJ_GET_BY_FILTER|all";
std::string const kIfaces = "CA|ip-interfaces|ifaces|#|OBJ_GET_BY_FILTER|all";
std::string const kVrrps = "CA|ip-interfaces|vrrps|#|OBJ_GET_BY_FILTER|ip_all vrrp_id local";
// Asks for the IPv4 addresses of all interfaces at once, so the reader itself has to pick those of
// a bridge by type and number.
std::string const kOi = "ip-addresses|#|OBJ_GET_BY_FILTER|version ipv4 iface all";
// Static addresses are read per interface, so this query is sent once for a bridge that has an
// interface record.
std::string addrs_query(int n) {
    return "CA|ip-interfaces|ifaces|bridge " + std::to_string(n) + "|static-addrs|#|OBJ_GET_BY_FILTER|all";
}

class bridges_reader : public testing_support::keyed_hub {
protected:
    bridges_reader() { accounting = false; }
    json get_all() { return call(bridges_get_all, json::object()); }
    // Counts how often exactly this query text arrived, which shows whether a list was read more
    // than once.
    size_t sent(std::string const& query) const { return received(query); }
};

// Builds one expected address entry. The id is the position within its own list, written as text,
// and the prefix includes the length.
json addr(std::string const& id, int unit, std::string const& prefix, bool secondary) {
    return json{{"id", id}, {"unit", unit}, {"prefix", prefix}, {"secondary", secondary}};
}

TEST_F(bridges_reader, merges_bridge_interface_addresses_vrrp_and_dhcp_state) {
    bridge_fields one;  // bridge 1
    one.enable = true;
    one.description = "uplink";
    one.zone = "trusted";
    one.mac = "\x02\x11\x22\x33\x44\x55";
    one.stp = true;
    // Number 4 would be bridge 5; with the flag clear it must be missing from the reply.
    bridge_fields hidden;
    hidden.number = 4;
    hidden.valid = false;
    bridge_fields ten;  // bridge 10
    ten.number = 9;
    ten.vlan = 10;
    ten.mtu = 9000;
    ten.firewall_off = true;
    ten.unknown_unicast = true;
    ten.zone = "abcdefghijkl";  // the whole width but its NUL
    bridge_fields three;        // bridge 3: no interface
    three.number = 2;
    // The reply keeps this order, 1, 10, 3, with the invalid record left out; nothing is sorted.
    answer(kBridges, bridge_record(one) + bridge_record(hidden) + bridge_record(ten) + bridge_record(three));

    // If the reader matched by number alone, the DHCP flag of this record would turn bridge 1 from
    // static into dhcp.
    iface_fields port;  // another interface type with the number of bridge 1
    port.type = 1;
    port.dhcp = true;
    iface_fields if1;
    if1.subscriber = "subscribers";
    if1.mdns = true;
    iface_fields if10;
    if10.number = 10;
    if10.dhcp = true;
    answer(kIfaces, iface_record(port) + iface_record(if1) + iface_record(if10));
    // The primary and secondary lists count their ids separately: units 0 and 2 become primary 0
    // and 1, unit 1 becomes secondary 0. The third record is invalid and takes no id.
    answer(addrs_query(1), prefix_record(0, ipv4(192, 168, 1, 1), 24, false) +
                               prefix_record(1, ipv4(192, 168, 2, 1), 24, true) +
                               prefix_record(0, ipv4(10, 1, 1, 1), 16, false, false) +
                               prefix_record(2, ipv4(192, 168, 1, 2), 24, false));
    // Bridge 10 uses DHCP and has a static address too; the reply shows its type as dhcp and still
    // lists this address.
    answer(addrs_query(10), prefix_record(0, ipv4(172, 16, 0, 1), 12, false));
    // A disabled instance leaves bridge 1 off, and one enabled, valid instance is enough for
    // bridge 10. The last one names bridge 7, which is not in the list and has no effect.
    answer(kVrrps, vrrp_record(1, 5, false) + vrrp_record(10, 7, true) + vrrp_record(10, 8, true, false) +
                       vrrp_record(7, 9, true));
    // The second address has number 1 but type 1, so it belongs to the other interface and not to
    // bridge 1.
    answer(kOi, oi_record(ipv4(10, 0, 0, 5), 24, kBridgeType, 10) + oi_record(ipv4(10, 9, 9, 9), 8, 1, 1));

    json const no_addrs = {{"primary", json::array()}, {"secondary", json::array()}};
    json const expected = json::array({
        {{"id", "bridge 1"},
         {"description", "uplink"},
         {"enable", true},
         {"vlan", ""},
         {"mtu", 1500},
         {"mac_address", "02:11:22:33:44:55"},
         {"firewall_disable", false},
         {"security_zone", "trusted"},
         {"spanning_tree_enable", true},
         {"unknown_unicast_forward", false},
         {"service_subscriber_control", "subscribers"},
         {"mdns_reflector", true},
         {"static_addrs",
          {{"primary", {addr("0", 0, "192.168.1.1/24", false), addr("1", 2, "192.168.1.2/24", false)}},
           {"secondary", {addr("0", 1, "192.168.2.1/24", true)}}}},
         {"type_of_addr", "static"},
         {"dhcp_addr", ""},
         {"vrrp_enable", false}},
        {{"id", "bridge 10"},
         {"description", ""},
         {"enable", false},
         {"vlan", "10"},
         {"mtu", 9000},
         {"mac_address", ""},
         {"firewall_disable", true},
         {"security_zone", "abcdefghijkl"},
         {"spanning_tree_enable", false},
         {"unknown_unicast_forward", true},
         {"service_subscriber_control", ""},
         {"mdns_reflector", false},
         {"static_addrs", {{"primary", {addr("0", 0, "172.16.0.1/12", false)}}, {"secondary", json::array()}}},
         {"type_of_addr", "dhcp"},
         {"dhcp_addr", "10.0.0.5/24"},
         {"vrrp_enable", true}},
        {{"id", "bridge 3"},
         {"description", ""},
         {"enable", false},
         {"vlan", ""},
         {"mtu", 1500},
         {"mac_address", ""},
         {"firewall_disable", false},
         {"security_zone", ""},
         {"spanning_tree_enable", false},
         {"unknown_unicast_forward", false},
         {"service_subscriber_control", ""},
         {"mdns_reflector", false},
         {"static_addrs", no_addrs},
         {"type_of_addr", "none"},
         {"dhcp_addr", ""},
         {"vrrp_enable", false}},
    });
    EXPECT_EQ(get_all(), (json{{"data", expected}}));
    // One read of each list, one address read per bridge interface.
    for (auto const& q : {kBridges, kIfaces, kVrrps, kOi, addrs_query(1), addrs_query(10)}) EXPECT_EQ(sent(q), 1u) << q;
    // Four lists and two address reads make six. Bridge 3 has no interface record, so no addresses
    // are asked for.
    EXPECT_EQ(hub_.requests().size(), 6u);

    // The single read returns the same object as the list does. Bridge 4 is in no record, which is
    // a 400 and not an empty object.
    json one_reply = call(rpc_bridge_get_one, {{"id", "bridge 10"}});
    EXPECT_EQ(one_reply, (json{{"data", expected[1]}}));
    EXPECT_EQ(call(rpc_bridge_get_one, {{"id", "bridge 4"}}),
              (json{{"error", {{"status", 400}, {"message", "bridge not found"}}}}));
}

// How a bridge's address type, DHCP address and VRRP switch follow from its
// interface, the operational addresses and its VRRP instances.
TEST_F(bridges_reader, address_type_dhcp_address_and_vrrp_switch) {
    struct row {
        char const* name;
        bool dhcp;
        std::string addrs;  // static addresses of bridge 2
        std::string oi;     // operational reply
        std::string vrrps;
        std::string type;
        // Kept as json because two cases differ: null for a DHCP bridge whose address is not
        // found, an empty string for a bridge without DHCP.
        json dhcp_addr;
        bool vrrp;
    };
    // An answer that is not empty but holds nothing for bridge 2, which sets the case of no match
    // apart from that of an empty reply.
    std::string const other_bridge = oi_record(ipv4(10, 0, 0, 9), 24, kBridgeType, 3);
    std::string const secondary_only = prefix_record(0, ipv4(192, 168, 5, 1), 24, true);
    std::vector<row> const rows = {
        {"dhcp without operational address", true, "", other_bridge, "", "dhcp", nullptr, false},
        {"dhcp with address without length", true, "", oi_record(ipv4(10, 0, 0, 5), -1, kBridgeType, 2), "", "dhcp",
         "10.0.0.5", false},
        {"a later address of the bridge wins", true, "",
         oi_record(ipv4(10, 0, 0, 5), 24, kBridgeType, 2) + oi_record(ipv4(10, 0, 0, 6), 25, kBridgeType, 2), "",
         "dhcp", "10.0.0.6/25", false},
        {"dhcp beats static addresses", true, secondary_only, oi_record(ipv4(10, 0, 0, 5), 24, kBridgeType, 2), "",
         "dhcp", "10.0.0.5/24", false},
        {"empty operational reply", true, "", "", "", "dhcp", nullptr, false},
        {"only secondary addresses", false, secondary_only, oi_record(ipv4(10, 0, 0, 5), 24, kBridgeType, 2), "",
         "static", "", false},
        {"no address", false, "", other_bridge, "", "none", "", false},
        {"disabled instance", false, "", other_bridge, vrrp_record(2, 4, false), "none", "", false},
        {"instance of another bridge", false, "", other_bridge, vrrp_record(3, 4, true), "none", "", false},
        {"enabled instance", false, "", other_bridge, vrrp_record(3, 4, true) + vrrp_record(2, 5, true), "none", "",
         true},
    };
    bridge_fields two;
    two.number = 1;
    answer(kBridges, bridge_record(two));
    // Scripts all four answers afresh in each pass, so nothing of the row before carries over.
    for (auto const& r : rows) {
        iface_fields f;
        f.number = 2;
        f.dhcp = r.dhcp;
        answer(kIfaces, iface_record(f));
        answer(addrs_query(2), r.addrs);
        answer(kOi, r.oi);
        answer(kVrrps, r.vrrps);
        json bridge = get_all()["data"][0];
        EXPECT_EQ(bridge["type_of_addr"], r.type) << r.name;
        EXPECT_EQ(bridge["dhcp_addr"], r.dhcp_addr) << r.name;
        EXPECT_EQ(bridge["vrrp_enable"], r.vrrp) << r.name;
    }
    // Checked once after all rows: the log has to hold the message at least once, without saying
    // which row wrote it.
    bool logged = false;
    for (auto const& line : testing_support::local_log_lines())
        logged |= line.find("error getting dhcp addrs") != std::string::npos;
    EXPECT_TRUE(logged) << "the empty operational reply is logged";
}

// The length rule of the bridge and interface lists: both handlers fail the
// same way when either list has a wrong length, and a refused read reports
// the device's text.
TEST_F(bridges_reader, list_length_rule) {
    std::string const bridge = bridge_record(bridge_fields{});
    std::string const iface = iface_record(iface_fields{});
    json const bad_length = {
        {"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: invalid header len"}}}};
    struct row {
        char const* name;
        std::string bridges;
        std::string ifaces;
        json expected_error;  // null: the read succeeds
    };
    // 250 records are 545750 bytes and pass; one more record or one stray byte is refused. The
    // last row shows that a bad interface list fails the request even when the bridge list is
    // good.
    std::vector<row> const rows = {
        {"250 bridges", testing_support::repeat_record(bridge, 250), iface, nullptr},
        {"251 bridges", testing_support::repeat_record(bridge, 251), iface, bad_length},
        {"not a multiple", bridge + "x", iface, bad_length},
        {"interfaces not a multiple", bridge, iface + "x", bad_length},
    };
    for (auto const& r : rows) {
        answer(kBridges, r.bridges);
        answer(kIfaces, r.ifaces);
        json all = get_all();
        // The default record has number 0, which is "bridge 1"; in the long list all records carry
        // this number and one of them is returned.
        json one = call(rpc_bridge_get_one, {{"id", "bridge 1"}});
        if (r.expected_error.is_null()) {
            EXPECT_EQ(all["data"].size(), 250u) << r.name;
            EXPECT_EQ(one["data"]["id"], "bridge 1") << r.name;
        } else {
            EXPECT_EQ(all, r.expected_error) << r.name;
            EXPECT_EQ(one, r.expected_error) << r.name;
        }
    }
    // Status 1 marks a refused read. The payload is then taken as the reason and put behind the
    // fixed prefix of the message.
    answer(kBridges, "no such list", 1);
    EXPECT_EQ(get_all(),
              (json{{"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: no such list"}}}}));
}

TEST_F(bridges_reader, zone_and_application_group_names) {
    struct row {
        char const* name;
        std::string zones;
        std::string groups;
        json expected_zones;
        json expected_groups;
    };
    // 31 characters and one NUL fill the 32 bytes of the group name.
    std::string const long_group(31, 'g');
    std::vector<row> const rows = {
        {"empty lists", "", "", json::array(), json::array()},
        {"order kept, flag clear skipped, whole names",
         name_record(kZone, "zulu", 13) + name_record(kZone, "hidden", 13, false) +
             name_record(kZone, "abcdefghijkl", 13) + name_record(kZone, "alpha", 13),
         name_record(kApplication, "voice", 32) + name_record(kApplication, "skip", 32, false) +
             name_record(kApplication, long_group, 32),
         {"zulu", "abcdefghijkl", "alpha"},
         {"voice", long_group}},
    };
    // The two lists are read by separate handlers, so a row scripts both and checks each against
    // its own expectation.
    for (auto const& r : rows) {
        answer("CA|security|zones|#|OBJ_GET_BY_FILTER|all", r.zones);
        answer("CA|object-group|applications|#|OBJ_GET_BY_FILTER|all", r.groups);
        EXPECT_EQ(call(rpc_bridge_security_zones_get_all, json::object()), (json{{"data", r.expected_zones}}))
            << r.name;
        EXPECT_EQ(call(rpc_bridge_applications_object_group_get_all, json::object()),
                  (json{{"data", r.expected_groups}}))
            << r.name;
    }
    // 315 bytes are not a multiple of the zone record, so the good first record is not returned
    // either.
    answer("CA|security|zones|#|OBJ_GET_BY_FILTER|all", name_record(kZone, "a", 13) + "x");
    EXPECT_EQ(call(rpc_bridge_security_zones_get_all, json::object())["error"]["status"], 500);
}

TEST_F(bridges_reader, jumbo_frames_switch) {
    // The switch is byte 13 of the system record; the two payloads differ in that byte alone, and
    // the rest is filler.
    std::string on(kSystem, 'Z');
    on[13] = '\x01';
    std::string off = on;
    off[13] = '\0';
    struct row {
        char const* name;
        std::string payload;
        json expected;
        bool narrow;  // what is_jumbo_frames_enabled gives
    };
    std::vector<row> const rows = {
        {"on", on, {{"data", {{"is_jumbo_frames_enabled", true}}}}, true},
        {"off", off, {{"data", {{"is_jumbo_frames_enabled", false}}}}, false},
        {"a byte short",
         on.substr(1),
         {{"error", {{"status", 500}, {"message", "invalid response from qiv ref mgr: invalid header len"}}}},
         false},
    };
    // The handler and the direct call read the same payload. The handler reports a wrong length as
    // an error, while the function returns a plain false, so its caller cannot tell a failed read
    // from a switch that is off.
    for (auto const& r : rows) {
        answer("CA|system|#|OBJ_GET", r.payload);
        EXPECT_EQ(call(rpc_bridge_is_jumbo_frames_enabled, json::object()), r.expected) << r.name;
        // The function is called outside a handler here, so the test takes the mutex itself. The
        // guard ends with the pass, before the next handler call.
        std::lock_guard<std::mutex> lock(get_sock_wrapper().mutex);
        EXPECT_EQ(is_jumbo_frames_enabled("CA"), r.narrow) << r.name;
    }
}

}  // namespace
