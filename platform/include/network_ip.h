// The device's address library: binary forms of IP addresses, prefixes,
// ranges, ports and MAC addresses as the daemons keep them in their records,
// and their text forms.
//
// Text forms:
//   address        IPv4 dotted quad "192.168.1.1", IPv6 in its compressed
//                  lower-case form "fe80::1"; parsing also accepts a host
//                  name ("radius.example.net", version 4)
//   prefix         "<address>/<length>"; IPv4 also "<address>/<dotted mask>"
//   address range  "<first>-<last>", both of one version, first <= last
//   address, port  IPv4 "<address>:<port>", IPv6 "[<address>]:<port>"
//   port range     "<first>-<last>", or "<port>" when both are the same
//   MAC address    "aa:bb:cc:dd:ee:ff" (parsing also takes "-" separators and
//                  upper case)
// Parse functions return 0 on success and -1 on failure; stringize functions
// return 0 on success and -1 when the record holds nothing printable or the
// buffer is too small (the buffer then holds the empty text).
#pragma once

#include <cstddef>
#include <cstdint>

// Versions, the first 32-bit word of every address record.
enum network_ip_version_e : uint32_t {
    NETWORK_IP_VERSION_NONE = 0,
    NETWORK_IP_VERSION_4 = 1,
    NETWORK_IP_VERSION_6 = 2,
    NETWORK_IP_VERSION_HOSTNAME = 4,  // a parsed host name; its text is not kept
};

using network_ip_port_e = uint32_t;
using network_ip_protocol_e = uint32_t;

#pragma pack(push, 1)
// 36 bytes. IPv4 uses bytes[0..3], IPv6 all 16, both in network order.
struct network_ip_address_s {
    uint32_t version;
    uint8_t bytes[16];
    uint8_t reserved[16];
};

// 40 bytes; length -1 means no prefix.
struct network_ip_prefix_s {
    network_ip_address_s address;
    int32_t length;
};

// 72 bytes.
struct network_ip_address_range_s {
    network_ip_address_s first;
    network_ip_address_s last;
};

// 40 bytes.
struct network_ip_address_port_s {
    network_ip_address_s address;
    network_ip_port_e port;
};

// 8 bytes.
struct network_ip_port_range_s {
    network_ip_port_e first;
    network_ip_port_e last;
};

// 6 bytes.
struct network_mac_address_s {
    uint8_t bytes[6];
};
#pragma pack(pop)

static_assert(sizeof(network_ip_address_s) == 36, "address is 36 bytes");
static_assert(offsetof(network_ip_address_s, bytes) == 4, "address bytes at 4");
static_assert(sizeof(network_ip_prefix_s) == 40, "prefix is 40 bytes");
static_assert(offsetof(network_ip_prefix_s, length) == 36, "prefix length at 36");
static_assert(sizeof(network_ip_address_range_s) == 72, "range is 72 bytes");
static_assert(sizeof(network_ip_address_port_s) == 40, "address and port is 40 bytes");
static_assert(offsetof(network_ip_address_port_s, port) == 36, "port at 36");
static_assert(sizeof(network_ip_port_range_s) == 8, "port range is 8 bytes");
static_assert(sizeof(network_mac_address_s) == 6, "MAC is 6 bytes");

// Sizes of text buffers that always hold a text form, NUL included.
constexpr size_t NETWORK_IP_ADDRESS_STR_LEN = 46;
constexpr size_t NETWORK_IP_PREFIX_STR_LEN = 50;
constexpr size_t NETWORK_IP_ADDRESS_RANGE_STR_LEN = 92;
constexpr size_t NETWORK_IP_ADDRESS_PORT_STR_LEN = 57;
constexpr size_t NETWORK_IP_PORT_RANGE_STR_LEN = 22;
constexpr size_t NETWORK_MAC_ADDRESS_STR_LEN = 18;

// Addresses. An address is valid when its version is 1 or 2.
bool network_ip_version_is_valid(uint32_t version);
bool network_ip_address_is_valid(network_ip_address_s const* address);
void network_ip_address_init(network_ip_address_s* address);
int network_ip_parse_address(char const* text, network_ip_address_s* address);
int network_ip_stringize_address(network_ip_address_s const* address, char* buf, size_t len);

// Prefixes. A prefix is a subnet when no host bits are set.
void network_ip_prefix_init(network_ip_prefix_s* prefix);
int network_ip_parse_prefix(char const* text, network_ip_prefix_s* prefix);
bool network_ip_prefix_is_subnet(network_ip_prefix_s const* prefix);
int network_ip_stringize_prefix_route(network_ip_prefix_s const* prefix, char* buf, size_t len);

// Address ranges.
void network_ip_address_range_init(network_ip_address_range_s* range);
int network_ip_address_range_parse(char const* text, network_ip_address_range_s* range);
int network_ip_address_range_stringize(network_ip_address_range_s const* range, char* buf, size_t len);

// Address and port (port 1 to 65535). Note the buffer comes first when printing.
void network_ip_address_port_init(network_ip_address_port_s* record);
int network_ip_parse_address_port(char const* text, network_ip_address_port_s* record);
int network_ip_stringize_address_port(char* buf, size_t len, network_ip_address_port_s const* record);

// Port ranges (ports 1 to 65535, first <= last).
int network_ip_port_range_parse(char const* text, network_ip_port_range_s* range);
int network_ip_port_range_stringize(network_ip_port_range_s const* range, char* buf, size_t len);

// MAC addresses. The all-zero MAC is null; a group (multicast or broadcast)
// MAC is not valid as a station or device address.
bool network_mac_address_is_null(network_mac_address_s const* mac);
bool network_mac_address_is_valid(network_mac_address_s const* mac);
int network_mac_address_parse(char const* text, network_mac_address_s* mac);
int network_mac_address_stringize(network_mac_address_s const* mac, char* buf, size_t len);
