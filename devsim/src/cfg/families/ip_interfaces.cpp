// The IP interfaces of the configuration manager and their VRRP instances.
//
// "ip-interfaces|ifaces": elements named by the interface ("bridge 2"), with
// the object "dhcp-client" (enable) and the inner list "static-addrs" of
// addresses named "u<unit> <address>/<length>" (attribute secondary).
// Interface record, 12576 bytes:
//   4      u8        flags: bit 0 valid (set by the machinery)
//   13     u8[9]     interface descriptor (type 13, number 20)
//   848    u8        dhcp-client enable (1 true)
//   10863  char[32]  bras-object-group-name
//   11213  u8        mdns-reflector (1 true)
// Static address record, 58 bytes:
//   4      u8        flags: bit 0 valid
//   13     i32       cluster unit
//   17     u8[36]    address
//   53     i32       prefix length
//   57     u8        secondary (1 true)
//
// Static addresses are removed by unit with the filter "version ipv4 unit <u>".
//
// "ip-interfaces|vrrps": instances named "ipv4 <vrrp id> bridge <N>"
// (attribute enable); the filter "ip_all vrrp_id local" selects them all.
// VRRP record, 1378 bytes:
//   4      u8        flags: bit 0 valid
//   20     u16       bridge number N
//   26     i32       VRRP id
//   30     u8        enable (1 true)
#include "cfg/families/ip_interfaces.h"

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
constexpr size_t kVrrpRecordSize = 1378;

// A whole decimal number of the text, within [min, max].
bool whole_number(std::string const& text, long min, long max, long& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::strtol(text.c_str(), nullptr, 10);
    return out >= min && out <= max;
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
    d.attrs = {bool_attr("enable", false)};
    return d;
}

void register_ifaces() {
    node_desc d = list_desc(4000, 63);
    d.attrs = {text_attr("bras-object-group-name", 31), bool_attr("mdns-reflector", false)};
    d.children["dhcp-client"] = dhcp_client_desc();
    d.children["static-addrs"] = static_addrs_desc();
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
        r[848] = dhcp.flag("enable") ? 1 : 0;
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

void register_vrrps() {
    node_desc d = list_desc(255, 40);
    d.attrs = {bool_attr("enable", false)};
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
