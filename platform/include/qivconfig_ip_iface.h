// Records of the configuration manager for IP interfaces: one interface
// record per element of "ip-interfaces|ifaces" (with its DHCP client and relay
// settings), one prefix record per static address of an interface
// ("ip-interfaces|ifaces|<name>|static-addrs"), one helper address record per
// server of its DHCP relay ("...|<name>|helper-addrs"), one VRRP record per
// instance of "ip-interfaces|vrrps". Only the bytes the management front-end
// reads are named; the rest of each record is the configuration library's.
// Text fields are NUL-terminated within their width; numbers are
// little-endian. An instance's priorities and virtual addresses are read from
// its inner lists, one record per element.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"
#include "qivconfig_iface.h"

enum QIVconfig_vrrp_authentication_algorithm_e : uint32_t {
    QIVCONFIG_VRRP_AUTHENTICATION_ALGORITHM_MD5 = 1,
    QIVCONFIG_VRRP_AUTHENTICATION_ALGORITHM_CLEARTEXT = 2,
};

constexpr uint32_t QIVCONFIG_VRRP_NO_PREFIX_LENGTH = 0xFFFFFFFF;

// What the DHCP relay does with a relay-agent information option that a
// relayed request already carries.
enum QIVconfig_ip_iface_relay_action_e : uint32_t {
    QIVCONFIG_IP_IFACE_RELAY_ACTION_REPLACE = 1,
    QIVCONFIG_IP_IFACE_RELAY_ACTION_KEEP = 2,
    QIVCONFIG_IP_IFACE_RELAY_ACTION_DROP = 3,
};

#pragma pack(push, 1)
struct QIVconfig_ip_iface_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an interface
    uint8_t reserved5[8];
    QIVconfig_iface_desc_s desc;  // type at 13, number at 20
    uint8_t reserved22[640];
    char circuit_id[64];    // DHCP relay: circuit id format
    char remote_id[64];     // DHCP relay: remote id format
    uint32_t relay_action;  // QIVconfig_ip_iface_relay_action_e
    uint8_t reserved794[5];
    network_ip_address_s helper_addr_gateway_ip;  // DHCP relay gateway; unset when not valid
    uint8_t reserved835[13];
    uint8_t dhcp_client_enable;  // non-zero: the DHCP client is on
    uint8_t reserved849[36];
    int32_t dhcp_timeout;  // DHCP client timers, seconds
    int32_t dhcp_retry;
    int32_t dhcp_reboot;
    int32_t dhcp_select_timeout;
    int32_t dhcp_lease_time;  // seconds
    char dhcp_vendor_class_id[32];
    // Non-zero: the DHCP client ignores the offered option.
    uint8_t dhcp_ignore_tftp_server;
    uint8_t dhcp_ignore_netbios_nameserver;
    uint8_t dhcp_ignore_vendor_specific;
    uint8_t dhcp_ignore_classful_static_route;
    uint8_t dhcp_ignore_classless_static_route;
    uint8_t dhcp_ignore_domain_name;
    uint8_t dhcp_ignore_dns_nameserver;
    uint8_t dhcp_ignore_router;
    uint8_t reserved945[9918];
    char bras_object_group_name[32];  // subscriber-control object group
    uint8_t reserved10895[318];
    uint8_t mdns_reflector;  // non-zero: mDNS reflector on
    uint8_t reserved11214[1362];
};

// One server the DHCP relay forwards to ("ip-interfaces|ifaces|<name>|helper-addrs").
struct QIVconfig_ip_iface_helper_address_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an address
    uint8_t reserved5[8];
    network_ip_address_s address;
};

struct QIVconfig_ip_iface_prefix_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an address
    uint8_t reserved5[8];
    int32_t unit;  // cluster unit the address belongs to
    network_ip_address_s address;
    int32_t length;     // prefix length
    uint8_t secondary;  // non-zero: a secondary address
};

struct QIVconfig_vrrp_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an instance
    uint8_t reserved5[15];
    uint16_t bridge;  // number of the bridge the instance runs on
    uint8_t reserved22[4];
    int32_t vrrp_id;
    uint8_t enable;  // non-zero: the instance is enabled
    uint32_t version;
    uint8_t reserved35[260];
    uint8_t nopreempt;  // non-zero: preemption off
    int32_t preempt_delay;
    int32_t adversity;  // advertisement timer
    int32_t group;      // 0: none
    uint8_t reserved308[4];
    char authentication_key[517];  // in the form the manager stores it
    uint8_t reserved829[3];
    uint32_t authentication_algorithm;  // QIVconfig_vrrp_authentication_algorithm_e
    network_ip_address_s source_ip;
    int32_t garp_delay;
    int32_t garp_repeat;
    int32_t garp_refresh;  // 0: off
    int32_t garp_refresh_repeat;
    network_ip_address_s primary_virtual_ip;
    uint32_t primary_virtual_ip_length;  // QIVCONFIG_VRRP_NO_PREFIX_LENGTH: none
    uint8_t force_up;                    // non-zero: forced up
    uint8_t reserved929[449];
};

// The priority of one cluster unit ("ip-interfaces|vrrps|<key>|priorities").
struct QIVconfig_vrrp_priority_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a priority
    uint8_t reserved5[8];
    int32_t unit;
    int32_t priority;
};

// One virtual address of an instance ("ip-interfaces|vrrps|<key>|virtual-ips").
struct QIVconfig_vrrp_virtual_ip_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an address
    uint8_t reserved5[8];
    network_ip_address_s address;
    int32_t length;  // prefix length
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_ip_iface_s) == 12576, "interface record is 12576 bytes");
static_assert(offsetof(QIVconfig_ip_iface_s, flags) == 4, "interface flags at 4");
static_assert(offsetof(QIVconfig_ip_iface_s, desc) == 13, "interface descriptor at 13");
static_assert(offsetof(QIVconfig_ip_iface_s, desc) + offsetof(QIVconfig_iface_desc_s, number) == 20,
              "interface number at 20");
static_assert(offsetof(QIVconfig_ip_iface_s, circuit_id) == 662, "relay circuit id at 662");
static_assert(offsetof(QIVconfig_ip_iface_s, remote_id) == 726, "relay remote id at 726");
static_assert(offsetof(QIVconfig_ip_iface_s, relay_action) == 790, "relay action at 790");
static_assert(offsetof(QIVconfig_ip_iface_s, helper_addr_gateway_ip) == 799, "relay gateway at 799");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_client_enable) == 848, "DHCP client at 848");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_timeout) == 885, "DHCP timeout at 885");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_retry) == 889, "DHCP retry at 889");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_reboot) == 893, "DHCP reboot at 893");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_select_timeout) == 897, "DHCP select time-out at 897");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_lease_time) == 901, "DHCP lease time at 901");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_vendor_class_id) == 905, "DHCP vendor class at 905");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_ignore_tftp_server) == 937, "DHCP ignore flags from 937");
static_assert(offsetof(QIVconfig_ip_iface_s, dhcp_ignore_router) == 944, "DHCP ignore flags to 944");
static_assert(offsetof(QIVconfig_ip_iface_s, bras_object_group_name) == 10863, "subscriber control at 10863");
static_assert(offsetof(QIVconfig_ip_iface_s, mdns_reflector) == 11213, "mDNS reflector at 11213");
static_assert(sizeof(QIVconfig_ip_iface_helper_address_s) == 49, "helper address record is 49 bytes");
static_assert(offsetof(QIVconfig_ip_iface_helper_address_s, flags) == 4, "helper address flags at 4");
static_assert(offsetof(QIVconfig_ip_iface_helper_address_s, address) == 13, "helper address at 13");
static_assert(sizeof(QIVconfig_ip_iface_prefix_s) == 58, "static address record is 58 bytes");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, flags) == 4, "static address flags at 4");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, unit) == 13, "cluster unit at 13");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, address) == 17, "address at 17");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, length) == 53, "prefix length at 53");
static_assert(offsetof(QIVconfig_ip_iface_prefix_s, secondary) == 57, "secondary flag at 57");
static_assert(sizeof(QIVconfig_vrrp_s) == 1378, "VRRP record is 1378 bytes");
static_assert(offsetof(QIVconfig_vrrp_s, flags) == 4, "VRRP flags at 4");
static_assert(offsetof(QIVconfig_vrrp_s, bridge) == 20, "VRRP bridge number at 20");
static_assert(offsetof(QIVconfig_vrrp_s, vrrp_id) == 26, "VRRP id at 26");
static_assert(offsetof(QIVconfig_vrrp_s, enable) == 30, "VRRP switch at 30");
static_assert(offsetof(QIVconfig_vrrp_s, version) == 31, "VRRP version at 31");
static_assert(offsetof(QIVconfig_vrrp_s, nopreempt) == 295, "VRRP preemption at 295");
static_assert(offsetof(QIVconfig_vrrp_s, preempt_delay) == 296, "VRRP preemption delay at 296");
static_assert(offsetof(QIVconfig_vrrp_s, adversity) == 300, "VRRP advertisement timer at 300");
static_assert(offsetof(QIVconfig_vrrp_s, group) == 304, "VRRP group at 304");
static_assert(offsetof(QIVconfig_vrrp_s, authentication_key) == 312, "VRRP key at 312");
static_assert(offsetof(QIVconfig_vrrp_s, authentication_algorithm) == 832, "VRRP algorithm at 832");
static_assert(offsetof(QIVconfig_vrrp_s, source_ip) == 836, "VRRP source address at 836");
static_assert(offsetof(QIVconfig_vrrp_s, garp_delay) == 872, "VRRP gratuitous-ARP delay at 872");
static_assert(offsetof(QIVconfig_vrrp_s, garp_repeat) == 876, "VRRP gratuitous-ARP repeat at 876");
static_assert(offsetof(QIVconfig_vrrp_s, garp_refresh) == 880, "VRRP gratuitous-ARP refresh at 880");
static_assert(offsetof(QIVconfig_vrrp_s, garp_refresh_repeat) == 884, "VRRP refresh repeat at 884");
static_assert(offsetof(QIVconfig_vrrp_s, primary_virtual_ip) == 888, "VRRP primary address at 888");
static_assert(offsetof(QIVconfig_vrrp_s, primary_virtual_ip_length) == 924, "VRRP primary length at 924");
static_assert(offsetof(QIVconfig_vrrp_s, force_up) == 928, "VRRP force up at 928");
static_assert(sizeof(QIVconfig_vrrp_priority_s) == 21, "VRRP priority record is 21 bytes");
static_assert(offsetof(QIVconfig_vrrp_priority_s, flags) == 4, "VRRP priority flags at 4");
static_assert(offsetof(QIVconfig_vrrp_priority_s, unit) == 13, "VRRP priority unit at 13");
static_assert(offsetof(QIVconfig_vrrp_priority_s, priority) == 17, "VRRP priority at 17");
static_assert(sizeof(QIVconfig_vrrp_virtual_ip_s) == 53, "VRRP virtual address record is 53 bytes");
static_assert(offsetof(QIVconfig_vrrp_virtual_ip_s, flags) == 4, "VRRP virtual address flags at 4");
static_assert(offsetof(QIVconfig_vrrp_virtual_ip_s, address) == 13, "VRRP virtual address at 13");
static_assert(offsetof(QIVconfig_vrrp_virtual_ip_s, length) == 49, "VRRP virtual address length at 49");

// Most records in one reply.
constexpr size_t QIVCONFIG_IP_IFACES_MAX = 4000;
constexpr size_t QIVCONFIG_IP_IFACE_PREFIXES_MAX = 8;
constexpr size_t QIVCONFIG_IP_IFACE_HELPER_ADDRESSES_MAX = 6;
constexpr size_t QIVCONFIG_VRRPS_MAX = 255;
constexpr size_t QIVCONFIG_VRRP_PRIORITIES_MAX = 254;
constexpr size_t QIVCONFIG_VRRP_VIRTUAL_IPS_MAX = 7;
