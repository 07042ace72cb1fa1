// The built-in RADIUS server of the configuration manager: the object
// "radius" and its lists "radius|nases", "radius|upstream-servers",
// "radius|upstream-pools" (each pool with its inner list "upstream-servers",
// at most four) and "radius|domains".
//
// A change that leaves two NAS clients with overlapping networks is refused
// ("network already in use by radius nas <the other's id>: <network>"), and
// so is one that leaves a pool member naming no upstream server of the
// datastore.
//
// Server record, 1931 bytes:
//   13    u8         enable (1 true)
//   18    char[32]   crypto-private-key
//   50    char[32]   crypto-cert
//   82    char[32]   crypto-ca
//   114   char[32]   servers-ldap-profile
//
// NAS record, 813 bytes (little-endian):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   36 bytes   network address: u32 version (1 IPv4), then its bytes in network order
//   285   i32        prefix length
//   293   char[517]  key, encrypted form
//
// Upstream-server record, 1715 bytes (little-endian):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   u32        server type: 0 auth, 1 acct, 2 all
//   254   u32        port
//   262   char[517]  key, encrypted form
//   782   u32        priority
//   786   char[236]  host (decoded text)
//
// Pool record, 298 bytes:
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   u32        server type, as for upstream servers
// Pool member record, 249 bytes:
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  the upstream server's name
//
// Domain record, 33034 bytes:
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   u32        TLS mode: 1 on, 0 off
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cfg/datastore.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"
#include "network_ip.h"

namespace devsim::cfg {

namespace {

constexpr size_t kServerRecordSize = 1931;
constexpr size_t kNasRecordSize = 813;
constexpr size_t kUpstreamRecordSize = 1715;
constexpr size_t kPoolRecordSize = 298;
constexpr size_t kPoolMemberRecordSize = 249;
constexpr size_t kDomainRecordSize = 33034;
constexpr size_t kNameLength = 235;
constexpr size_t kProfileNameLength = 31;
char const kAnyNetwork[] = "0.0.0.0/0";

std::vector<std::string> const kServerTypes = {"auth", "acct", "all"};

bool parse_ipv4_prefix(std::string const& text, network_ip_prefix_s& prefix) {
    network_ip_prefix_init(&prefix);
    return network_ip_parse_prefix(text.c_str(), &prefix) == 0 && prefix.address.version == NETWORK_IP_VERSION_4 &&
           prefix.length >= 0 && prefix.length <= 32;
}

uint32_t ipv4_of(network_ip_prefix_s const& prefix) {
    uint8_t const* b = prefix.address.bytes;
    return uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | uint32_t{b[3]};
}

bool overlap(network_ip_prefix_s const& a, network_ip_prefix_s const& b) {
    int32_t length = a.length < b.length ? a.length : b.length;
    uint32_t mask = length == 0 ? 0 : ~uint32_t{0} << (32 - length);
    return (ipv4_of(a) & mask) == (ipv4_of(b) & mask);
}

// No two NAS clients with a network of their own may overlap.
bool nases_apart(node const& root, std::string& error) {
    auto area = root.objects.find("radius");
    if (area == root.objects.end()) return true;
    auto list = area->second.lists.find("nases");
    if (list == area->second.lists.end()) return true;
    std::vector<std::pair<std::string, network_ip_prefix_s>> seen;
    for (auto const& [id, nas] : list->second) {
        auto it = nas.attrs.find("network");
        network_ip_prefix_s prefix{};
        if (it == nas.attrs.end() || it->second == kAnyNetwork || !parse_ipv4_prefix(it->second, prefix)) continue;
        for (auto const& [other, other_prefix] : seen) {
            if (!overlap(prefix, other_prefix)) continue;
            error = "network already in use by radius nas " + other + ": " + it->second;
            return false;
        }
        seen.emplace_back(id, prefix);
    }
    return true;
}

uint32_t server_type_number(std::string const& word) {
    for (size_t i = 0; i < kServerTypes.size(); ++i)
        if (kServerTypes[i] == word) return static_cast<uint32_t>(i);
    return 0;
}

// Every member of a pool names an upstream server of the same datastore.
bool pool_members_known(node const& root, std::string& error) {
    auto area = root.objects.find("radius");
    if (area == root.objects.end()) return true;
    auto const& lists = area->second.lists;
    auto pools = lists.find("upstream-pools");
    if (pools == lists.end()) return true;
    auto servers = lists.find("upstream-servers");
    auto known = [&](std::string const& id) {
        if (servers == lists.end()) return false;
        for (auto const& s : servers->second)
            if (s.first == id) return true;
        return false;
    };
    for (auto const& [pool, data] : pools->second) {
        auto members = data.lists.find("upstream-servers");
        if (members == data.lists.end()) continue;
        for (auto const& member : members->second) {
            if (known(member.first)) continue;
            error = "upstream server " + member.first + " of pool " + pool + " not found";
            return false;
        }
    }
    return true;
}

void register_radius_server() {
    node_desc server = object_desc();
    server.attrs = {
        bool_attr("enable", false),
        text_attr("crypto-private-key", kProfileNameLength),
        text_attr("crypto-cert", kProfileNameLength),
        text_attr("crypto-ca", kProfileNameLength),
        text_attr("servers-ldap-profile", kProfileNameLength),
    };
    server.record_size = kServerRecordSize;
    server.encode = [](element_view const& e, unsigned char* r) {
        r[13] = e.flag("enable") ? 1 : 0;
        put_text(r + 18, 32, e.value("crypto-private-key"));
        put_text(r + 50, 32, e.value("crypto-cert"));
        put_text(r + 82, 32, e.value("crypto-ca"));
        put_text(r + 114, 32, e.value("servers-ldap-profile"));
    };
    register_family("radius", std::move(server));

    node_desc nases = list_desc(100, kNameLength);
    // Every NAS client has a network from the start (all of them, which is
    // no setting of its own), so that a new one read back passes its own
    // change request.
    attr_desc network = text_attr("network", 18, kAnyNetwork);
    network.check = [](std::string const& value, std::string& why) {
        network_ip_prefix_s prefix{};
        if (parse_ipv4_prefix(value, prefix)) return true;
        why = "not an IPv4 prefix";
        return false;
    };
    nases.attrs = {network, secret_attr("key", 64)};
    nases.check = nases_apart;
    nases.record_size = kNasRecordSize;
    nases.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        network_ip_prefix_s prefix{};
        if (parse_ipv4_prefix(e.value("network"), prefix)) {
            std::memcpy(r + 249, &prefix.address, sizeof prefix.address);
            put_number(r + 285, prefix.length);
        }
        put_text(r + 293, 517, e.value("key"));
    };
    register_family("radius|nases", std::move(nases));

    node_desc upstream = list_desc(40, kNameLength);
    attr_desc host = hex_attr("host", kNameLength);
    host.default_value = "0.0.0.0";  // so that a new server read back passes its own change request
    upstream.attrs = {
        word_attr("server-type", kServerTypes, "auth"),
        int_attr("port", 1, 65535, 1812),
        secret_attr("key", 64),
        int_attr("priority", 0, 100, 0),
        host,
    };
    upstream.record_size = kUpstreamRecordSize;
    upstream.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_number(r + 249, server_type_number(e.value("server-type")));
        put_number(r + 254, static_cast<uint32_t>(e.integer("port")));
        put_text(r + 262, 517, e.value("key"));
        put_number(r + 782, static_cast<uint32_t>(e.integer("priority")));
        put_text(r + 786, 236, e.value("host"));
    };
    register_family("radius|upstream-servers", std::move(upstream));

    node_desc members = list_desc(4, kNameLength);
    members.record_size = kPoolMemberRecordSize;
    members.encode = [](element_view const& e, unsigned char* r) { put_text(r + 13, 236, e.id); };
    node_desc pools = list_desc(10, kNameLength);
    pools.attrs = {word_attr("server-type", kServerTypes, "auth")};
    pools.children["upstream-servers"] = std::move(members);
    pools.check = pool_members_known;
    pools.record_size = kPoolRecordSize;
    pools.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_number(r + 249, server_type_number(e.value("server-type")));
    };
    register_family("radius|upstream-pools", std::move(pools));

    node_desc domains = list_desc(64, kNameLength);
    domains.attrs = {bool_attr("tls-mode", false)};
    domains.record_size = kDomainRecordSize;
    domains.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_number(r + 249, uint32_t{e.flag("tls-mode") ? 1u : 0u});
    };
    register_family("radius|domains", std::move(domains));
}

devsim::module const radius_server_module("RADIUS server", register_radius_server);

}  // namespace

}  // namespace devsim::cfg
