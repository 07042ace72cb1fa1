// The bridges of the configuration manager: list "bridges", elements
// "bridge N" (N 1 to 250).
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
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"
#include "network_ip.h"
#include "qivconfig_iface.h"

namespace devsim::cfg {

namespace {

constexpr size_t kBridgeRecordSize = 2183;
constexpr uint32_t kNoVlan = 4095;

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
