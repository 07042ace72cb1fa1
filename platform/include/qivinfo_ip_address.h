// Records of the operational-information service's IP addresses, one per
// address in the reply to "ip-addresses|#|OBJ_GET_BY_FILTER|<filter>". No
// flag byte: every record of a reply is an address. Only the bytes the
// management front-end reads are named; numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"
#include "qivconfig_iface.h"

#pragma pack(push, 1)
struct QIVinfo_ip_address_s {
    uint8_t reserved0[17];
    network_ip_address_s address;
    int32_t length;  // prefix length; -1: none
    uint8_t reserved57[4];
    QIVconfig_iface_desc_s desc;  // type at 61, number at 68
    uint8_t reserved70[32];
};
#pragma pack(pop)

static_assert(sizeof(QIVinfo_ip_address_s) == 102, "IP address record is 102 bytes");
static_assert(offsetof(QIVinfo_ip_address_s, address) == 17, "address at 17");
static_assert(offsetof(QIVinfo_ip_address_s, length) == 53, "prefix length at 53");
static_assert(offsetof(QIVinfo_ip_address_s, desc) == 61, "interface descriptor at 61");
static_assert(offsetof(QIVinfo_ip_address_s, desc) + offsetof(QIVconfig_iface_desc_s, number) == 68,
              "interface number at 68");

// A reply holds 1 to QIVINFO_IP_ADDRESSES_MAX records.
constexpr size_t QIVINFO_IP_ADDRESSES_MAX = 32000;
