// Records of the configuration manager's built-in RADIUS server: the global
// object "radius", its lists "nases", "upstream-servers", "upstream-pools"
// (each pool with its inner list "upstream-servers"), "domains" and
// "virtual-servers" (with its inner list "ssid-profiles"). Only the
// bytes the management front-end reads are named; the rest is the
// configuration library's. Text fields are NUL-terminated within their width;
// numbers are little-endian and, the records being packed, may be unaligned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "network_ip.h"

constexpr size_t QIVCONFIG_RADIUS_NASES_MAX = 100;
constexpr size_t QIVCONFIG_RADIUS_UPSTREAM_SERVERS_MAX = 40;
constexpr size_t QIVCONFIG_RADIUS_UPSTREAM_POOLS_MAX = 10;
constexpr size_t QIVCONFIG_RADIUS_UPSTREAM_POOL_MEMBERS_MAX = 4;
constexpr size_t QIVCONFIG_RADIUS_DOMAINS_MAX = 64;
constexpr size_t QIVCONFIG_RADIUS_VSERVERS_MAX = 1;
constexpr size_t QIVCONFIG_RADIUS_VSERVER_SSID_PROFILES_MAX = 100;

// How the virtual server answers: itself, or through its upstream pool.
enum QIVconfig_radius_vserver_mode_e : uint32_t {
    QIVCONFIG_RADIUS_VSERVER_MODE_LOCAL = 0,
    QIVCONFIG_RADIUS_VSERVER_MODE_PROXY = 1,
};

// What an upstream server is asked for.
enum QIVconfig_radius_upstream_server_server_type_e : uint32_t {
    QIVCONFIG_RADIUS_UPSTREAM_SERVER_AUTH = 0,
    QIVCONFIG_RADIUS_UPSTREAM_SERVER_ACCT = 1,
    QIVCONFIG_RADIUS_UPSTREAM_SERVER_ALL = 2,
};

#pragma pack(push, 1)
// The global object: the whole payload of the reply to "<mode>|radius|#|OBJ_GET".
struct QIVconfig_radius_s {
    uint8_t reserved0[13];
    uint8_t enable;  // non-zero: the server runs
    uint8_t reserved14[4];
    char crypto_private_key[32];  // the key, certificate and CA certificate in use
    char crypto_cert[32];
    char crypto_ca[32];
    char servers_ldap_profile[32];  // the LDAP profile the server uses
    uint8_t reserved146[1785];
};

// One NAS client of "radius|nases".
struct QIVconfig_radius_nas_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a NAS client
    uint8_t reserved5[8];
    char id[236];
    network_ip_address_s network;  // the network's address
    int32_t prefix_length;
    uint8_t reserved289[4];
    char key[517];  // in the device's encrypted form
    uint8_t reserved810[3];
};

// One upstream server of "radius|upstream-servers".
struct QIVconfig_radius_upstream_server_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an upstream server
    uint8_t reserved5[8];
    char id[236];
    uint32_t server_type;  // QIVconfig_radius_upstream_server_server_type_e
    uint8_t reserved253[1];
    uint32_t port;
    uint8_t reserved258[4];
    char key[517];  // in the device's encrypted form
    uint8_t reserved779[3];
    uint32_t priority;
    char host[236];  // host name or address, plain text
    uint8_t reserved1022[693];
};

// One pool of "radius|upstream-pools".
struct QIVconfig_radius_upstream_pool_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a pool
    uint8_t reserved5[8];
    char id[236];
    uint32_t server_type;  // QIVconfig_radius_upstream_server_server_type_e
    uint8_t reserved253[45];
};

// One member of a pool's "upstream-servers": the upstream server's id.
struct QIVconfig_radius_upstream_pool_upstream_server_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a member
    uint8_t reserved5[8];
    char id[236];
};

// One domain of "radius|domains".
struct QIVconfig_radius_domain_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a domain
    uint8_t reserved5[8];
    char id[236];
    uint32_t tls_mode;  // 1: on; any other value: off
    uint8_t reserved253[32781];
};

// The virtual server, the one element of "radius|virtual-servers".
struct QIVconfig_radius_vserver_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds a virtual server
    uint8_t reserved5[8];
    char id[236];
    uint8_t enable;
    network_ip_port_e auth_port;
    network_ip_port_e acct_port;
    network_ip_port_e das_port;
    uint8_t das_enable;
    char nas_object_group[32];  // "" when the NAS address is given directly
    network_ip_address_s nas_ip_address;
    uint32_t mode;  // QIVconfig_radius_vserver_mode_e
    char proxy_pool[236];
    uint8_t reserved571[813];
};

// One SSID override of the virtual server's "ssid-profiles", named after
// the WLAN SSID profile it overrides.
struct QIVconfig_radius_vserver_ssid_profile_s {
    uint8_t reserved0[4];
    uint8_t flags;  // bit 0: the record holds an override
    uint8_t reserved5[8];
    char id[236];
    char nas_object_group[32];
    network_ip_address_s nas_ip_address;
    uint32_t mode;  // QIVconfig_radius_vserver_mode_e
    char proxy_pool[236];
};
#pragma pack(pop)

static_assert(sizeof(QIVconfig_radius_s) == 1931, "RADIUS server record is 1931 bytes");
static_assert(offsetof(QIVconfig_radius_s, enable) == 13, "enable at 13");
static_assert(offsetof(QIVconfig_radius_s, crypto_private_key) == 18, "private key at 18");
static_assert(offsetof(QIVconfig_radius_s, crypto_cert) == 50, "certificate at 50");
static_assert(offsetof(QIVconfig_radius_s, crypto_ca) == 82, "CA certificate at 82");
static_assert(offsetof(QIVconfig_radius_s, servers_ldap_profile) == 114, "LDAP profile at 114");

static_assert(sizeof(QIVconfig_radius_nas_s) == 813, "NAS record is 813 bytes");
static_assert(offsetof(QIVconfig_radius_nas_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_radius_nas_s, id) == 13, "id at 13");
static_assert(offsetof(QIVconfig_radius_nas_s, network) == 249, "network at 249");
static_assert(offsetof(QIVconfig_radius_nas_s, prefix_length) == 285, "prefix length at 285");
static_assert(offsetof(QIVconfig_radius_nas_s, key) == 293, "key at 293");

static_assert(sizeof(QIVconfig_radius_upstream_server_s) == 1715, "upstream server record is 1715 bytes");
static_assert(offsetof(QIVconfig_radius_upstream_server_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_radius_upstream_server_s, id) == 13, "id at 13");
static_assert(offsetof(QIVconfig_radius_upstream_server_s, server_type) == 249, "server type at 249");
static_assert(offsetof(QIVconfig_radius_upstream_server_s, port) == 254, "port at 254");
static_assert(offsetof(QIVconfig_radius_upstream_server_s, key) == 262, "key at 262");
static_assert(offsetof(QIVconfig_radius_upstream_server_s, priority) == 782, "priority at 782");
static_assert(offsetof(QIVconfig_radius_upstream_server_s, host) == 786, "host at 786");

static_assert(sizeof(QIVconfig_radius_upstream_pool_s) == 298, "pool record is 298 bytes");
static_assert(offsetof(QIVconfig_radius_upstream_pool_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_radius_upstream_pool_s, id) == 13, "id at 13");
static_assert(offsetof(QIVconfig_radius_upstream_pool_s, server_type) == 249, "server type at 249");

static_assert(sizeof(QIVconfig_radius_upstream_pool_upstream_server_s) == 249, "pool member record is 249 bytes");
static_assert(offsetof(QIVconfig_radius_upstream_pool_upstream_server_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_radius_upstream_pool_upstream_server_s, id) == 13, "id at 13");

static_assert(sizeof(QIVconfig_radius_domain_s) == 33034, "domain record is 33034 bytes");
static_assert(offsetof(QIVconfig_radius_domain_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_radius_domain_s, id) == 13, "id at 13");
static_assert(offsetof(QIVconfig_radius_domain_s, tls_mode) == 249, "TLS mode at 249");

static_assert(sizeof(QIVconfig_radius_vserver_s) == 1384, "virtual server record is 1384 bytes");
static_assert(offsetof(QIVconfig_radius_vserver_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_radius_vserver_s, id) == 13, "id at 13");
static_assert(offsetof(QIVconfig_radius_vserver_s, enable) == 249, "enable at 249");
static_assert(offsetof(QIVconfig_radius_vserver_s, auth_port) == 250, "authentication port at 250");
static_assert(offsetof(QIVconfig_radius_vserver_s, acct_port) == 254, "accounting port at 254");
static_assert(offsetof(QIVconfig_radius_vserver_s, das_port) == 258, "DAS port at 258");
static_assert(offsetof(QIVconfig_radius_vserver_s, das_enable) == 262, "DAS switch at 262");
static_assert(offsetof(QIVconfig_radius_vserver_s, nas_object_group) == 263, "NAS group at 263");
static_assert(offsetof(QIVconfig_radius_vserver_s, nas_ip_address) == 295, "NAS address at 295");
static_assert(offsetof(QIVconfig_radius_vserver_s, mode) == 331, "mode at 331");
static_assert(offsetof(QIVconfig_radius_vserver_s, proxy_pool) == 335, "pool at 335");

static_assert(sizeof(QIVconfig_radius_vserver_ssid_profile_s) == 557, "SSID override record is 557 bytes");
static_assert(offsetof(QIVconfig_radius_vserver_ssid_profile_s, flags) == 4, "flags at 4");
static_assert(offsetof(QIVconfig_radius_vserver_ssid_profile_s, id) == 13, "id at 13");
static_assert(offsetof(QIVconfig_radius_vserver_ssid_profile_s, nas_object_group) == 249, "NAS group at 249");
static_assert(offsetof(QIVconfig_radius_vserver_ssid_profile_s, nas_ip_address) == 281, "NAS address at 281");
static_assert(offsetof(QIVconfig_radius_vserver_ssid_profile_s, mode) == 317, "mode at 317");
static_assert(offsetof(QIVconfig_radius_vserver_ssid_profile_s, proxy_pool) == 321, "pool at 321");

// "local" or "proxy"; NULL for a value outside the enumeration.
char const* QIVconfig_radius_vserver_mode_stringize(uint32_t value);

// "auth", "acct" or "all"; NULL for a value outside the enumeration.
char const* QIVconfig_radius_upstream_server_server_type_stringize(uint32_t value);
