// The IP interfaces of the configuration manager and their VRRP instances.
//
// "ip-interfaces|ifaces": elements named by the interface ("bridge 2"), with
// the DHCP relay's attributes (circuit-id, remote-id, relay-action,
// helper-addr-gateway-ip), the object "dhcp-client" (enable, the timers
// timeout, retry, reboot and select_timeout, lease_time taken as "D:HH:MM"
// and kept as "DDD:HH:MM", vendor_class_id and the eight ignore_<option>
// flags), the inner list "static-addrs" of addresses named
// "u<unit> <address>/<length>" (attribute secondary) and the inner list
// "helper-addrs" of the relay's servers (at most 6, named by the address).
// Interface record, 12576 bytes:
//   4      u8        flags: bit 0 valid (set by the machinery)
//   13     u8[9]     interface descriptor (type 13, number 20)
//   662    char[64]  circuit-id
//   726    char[64]  remote-id
//   790    u32       relay-action: 1 replace, 2 keep, 3 drop
//   799    u8[36]    helper-addr-gateway-ip; version 0 when unset
//   848    u8        dhcp-client enable (1 true)
//   885    i32       dhcp-client timeout, 889 retry, 893 reboot, 897 select_timeout
//   901    i32       dhcp-client lease_time in seconds
//   905    char[32]  dhcp-client vendor_class_id
//   937..944 u8      ignore tftp_server, netbios_nameserver, vendor_specific,
//                    classful_static_route, classless_static_route,
//                    domain_name, dns_nameserver, router (1 true)
//   10863  char[32]  bras-object-group-name
//   11213  u8        mdns-reflector (1 true)
// Static address record, 58 bytes:
//   4      u8        flags: bit 0 valid
//   13     i32       cluster unit
//   17     u8[36]    address
//   53     i32       prefix length
//   57     u8        secondary (1 true)
// Helper address record, 49 bytes:
//   4      u8        flags: bit 0 valid
//   13     u8[36]    address
//
// Static addresses are removed by unit with the filter "version ipv4 unit <u>".
//
// "ip-interfaces|vrrps": instances named "ipv4 <vrrp id> bridge <N>" (VRRP id
// 1 to 255, on a bridge whose IP interface exists; a second create of one is
// refused with "vrrp <id> is already configured on bridge <N>"); the filter
// "ip_all vrrp_id local" selects them all. Inner lists "priorities" (elements
// "u<unit>", attribute priority; the filter "units <unit>" selects one unit)
// and "virtual-ips" (elements "<address>/<length>").
// VRRP record, 1378 bytes:
//   4      u8        flags: bit 0 valid
//   20     u16       bridge number N
//   26     i32       VRRP id
//   30     u8        enable (1 true)
//   31     u32       version (2 or 3)
//   295    u8        nopreempt (1 true)
//   296    i32       preempt-delay
//   300    i32       adversity
//   304    i32       group; 0 when unset
//   312    char[517] authentication-key, encrypted form
//   832    u32       authentication-algorithm: 1 md5, 2 cleartext
//   836    u8[36]    source-ip; version 0 when unset
//   872    i32       garp-delay
//   876    i32       garp-repeat
//   880    i32       garp-refresh; 0 when unset
//   884    i32       garp-refresh-repeat
//   888    u8[36]    primary-virtual-ip address
//   924    u32       its prefix length; 0xFFFFFFFF when none is given
//   928    u8        force-up (1 true)
// Priority record, 21 bytes:
//   4      u8        flags: bit 0 valid
//   13     i32       cluster unit
//   17     i32       priority
// Virtual address record, 53 bytes:
//   4      u8        flags: bit 0 valid
//   13     u8[36]    address
//   49     i32       prefix length
#include "cfg/families/ip_interfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cfg/datastore.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"
#include "qivconfig_iface.h"

namespace devsim::cfg {

namespace {

constexpr size_t kIfaceRecordSize = 12576;
constexpr size_t kPrefixRecordSize = 58;
constexpr size_t kHelperAddrRecordSize = 49;
constexpr size_t kVrrpRecordSize = 1378;
constexpr size_t kVrrpPriorityRecordSize = 21;
constexpr size_t kVrrpVirtualIpRecordSize = 53;
constexpr uint32_t kNoPrefixLength = 0xFFFFFFFF;

// A whole decimal number of the text, within [min, max].
bool whole_number(std::string const& text, long min, long max, long& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::strtol(text.c_str(), nullptr, 10);
    return out >= min && out <= max;
}

// An address text into the record's address form; "" or an unparsable
// text leaves it unset.
void put_address(unsigned char* at, std::string const& text) {
    network_ip_address_s address;
    network_ip_address_init(&address);
    if (!text.empty() && network_ip_parse_address(text.c_str(), &address) != 0) network_ip_address_init(&address);
    std::memcpy(at, &address, sizeof address);
}

// A lease time "D:HH:MM" (one to three digits of days, hours below 24,
// minutes below 60) in seconds; false when the text is not of that form.
bool lease_seconds(std::string const& text, long& seconds) {
    size_t colon = text.find(':');
    long days = 0, hours = 0, minutes = 0;
    if (colon == std::string::npos || colon == 0 || colon > 3 || text.size() != colon + 6 || text[colon + 3] != ':' ||
        !whole_number(text.substr(0, colon), 0, 999, days) || !whole_number(text.substr(colon + 1, 2), 0, 23, hours) ||
        !whole_number(text.substr(colon + 4, 2), 0, 59, minutes))
        return false;
    seconds = days * 86400 + hours * 3600 + minutes * 60;
    return true;
}

// The lease time as it is kept: in seconds, spelt "DDD:HH:MM".
attr_desc lease_time_attr() {
    attr_desc a = text_attr("lease_time", 9, "001:00:00");
    a.check = [](std::string const& value, std::string& why) {
        long seconds = 0;
        if (lease_seconds(value, seconds)) return true;
        why = "DDD:HH:MM expected";
        return false;
    };
    a.canonical = [](std::string const& value) {
        long seconds = 0;
        lease_seconds(value, seconds);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%03ld:%02ld:%02ld", seconds / 86400, seconds % 86400 / 3600,
                      seconds % 3600 / 60);
        return std::string(buf);
    };
    return a;
}

// A text that must be an IPv4 or IPv6 address.
bool address_ok(std::string const& value, std::string& why) {
    network_ip_address_s address;
    network_ip_address_init(&address);
    if (network_ip_parse_address(value.c_str(), &address) == 0) return true;
    why = "an address expected";
    return false;
}

// The options the DHCP client can be told to ignore, and their record bytes.
struct ignore_flag {
    char const* attribute;
    size_t offset;
};
ignore_flag const kIgnoreFlags[] = {
    {"ignore_tftp_server", 937},
    {"ignore_netbios_nameserver", 938},
    {"ignore_vendor_specific", 939},
    {"ignore_classful_static_route", 940},
    {"ignore_classless_static_route", 941},
    {"ignore_domain_name", 942},
    {"ignore_dns_nameserver", 943},
    {"ignore_router", 944},
};

node_desc helper_addrs_desc() {
    node_desc d = list_desc(6, 45);
    d.admit = [](node const&, std::string const& id, std::string& error) {
        std::string why;
        if (address_ok(id, why)) return true;
        error = "invalid helper address '" + id + "': " + why;
        return false;
    };
    d.record_size = kHelperAddrRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) { put_address(r + 13, e.id); };
    return d;
}

node_desc static_addrs_desc() {
    node_desc d = list_desc(8, 60);
    d.attrs = {bool_attr("secondary", false)};
    // "version ipv4 unit <u>": the IPv4 addresses of cluster unit u.
    d.match_filter = [](element_view const& e, std::string const& filter) -> std::optional<bool> {
        static std::string const head = "version ipv4 unit ";
        long wanted = 0;
        if (filter.compare(0, head.size(), head) != 0 || !whole_number(filter.substr(head.size()), 0, 4, wanted))
            return std::nullopt;
        int unit = 0;
        network_ip_prefix_s prefix;
        return parse_static_addr_id(e.id, unit, prefix) && unit == wanted &&
               prefix.address.version == NETWORK_IP_VERSION_4;
    };
    d.record_size = kPrefixRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        int unit = 0;
        network_ip_prefix_s prefix;
        network_ip_prefix_init(&prefix);
        if (!parse_static_addr_id(e.id, unit, prefix)) return;
        put_number<int32_t>(r + 13, unit);
        std::memcpy(r + 17, &prefix.address, sizeof prefix.address);
        put_number<int32_t>(r + 53, prefix.length);
        r[57] = e.flag("secondary") ? 1 : 0;
    };
    return d;
}

node_desc dhcp_client_desc() {
    node_desc d = object_desc();
    d.attrs = {
        bool_attr("enable", false),
        int_attr("timeout", 1, 86400, 60),
        int_attr("retry", 1, 86400, 300),
        int_attr("reboot", 1, 86400, 10),
        int_attr("select_timeout", 0, 60, 0),
        lease_time_attr(),
        text_attr("vendor_class_id", 31, "router"),
    };
    for (auto const& flag : kIgnoreFlags) d.attrs.push_back(bool_attr(flag.attribute, false));
    return d;
}

void register_ifaces() {
    node_desc d = list_desc(4000, 63);
    attr_desc gateway = text_attr("helper-addr-gateway-ip", 45);
    gateway.check = address_ok;
    d.attrs = {
        text_attr("bras-object-group-name", 31),
        bool_attr("mdns-reflector", false),
        text_attr("circuit-id", 63),
        text_attr("remote-id", 63),
        word_attr("relay-action", {"replace", "keep", "drop"}, "replace"),
        gateway,
    };
    d.children["dhcp-client"] = dhcp_client_desc();
    d.children["static-addrs"] = static_addrs_desc();
    d.children["helper-addrs"] = helper_addrs_desc();
    d.record_size = kIfaceRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        QIVconfig_iface_desc_s desc;
        QIVconfig_iface_desc_init(&desc);
        QIVconfig_iface_parse_desc(e.id.c_str(), &desc);
        std::memcpy(r + 13, &desc, sizeof desc);
        static node const unset;
        auto child = e.data.objects.find("dhcp-client");
        element_view dhcp{e.id, child != e.data.objects.end() ? child->second : unset,
                          e.desc.children.at("dhcp-client")};
        put_text(r + 662, 64, e.value("circuit-id"));
        put_text(r + 726, 64, e.value("remote-id"));
        std::string const action = e.value("relay-action");
        put_number<uint32_t>(r + 790, action == "keep" ? 2u : action == "drop" ? 3u : 1u);
        put_address(r + 799, e.value("helper-addr-gateway-ip"));
        r[848] = dhcp.flag("enable") ? 1 : 0;
        put_number<int32_t>(r + 885, static_cast<int32_t>(dhcp.integer("timeout")));
        put_number<int32_t>(r + 889, static_cast<int32_t>(dhcp.integer("retry")));
        put_number<int32_t>(r + 893, static_cast<int32_t>(dhcp.integer("reboot")));
        put_number<int32_t>(r + 897, static_cast<int32_t>(dhcp.integer("select_timeout")));
        long lease = 0;
        lease_seconds(dhcp.value("lease_time"), lease);
        put_number<int32_t>(r + 901, static_cast<int32_t>(lease));
        put_text(r + 905, 32, dhcp.value("vendor_class_id"));
        for (auto const& flag : kIgnoreFlags) r[flag.offset] = dhcp.flag(flag.attribute) ? 1 : 0;
        put_text(r + 10863, 32, e.value("bras-object-group-name"));
        r[11213] = e.flag("mdns-reflector") ? 1 : 0;
    };
    register_family("ip-interfaces|ifaces", std::move(d));
}

// "ipv4 <vrrp id> bridge <N>".
bool parse_vrrp_key(std::string const& key, long& vrrp_id, long& bridge) {
    static std::string const head = "ipv4 ";
    static std::string const middle = " bridge ";
    if (key.compare(0, head.size(), head) != 0) return false;
    size_t at = key.find(middle, head.size());
    if (at == std::string::npos) return false;
    return whole_number(key.substr(head.size(), at - head.size()), 1, 255, vrrp_id) &&
           whole_number(key.substr(at + middle.size()), 1, 250, bridge);
}

node_desc vrrp_priorities_desc() {
    node_desc d = list_desc(254, 11);
    d.attrs = {int_attr("priority", 1, 254, 100)};
    d.match_filter = [](element_view const& e, std::string const& filter) -> std::optional<bool> {
        static std::string const head = "units ";
        if (filter.compare(0, head.size(), head) != 0) return std::nullopt;
        return e.id == "u" + filter.substr(head.size());
    };
    d.record_size = kVrrpPriorityRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        long unit = 0;
        if (e.id.size() < 2 || e.id[0] != 'u' || !whole_number(e.id.substr(1), 0, 999999999, unit)) return;
        put_number<int32_t>(r + 13, static_cast<int32_t>(unit));
        put_number<int32_t>(r + 17, static_cast<int32_t>(e.integer("priority")));
    };
    return d;
}

node_desc vrrp_virtual_ips_desc() {
    node_desc d = list_desc(7, 49);
    d.record_size = kVrrpVirtualIpRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        network_ip_prefix_s prefix;
        network_ip_prefix_init(&prefix);
        if (network_ip_parse_prefix(e.id.c_str(), &prefix) != 0) return;
        std::memcpy(r + 13, &prefix.address, sizeof prefix.address);
        put_number<int32_t>(r + 49, prefix.length);
    };
    return d;
}

void register_vrrps() {
    node_desc d = list_desc(255, 40);
    attr_desc group = int_attr("group", 1, 32, 1);
    group.default_value = "";  // unset: no group
    attr_desc refresh = int_attr("garp-refresh", 1, 65535, 1);
    refresh.default_value = "";  // unset: no refresh
    d.attrs = {
        bool_attr("enable", false),
        word_attr("version", {"2", "3"}, "2"),
        bool_attr("nopreempt", false),
        int_attr("preempt-delay", 0, 1000, 0),
        int_attr("adversity", 1, 255, 1),
        group,
        secret_attr("authentication-key", 8),
        word_attr("authentication-algorithm", {"md5", "cleartext"}, "md5"),
        text_attr("source-ip", 45),
        int_attr("garp-delay", 1, 60, 5),
        int_attr("garp-repeat", 1, 60, 1),
        refresh,
        int_attr("garp-refresh-repeat", 1, 60, 1),
        text_attr("primary-virtual-ip", 49),
        bool_attr("force-up", false),
    };
    d.admit = [](node const& owner, std::string const& key, std::string& error) {
        long vrrp_id = 0;
        long bridge = 0;
        if (!parse_vrrp_key(key, vrrp_id, bridge)) {
            error = "invalid vrrp '" + key + "': ipv4 <1-255> bridge <1-250> expected";
            return false;
        }
        std::string const iface = "bridge " + std::to_string(bridge);
        auto ifaces = owner.lists.find("ifaces");
        if (ifaces == owner.lists.end() || std::none_of(ifaces->second.begin(), ifaces->second.end(),
                                                        [&](auto const& e) { return e.first == iface; })) {
            error = iface + " does not exist";
            return false;
        }
        return true;
    };
    d.recreate = [](node const&, std::string const& key, std::string& error) {
        long vrrp_id = 0;
        long bridge = 0;
        parse_vrrp_key(key, vrrp_id, bridge);
        error = "vrrp " + std::to_string(vrrp_id) + " is already configured on bridge " + std::to_string(bridge);
        return false;
    };
    d.children["priorities"] = vrrp_priorities_desc();
    d.children["virtual-ips"] = vrrp_virtual_ips_desc();
    d.match_filter = [](element_view const&, std::string const& filter) -> std::optional<bool> {
        if (filter == "ip_all vrrp_id local") return true;
        return std::nullopt;
    };
    d.record_size = kVrrpRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        long vrrp_id = 0;
        long bridge = 0;
        if (!parse_vrrp_key(e.id, vrrp_id, bridge)) return;
        put_number<uint16_t>(r + 20, static_cast<uint16_t>(bridge));
        put_number<int32_t>(r + 26, static_cast<int32_t>(vrrp_id));
        r[30] = e.flag("enable") ? 1 : 0;
        put_number<uint32_t>(r + 31, static_cast<uint32_t>(e.integer("version")));
        r[295] = e.flag("nopreempt") ? 1 : 0;
        put_number<int32_t>(r + 296, static_cast<int32_t>(e.integer("preempt-delay")));
        put_number<int32_t>(r + 300, static_cast<int32_t>(e.integer("adversity")));
        put_number<int32_t>(r + 304, static_cast<int32_t>(e.integer("group")));
        put_text(r + 312, 517, e.value("authentication-key"));
        put_number<uint32_t>(r + 832, e.value("authentication-algorithm") == "cleartext" ? 2u : 1u);
        put_address(r + 836, e.value("source-ip"));
        put_number<int32_t>(r + 872, static_cast<int32_t>(e.integer("garp-delay")));
        put_number<int32_t>(r + 876, static_cast<int32_t>(e.integer("garp-repeat")));
        put_number<int32_t>(r + 880, static_cast<int32_t>(e.integer("garp-refresh")));
        put_number<int32_t>(r + 884, static_cast<int32_t>(e.integer("garp-refresh-repeat")));
        std::string primary = e.value("primary-virtual-ip");
        size_t slash = primary.find('/');
        network_ip_prefix_s prefix;
        network_ip_prefix_init(&prefix);
        if (slash != std::string::npos && network_ip_parse_prefix(primary.c_str(), &prefix) == 0) {
            std::memcpy(r + 888, &prefix.address, sizeof prefix.address);
            put_number<uint32_t>(r + 924, static_cast<uint32_t>(prefix.length));
        } else {
            put_address(r + 888, slash == std::string::npos ? primary : std::string());
            put_number<uint32_t>(r + 924, kNoPrefixLength);
        }
        r[928] = e.flag("force-up") ? 1 : 0;
    };
    register_family("ip-interfaces|vrrps", std::move(d));
}

devsim::module const ip_interfaces_module("IP interfaces", [] {
    register_ifaces();
    register_vrrps();
});

}  // namespace

bool parse_static_addr_id(std::string const& id, int& unit, network_ip_prefix_s& prefix) {
    size_t blank = id.find(' ');
    long u = 0;
    if (id.size() < 2 || id[0] != 'u' || blank == std::string::npos || !whole_number(id.substr(1, blank - 1), 0, 4, u))
        return false;
    std::string text = id.substr(blank + 1);
    if (text.find('/') == std::string::npos) return false;
    network_ip_prefix_s parsed;
    network_ip_prefix_init(&parsed);
    if (network_ip_parse_prefix(text.c_str(), &parsed) != 0) return false;
    unit = static_cast<int>(u);
    prefix = parsed;
    return true;
}

}  // namespace devsim::cfg
