// Access lists of the configuration manager: the lists "access-lists" (a
// description each) and the rules of all lists together in one fixed table,
// "access-list-entries", whose elements are keyed "<list> <index>". The
// table is read as one reply: a head of 13 zero bytes, then 1533 slots of
// 157 bytes, the rules in the order they were made and the free slots zeroed.
//
// A rule joins the table only when its list exists, its index (a signed
// 32-bit number) is not one the list already has, and a slot is free;
// removing a list removes its rules. A rule's own attributes are action
// (permit, deny; none until set) and enable; its match conditions live in its
// object "match".
//
// Slot, little-endian:
//   4     u8       flags: bit 0 valid (set by the machinery)
//   13    char[32] list name
//   45    i32      index
//   49    u8       enable (1 true)
//   50    u32      action: 0 permit, 1 deny, 2 none
//   67    i32      IP protocol (0 when unset)
//   71    u8[4]    source address, 75 its wildcard      (network order;
//   83    u8[4]    destination address, 87 its wildcard  unset 0.0.0.0 / 255.255.255.255)
//   95    u8[6]    source MAC, 102 its wildcard          (unset all zero)
//   110   u8[6]    destination MAC, 117 its wildcard
//   125   u32 x2   source ports low, high                (unset 0, 0; any 0x7FFFFFFF twice)
//   133   u32 x2   destination ports low, high
//   141   u32      DSCP (64 unset), 145 IP precedence (8 unset),
//   149   u32      CoS (8 unset), 153 VLAN id (4095 unset)
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "cfg/datastore.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"
#include "network_ip.h"

namespace devsim::cfg {

namespace {

constexpr size_t kSlotSize = 157;
constexpr size_t kHead = 13;
constexpr size_t kSlots = 1533;
constexpr uint32_t kAnyPort = 0x7FFFFFFF;

using element_list = std::vector<std::pair<std::string, node>>;

// A rule key "<list> <index>" split at its last blank.
bool split_key(std::string const& key, std::string& list, int32_t& index) {
    size_t blank = key.rfind(' ');
    if (blank == std::string::npos || blank == 0 || blank + 1 == key.size()) return false;
    std::string number = key.substr(blank + 1);
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(number.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    list = key.substr(0, blank);
    index = static_cast<int32_t>(v);
    return true;
}

bool parse_port(std::string const& text, uint32_t& port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    port = static_cast<uint32_t>(std::atoi(text.c_str()));
    return port >= 1 && port <= 65535;
}

// "any", a port, or two ports joined by "-", the first not above the second.
bool parse_ports(std::string const& text, uint32_t& low, uint32_t& high) {
    if (text == "any") {
        low = high = kAnyPort;
        return true;
    }
    size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parse_port(text, low)) return false;
        high = low;
        return true;
    }
    return parse_port(text.substr(0, dash), low) && parse_port(text.substr(dash + 1), high) && low <= high;
}

// "0", or one or two hexadecimal digits with or without "0x".
bool parse_protocol(std::string const& text, int32_t& protocol) {
    std::string digits = text.compare(0, 2, "0x") == 0 ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    protocol = static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 16));
    return true;
}

// "<first> <second>" of two texts that `parse` takes.
template <typename T, typename Parse>
bool parse_pair(std::string const& text, T& first, T& second, Parse parse) {
    size_t blank = text.find(' ');
    if (blank == std::string::npos) return false;
    return parse(text.substr(0, blank), first) && parse(text.substr(blank + 1), second);
}

bool parse_mac(std::string const& text, network_mac_address_s& mac) {
    return network_mac_address_parse(text.c_str(), &mac) == 0;
}

bool parse_ipv4(std::string const& text, network_ip_address_s& address) {
    return network_ip_parse_address(text.c_str(), &address) == 0 && address.version == NETWORK_IP_VERSION_4;
}

attr_desc checked(std::string name, size_t max_length, char const* form,
                  std::function<bool(std::string const&)> const& ok) {
    attr_desc a = text_attr(std::move(name), max_length);
    a.check = [form, ok](std::string const& value, std::string& why) {
        if (ok(value)) return true;
        why = form;
        return false;
    };
    return a;
}

node_desc match_desc() {
    node_desc match = object_desc();
    auto mac_pair = [](std::string const& v) {
        network_mac_address_s a{}, b{};
        return parse_pair(v, a, b, parse_mac);
    };
    auto ip_pair = [](std::string const& v) {
        network_ip_address_s a{}, b{};
        return parse_pair(v, a, b, parse_ipv4);
    };
    auto ports = [](std::string const& v) {
        uint32_t low = 0, high = 0;
        return parse_ports(v, low, high);
    };
    auto protocol = [](std::string const& v) {
        int32_t p = 0;
        return parse_protocol(v, p);
    };
    attr_desc vid = int_attr("vid", 1, 4094, 1), cos = int_attr("cos", 0, 7, 0), dscp = int_attr("dscp", 0, 63, 0),
              ipp = int_attr("ipp", 0, 7, 0);
    for (attr_desc* a : {&vid, &cos, &dscp, &ipp}) a->default_value = "";  // unset: no condition
    match.attrs = {
        vid,
        cos,
        dscp,
        ipp,
        checked("protocol", 4, "protocol number 0 to ff in hexadecimal", protocol),
        checked("destination-mac", 35, "'<mac> <wildcard>'", mac_pair),
        checked("source-mac", 35, "'<mac> <wildcard>'", mac_pair),
        checked("destination-ip", 31, "'<ipv4 address> <wildcard>'", ip_pair),
        checked("source-ip", 31, "'<ipv4 address> <wildcard>'", ip_pair),
        checked("destination-port-range", 11, "any, a port or 'first-last'", ports),
        checked("source-port-range", 11, "any, a port or 'first-last'", ports),
    };
    return match;
}

void put_number_or(unsigned char* at, element_view const& m, char const* attr, uint32_t unset) {
    std::string v = m.value(attr);
    put_number<uint32_t>(at, v.empty() ? unset : static_cast<uint32_t>(m.integer(attr)));
}

void put_macs(unsigned char* at, unsigned char* wildcard_at, std::string const& value) {
    network_mac_address_s mac{}, wildcard{};
    if (value.empty() || !parse_pair(value, mac, wildcard, parse_mac)) return;  // zeroed: no condition
    std::memcpy(at, mac.bytes, 6);
    std::memcpy(wildcard_at, wildcard.bytes, 6);
}

void put_ips(unsigned char* at, unsigned char* wildcard_at, std::string const& value) {
    network_ip_address_s ip{}, wildcard{};
    if (value.empty() || !parse_pair(value, ip, wildcard, parse_ipv4)) {
        std::memset(wildcard_at, 0xFF, 4);  // no condition: any address
        return;
    }
    std::memcpy(at, ip.bytes, 4);
    std::memcpy(wildcard_at, wildcard.bytes, 4);
}

void put_ports(unsigned char* at, std::string const& value) {
    uint32_t low = 0, high = 0;
    if (value.empty() || !parse_ports(value, low, high)) return;
    put_number<uint32_t>(at, low);
    put_number<uint32_t>(at + 4, high);
}

void encode_rule(element_view const& e, unsigned char* r) {
    std::string list;
    int32_t index = 0;
    split_key(e.id, list, index);
    put_text(r + 13, 32, list);
    put_number<int32_t>(r + 45, index);
    r[49] = e.flag("enable") ? 1 : 0;
    std::string action = e.value("action");
    put_number<uint32_t>(r + 50, action == "permit" ? 0u : action == "deny" ? 1u : 2u);

    static node const no_match;
    auto it = e.data.objects.find("match");
    static std::string const no_id;
    element_view m{no_id, it != e.data.objects.end() ? it->second : no_match, e.desc.children.at("match")};
    int32_t protocol = 0;
    if (!parse_protocol(m.value("protocol"), protocol)) protocol = 0;
    put_number<int32_t>(r + 67, protocol);
    put_ips(r + 71, r + 75, m.value("source-ip"));
    put_ips(r + 83, r + 87, m.value("destination-ip"));
    put_macs(r + 95, r + 102, m.value("source-mac"));
    put_macs(r + 110, r + 117, m.value("destination-mac"));
    put_ports(r + 125, m.value("source-port-range"));
    put_ports(r + 133, m.value("destination-port-range"));
    put_number_or(r + 141, m, "dscp", 64);
    put_number_or(r + 145, m, "ipp", 8);
    put_number_or(r + 149, m, "cos", 8);
    put_number_or(r + 153, m, "vid", 4095);
}

bool admit_rule(node const& root, std::string const& key, std::string& error) {
    std::string list;
    int32_t index = 0;
    if (!split_key(key, list, index)) {
        error = "rule key '" + key + "' is not '<access list> <index>'";
        return false;
    }
    auto lists = root.lists.find("access-lists");
    bool exists = lists != root.lists.end() && std::any_of(lists->second.begin(), lists->second.end(),
                                                           [&](auto const& e) { return e.first == list; });
    if (!exists) {
        error = "access list '" + list + "' not found";
        return false;
    }
    static element_list const none;
    auto table = root.lists.find("access-list-entries");
    element_list const& rules = table != root.lists.end() ? table->second : none;
    for (auto const& rule : rules) {
        std::string other;
        int32_t other_index = 0;
        if (split_key(rule.first, other, other_index) && other == list && other_index == index) {
            error = "access list '" + list + "' already has rule " + std::to_string(index);
            return false;
        }
    }
    if (rules.size() >= kSlots) {
        error = "Maximum number of access list rules (" + std::to_string(kSlots) + ") reached";
        return false;
    }
    return true;
}

void remove_rules_of(node& root, std::string const& list) {
    auto rules = root.lists.find("access-list-entries");
    if (rules == root.lists.end()) return;
    auto& entries = rules->second;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](auto const& e) {
                                     std::string owner;
                                     int32_t index = 0;
                                     return split_key(e.first, owner, index) && owner == list;
                                 }),
                  entries.end());
}

void register_access_lists() {
    node_desc lists = list_desc(kSlots, 31);
    lists.attrs = {hex_attr("description", 255)};
    lists.on_remove = remove_rules_of;
    register_family("access-lists", std::move(lists));

    node_desc rules = list_desc(0, 31 + 1 + 11);  // the table's limit is admit_rule's, in the device's words
    rules.attrs = {word_attr("action", {"permit", "deny"}, ""), bool_attr("enable", true)};
    rules.children["match"] = match_desc();
    rules.record_size = kSlotSize;
    rules.table_head = kHead;
    rules.table_slots = kSlots;
    rules.encode = encode_rule;
    rules.admit = admit_rule;
    register_family("access-list-entries", std::move(rules));
}

devsim::module const access_lists_module("access lists", register_access_lists);

}  // namespace

}  // namespace devsim::cfg
