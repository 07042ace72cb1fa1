// Attributes that hold an IP or MAC address, and their record forms: an IP
// address is the address library's 36-byte record (u32 version, then its
// bytes in network order; unset is all zero), a MAC its 6 bytes (unset is
// all zero).
#pragma once

#include <cstring>
#include <string>

#include "cfg/schema.h"
#include "network_ip.h"

namespace devsim::cfg {

// The address record of a stored text; all zero for "" or a text that does
// not parse.
inline network_ip_address_s address_record(std::string const& stored) {
    network_ip_address_s address{};
    if (!stored.empty() && network_ip_parse_address(stored.c_str(), &address) != 0) address = {};
    return address;
}

// An IPv4 or IPv6 address in its printed form; ATTR_GET answers the record.
inline attr_desc address_attr(std::string name) {
    attr_desc a = text_attr(std::move(name), 45);
    a.check = [](std::string const& value, std::string& why) {
        network_ip_address_s address{};
        if (network_ip_parse_address(value.c_str(), &address) == 0 &&
            (address.version == NETWORK_IP_VERSION_4 || address.version == NETWORK_IP_VERSION_6))
            return true;
        why = "invalid ip address";
        return false;
    };
    a.binary = [](std::string const& stored) {
        network_ip_address_s const address = address_record(stored);
        return std::string(reinterpret_cast<char const*>(&address), sizeof address);
    };
    return a;
}

// A MAC address in its printed form ("00:1a:2b:3c:4d:5e").
inline attr_desc mac_attr(std::string name) {
    attr_desc a = text_attr(std::move(name), 17);
    a.check = [](std::string const& value, std::string& why) {
        network_mac_address_s mac{};
        if (network_mac_address_parse(value.c_str(), &mac) == 0) return true;
        why = "invalid mac address";
        return false;
    };
    return a;
}

inline void put_address(unsigned char* at, std::string const& stored) {
    network_ip_address_s const address = address_record(stored);
    std::memcpy(at, &address, sizeof address);
}

inline void put_mac(unsigned char* at, std::string const& stored) {
    network_mac_address_s mac{};
    if (!stored.empty() && network_mac_address_parse(stored.c_str(), &mac) != 0) mac = {};
    std::memcpy(at, &mac, sizeof mac);
}

}  // namespace devsim::cfg
