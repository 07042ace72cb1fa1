// The IPv4 addresses of the bridges as the operational-information service
// lists them ("ip-addresses|#|OBJ_GET_BY_FILTER|version ipv4 iface all"):
// one 102-byte record per static address of a bridge of the running
// configuration, then one per DHCP lease. No flag byte.
//   17   u8[36]  address
//   53   i32     prefix length; -1 when none
//   61   u8[9]   interface descriptor (type 61, number 68)
//
// The leases are set with the control verb "oi_dhcp_addresses", whose other
// members map a bridge to its address with or without a length:
//   {"cmd": "oi_dhcp_addresses", "bridge 2": "10.0.0.5/24", "bridge 3": "10.0.1.7"}
// Each call replaces the leases; the reply lists them.
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cfg/datastore.h"
#include "cfg/families/ip_interfaces.h"
#include "cfg/record_fields.h"
#include "devsim.h"
#include "network_ip.h"
#include "oi/oi.h"
#include "qivconfig_iface.h"

namespace devsim {

namespace {

constexpr size_t kRecordSize = 102;

// Guarded by state_mutex(): bridge name -> address text.
std::map<std::string, std::string> g_leases;

std::string make_record(QIVconfig_iface_desc_s const& desc, network_ip_prefix_s const& prefix) {
    std::string record(kRecordSize, '\0');
    auto* r = reinterpret_cast<unsigned char*>(&record[0]);
    std::memcpy(r + 17, &prefix.address, sizeof prefix.address);
    cfg::put_number<int32_t>(r + 53, prefix.length);
    std::memcpy(r + 61, &desc, sizeof desc);
    return record;
}

bool parse_lease(std::string const& bridge, std::string const& text, QIVconfig_iface_desc_s& desc,
                 network_ip_prefix_s& prefix) {
    QIVconfig_iface_desc_init(&desc);
    if (QIVconfig_iface_parse_desc(bridge.c_str(), &desc) != 0 || desc.type != QIVCONFIG_IFACE_TYPE_BRIDGE)
        return false;
    network_ip_prefix_init(&prefix);
    if (text.find('/') != std::string::npos) return network_ip_parse_prefix(text.c_str(), &prefix) == 0;
    prefix.length = -1;
    return network_ip_parse_address(text.c_str(), &prefix.address) == 0;
}

reply addresses(frame const&, std::string const&) {
    std::vector<std::string> records;
    cfg::tree const& ru = cfg::running();
    auto bridges = ru.lists.find("bridges");
    auto area = ru.objects.find("ip-interfaces");
    if (bridges != ru.lists.end() && area != ru.objects.end()) {
        auto ifaces = area->second.lists.find("ifaces");
        for (auto const& bridge : bridges->second) {
            if (ifaces == area->second.lists.end()) break;
            QIVconfig_iface_desc_s desc;
            QIVconfig_iface_desc_init(&desc);
            if (QIVconfig_iface_parse_desc(bridge.first.c_str(), &desc) != 0) continue;
            for (auto const& iface : ifaces->second) {
                if (iface.first != bridge.first) continue;
                auto addrs = iface.second.lists.find("static-addrs");
                if (addrs == iface.second.lists.end()) continue;
                for (auto const& addr : addrs->second) {
                    int unit = 0;
                    network_ip_prefix_s prefix;
                    if (cfg::parse_static_addr_id(addr.first, unit, prefix))
                        records.push_back(make_record(desc, prefix));
                }
            }
        }
    }
    for (auto const& lease : g_leases) {
        QIVconfig_iface_desc_s desc;
        network_ip_prefix_s prefix;
        if (parse_lease(lease.first, lease.second, desc, prefix)) records.push_back(make_record(desc, prefix));
    }
    return oi::records_reply(records);
}

json set_leases(json const& req) {
    std::map<std::string, std::string> leases;
    for (auto const& member : req.items()) {
        if (member.key() == "cmd") continue;
        if (!member.value().is_string()) throw std::invalid_argument("a lease is an address text");
        QIVconfig_iface_desc_s desc;
        network_ip_prefix_s prefix;
        std::string text = member.value().get<std::string>();
        if (!parse_lease(member.key(), text, desc, prefix))
            throw std::invalid_argument("not a bridge and an address: " + member.key() + " " + text);
        leases[member.key()] = text;
    }
    g_leases = std::move(leases);
    return json{{"leases", g_leases}};
}

module const ip_addresses_module("IP addresses of the bridges", [] {
    oi::register_query("ip-addresses|", addresses);
    register_control("oi_dhcp_addresses", set_leases);
});

}  // namespace

}  // namespace devsim
