// The bridges of the configuration manager: list "bridges", elements
// "bridge N" (N 1 to 250).
//
// Creating a bridge also creates its IP interface "ip-interfaces|ifaces|bridge
// N"; removing it removes that interface (with everything under it: static
// and helper addresses, DHCP client) and the bridge's VRRP instances
// ("ip-interfaces|vrrps|ipv4 <id> bridge N"). A change is refused when it
// leaves a bridge with a broadcast or multicast MAC address, or a VLAN that
// another bridge has.
//
// Bridge record, 2183 bytes, little-endian:
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    u32        bridge number less one
//   17    u8         enable (1 true)
//   23    char[256]  description (decoded text)
//   279   u32        VLAN id; 4095 when unset
//   283   u8[6]      MAC address
//   290   char[13]   security zone
//   335   u8         firewall_disable (1 true)
//   1048  u32        MTU
//   1057  u8         unknown-unicast-forward (1 true)
//   1072  u8         vrrp-forward-disable (1 true)
//   1073  u8         vrrp-force-forward-vlan (1 true)
//   1075  u8         spanning-tree-enable (1 true)
#include <algorithm>
#include <map>

#include "cfg/datastore.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"
#include "network_ip.h"
#include "qivconfig_iface.h"

namespace devsim::cfg {

namespace {

constexpr size_t kBridgeRecordSize = 2183;
constexpr uint32_t kNoVlan = 4095;

using element_list = std::vector<std::pair<std::string, node>>;

// "bridges" is held by the root, which is the node its rules are given.
element_list& ifaces_of(node& root) { return root.objects["ip-interfaces"].lists["ifaces"]; }

void create_iface(node& root, std::string const& id) {
    auto& ifaces = ifaces_of(root);
    auto it = std::find_if(ifaces.begin(), ifaces.end(), [&](auto const& e) { return e.first == id; });
    if (it == ifaces.end()) ifaces.emplace_back(id, node{});
}

void remove_iface_and_vrrps(node& root, std::string const& id) {
    auto area = root.objects.find("ip-interfaces");
    if (area == root.objects.end()) return;
    auto& lists = area->second.lists;
    std::string const suffix = " " + id;
    auto drop = [&](char const* list, auto const& which) {
        auto l = lists.find(list);
        if (l != lists.end())
            l->second.erase(std::remove_if(l->second.begin(), l->second.end(), which), l->second.end());
    };
    drop("ifaces", [&](auto const& e) { return e.first == id; });
    drop("vrrps", [&](auto const& e) {
        return e.first.compare(0, 5, "ipv4 ") == 0 && e.first.size() > suffix.size() &&
               e.first.compare(e.first.size() - suffix.size(), suffix.size(), suffix) == 0;
    });
}

bool bridges_consistent(node const& root, std::string& error) {
    auto list = root.lists.find("bridges");
    if (list == root.lists.end()) return true;
    node_desc const& desc = schema().children.at("bridges");
    std::map<std::string, int> vlans;
    for (auto const& e : list->second) {
        element_view bridge{e.first, e.second, desc};
        std::string mac_text = bridge.value("mac-address");
        network_mac_address_s mac{};
        if (!mac_text.empty() && network_mac_address_parse(mac_text.c_str(), &mac) == 0) {
            bool broadcast =
                std::all_of(std::begin(mac.bytes), std::end(mac.bytes), [](uint8_t b) { return b == 0xff; });
            if (broadcast || (mac.bytes[0] & 0x01) != 0) {
                error = std::string("check 'mac-address': mac address is ") + (broadcast ? "broadcast" : "multicast");
                return false;
            }
        }
        std::string vlan = bridge.value("vlan");
        if (!vlan.empty() && ++vlans[vlan] > 1) {
            error = "vlan " + vlan + " also used in another bridge";
            return false;
        }
    }
    return true;
}

void register_bridges() {
    node_desc d = list_desc(250, 10);
    attr_desc vlan = int_attr("vlan", 1, 4094, 1);
    vlan.default_value = "";  // unset: no VLAN
    d.attrs = {
        hex_attr("description", 255),
        bool_attr("enable", false),
        vlan,
        int_attr("mtu", 552, 9000, 1500),
        text_attr("mac-address", 17),
        text_attr("security-zone", 12),
        bool_attr("firewall_disable", false),
        bool_attr("unknown-unicast-forward", false),
        bool_attr("spanning-tree-enable", false),
        bool_attr("vrrp-forward-disable", false),
        bool_attr("vrrp-force-forward-vlan", false),
    };
    d.on_create = create_iface;
    d.on_remove = remove_iface_and_vrrps;  // the list is held by the root
    d.check = bridges_consistent;
    d.record_size = kBridgeRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        QIVconfig_iface_desc_s desc;
        QIVconfig_iface_desc_init(&desc);
        QIVconfig_iface_parse_desc(e.id.c_str(), &desc);
        put_number<uint32_t>(r + 13, desc.number > 0 ? desc.number - 1u : 0u);
        r[17] = e.flag("enable") ? 1 : 0;
        put_text(r + 23, 256, e.value("description"));
        put_number<uint32_t>(r + 279, e.value("vlan").empty() ? kNoVlan : static_cast<uint32_t>(e.integer("vlan")));
        network_mac_address_s mac{};
        std::string mac_text = e.value("mac-address");
        if (!mac_text.empty() && network_mac_address_parse(mac_text.c_str(), &mac) != 0) mac = network_mac_address_s{};
        std::memcpy(r + 283, mac.bytes, sizeof mac.bytes);
        put_text(r + 290, 13, e.value("security-zone"));
        r[335] = e.flag("firewall_disable") ? 1 : 0;
        put_number<uint32_t>(r + 1048, static_cast<uint32_t>(e.integer("mtu")));
        r[1057] = e.flag("unknown-unicast-forward") ? 1 : 0;
        r[1072] = e.flag("vrrp-forward-disable") ? 1 : 0;
        r[1073] = e.flag("vrrp-force-forward-vlan") ? 1 : 0;
        r[1075] = e.flag("spanning-tree-enable") ? 1 : 0;
    };
    register_family("bridges", std::move(d));
}

devsim::module const bridges_module("bridges", register_bridges);

}  // namespace

}  // namespace devsim::cfg
