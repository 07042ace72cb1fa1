// The built-in RADIUS server of the configuration manager: the object
// "radius" and its lists "radius|nases", "radius|upstream-servers",
// "radius|upstream-pools" (each pool with its inner list "upstream-servers",
// at most four), "radius|domains" and "radius|virtual-servers" (at most one,
// with its inner list "ssid-profiles" of at most 100 overrides, each named
// after a WLAN SSID profile).
//
// A change that leaves two NAS clients with overlapping networks is refused
// ("network already in use by radius nas <the other's id>: <network>"), and
// so is one that leaves a pool member naming no upstream server of the
// datastore.
//
// An override created for a name that is no WLAN SSID profile of the
// datastore is refused ("ssid profile <id> does not exist").
//
// Setting a NAS object group (the virtual server's or an override's
// "nas-object-group" to another group) checks the networks group: it must
// exist, hold at least one address range and at most one per unit, each
// range a single address of unit 0 to 4. The refusals name the group:
//   "nas object group <g>: more than one address in ip range <range>"
//   "nas object group <g> must contain ip range and number of ip ranges must not exceed 1"
//   "nas object group <g> cannot use ip address <range> of unit <unit word>"
//   "nas object group <g> not found"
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
//
// Virtual-server record, 1384 bytes (little-endian):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   u8         enable (1 true)
//   250   u32        auth-port
//   254   u32        acct-port
//   258   u32        das-port
//   262   u8         das-enable (1 true)
//   263   char[32]   nas-object-group
//   295   36 bytes   nas-ip-address (version 0 when unset)
//   331   u32        mode: 0 local, 1 proxy
//   335   char[236]  proxy-pool
// Override record, 557 bytes:
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  the WLAN SSID profile's name
//   249   char[32]   nas-object-group
//   281   36 bytes   nas-ip-address
//   317   u32        mode, as above
//   321   char[236]  proxy-pool
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cfg/datastore.h"
#include "cfg/families/network_ranges.h"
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
constexpr size_t kVserverRecordSize = 1384;
constexpr size_t kOverrideRecordSize = 557;
constexpr size_t kGroupNameLength = 31;
constexpr int kLastUnit = 4;
constexpr size_t kNameLength = 235;
constexpr size_t kProfileNameLength = 31;
char const kAnyNetwork[] = "0.0.0.0/0";

std::vector<std::string> const kServerTypes = {"auth", "acct", "all"};
std::vector<std::string> const kVserverModes = {"local", "proxy"};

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

uint32_t word_number(std::vector<std::string> const& words, std::string const& word) {
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == word) return static_cast<uint32_t>(i);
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

bool parse_ipv4_address(std::string const& text, network_ip_address_s& address) {
    return network_ip_parse_address(text.c_str(), &address) == 0 && address.version == NETWORK_IP_VERSION_4;
}

attr_desc nas_address_attr() {
    attr_desc a = text_attr("nas-ip-address", 15);
    a.check = [](std::string const& value, std::string& why) {
        network_ip_address_s address{};
        if (parse_ipv4_address(value, address)) return true;
        why = "not an IPv4 address";
        return false;
    };
    return a;
}

void put_nas_address(unsigned char* at, std::string const& text) {
    network_ip_address_s address{};
    if (parse_ipv4_address(text, address)) std::memcpy(at, &address, sizeof address);
}

// Whether networks group `group` can give a NAS address.
bool nas_group_usable(node const& root, std::string const& group, std::string& error) {
    std::string const name = "nas object group " + group;
    std::vector<std::string> ids;
    if (!network_group_ranges(root, group, ids)) {
        error = name + " not found";
        return false;
    }
    std::string const each_unit = name + " must contain ip range and number of ip ranges must not exceed 1";
    if (ids.empty()) {
        error = each_unit;
        return false;
    }
    std::vector<int> units;
    for (auto const& id : ids) {
        unit_range const range = parse_unit_range(id);
        if (!range.unit_known || range.unit < 0 || range.unit > kLastUnit) {
            error = name + " cannot use ip address " + range.text + " of unit " + id.substr(0, id.find(' '));
            return false;
        }
        if (range.parsed && std::memcmp(&range.first, &range.last, sizeof range.first) != 0) {
            error = name + ": more than one address in ip range " + range.text;
            return false;
        }
        if (std::find(units.begin(), units.end(), range.unit) != units.end()) {
            error = each_unit;
            return false;
        }
        units.push_back(range.unit);
    }
    return true;
}

using element_list = std::vector<std::pair<std::string, node>>;

element_list const* inner_list(node const& owner, char const* name) {
    auto it = owner.lists.find(name);
    return it == owner.lists.end() ? nullptr : &it->second;
}

std::string group_of(node const& n) {
    auto it = n.attrs.find("nas-object-group");
    return it == n.attrs.end() ? std::string() : it->second;
}

// The group an element had in the candidate before the change ("" when it
// had none or is new).
std::string group_before(element_list const* before, std::string const& id) {
    if (before == nullptr) return std::string();
    for (auto const& e : *before)
        if (e.first == id) return group_of(e.second);
    return std::string();
}

bool groups_set_usable(node const& root, element_list const& now, element_list const* before, std::string& error) {
    for (auto const& [id, data] : now) {
        std::string const group = group_of(data);
        if (!group.empty() && group != group_before(before, id) && !nas_group_usable(root, group, error)) return false;
    }
    return true;
}

element_list const* vservers_of(node const& root) {
    auto area = root.objects.find("radius");
    return area == root.objects.end() ? nullptr : inner_list(area->second, "virtual-servers");
}

// The overrides of virtual server `id` in `servers` (null when it has none
// or is not there).
element_list const* overrides_of(element_list const* servers, std::string const& id) {
    if (servers == nullptr) return nullptr;
    for (auto const& e : *servers)
        if (e.first == id) return inner_list(e.second, "ssid-profiles");
    return nullptr;
}

// A NAS object group that a change sets, on the virtual server or on one of
// its overrides, must be usable.
bool vserver_groups_usable(node const& root, std::string& error) {
    element_list const* servers = vservers_of(root);
    if (servers == nullptr) return true;
    element_list const* servers_before = vservers_of(candidate());
    if (!groups_set_usable(root, *servers, servers_before, error)) return false;
    for (auto const& [id, data] : *servers) {
        element_list const* overrides = inner_list(data, "ssid-profiles");
        if (overrides == nullptr) continue;
        element_list const* overrides_before = overrides_of(servers_before, id);
        if (!groups_set_usable(root, *overrides, overrides_before, error)) return false;
    }
    return true;
}

bool has_element(element_list const* list, std::string const& id) {
    if (list == nullptr) return false;
    for (auto const& e : *list)
        if (e.first == id) return true;
    return false;
}

// A new override must name a WLAN SSID profile of the datastore (one whose
// profile is deleted later stays as it is).
bool overrides_name_ssid_profiles(node const& root, std::string& error) {
    element_list const* servers = vservers_of(root);
    if (servers == nullptr) return true;
    auto wlc = root.objects.find("wlc");
    element_list const* profiles = wlc == root.objects.end() ? nullptr : inner_list(wlc->second, "ssids");
    element_list const* servers_before = vservers_of(candidate());
    for (auto const& [id, data] : *servers) {
        element_list const* overrides = inner_list(data, "ssid-profiles");
        if (overrides == nullptr) continue;
        element_list const* overrides_before = overrides_of(servers_before, id);
        for (auto const& o : *overrides) {
            if (has_element(overrides_before, o.first) || has_element(profiles, o.first)) continue;
            error = "ssid profile " + o.first + " does not exist";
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
        put_number(r + 249, word_number(kServerTypes, e.value("server-type")));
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
        put_number(r + 249, word_number(kServerTypes, e.value("server-type")));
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

    node_desc overrides = list_desc(100, kNameLength);
    overrides.attrs = {
        word_attr("mode", kVserverModes, "local"),
        nas_address_attr(),
        text_attr("proxy-pool", kNameLength),
        text_attr("nas-object-group", kGroupNameLength),
    };
    overrides.record_size = kOverrideRecordSize;
    overrides.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_text(r + 249, 32, e.value("nas-object-group"));
        put_nas_address(r + 281, e.value("nas-ip-address"));
        put_number(r + 317, word_number(kVserverModes, e.value("mode")));
        put_text(r + 321, 236, e.value("proxy-pool"));
    };
    node_desc vservers = list_desc(1, kNameLength);
    vservers.attrs = {
        bool_attr("enable", false),
        int_attr("auth-port", 1, 65535, 1812),
        int_attr("acct-port", 1, 65535, 1813),
        int_attr("das-port", 1, 65535, 3799),
        bool_attr("das-enable", false),
        text_attr("nas-object-group", kGroupNameLength),
        nas_address_attr(),
        word_attr("mode", kVserverModes, "local"),
        text_attr("proxy-pool", kNameLength),
    };
    vservers.children["ssid-profiles"] = std::move(overrides);
    vservers.check = [](node const& root, std::string& error) {
        return overrides_name_ssid_profiles(root, error) && vserver_groups_usable(root, error);
    };
    vservers.record_size = kVserverRecordSize;
    vservers.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        r[249] = e.flag("enable") ? 1 : 0;
        put_number(r + 250, static_cast<uint32_t>(e.integer("auth-port")));
        put_number(r + 254, static_cast<uint32_t>(e.integer("acct-port")));
        put_number(r + 258, static_cast<uint32_t>(e.integer("das-port")));
        r[262] = e.flag("das-enable") ? 1 : 0;
        put_text(r + 263, 32, e.value("nas-object-group"));
        put_nas_address(r + 295, e.value("nas-ip-address"));
        put_number(r + 331, word_number(kVserverModes, e.value("mode")));
        put_text(r + 335, 236, e.value("proxy-pool"));
    };
    register_family("radius|virtual-servers", std::move(vservers));
}

devsim::module const radius_server_module("RADIUS server", register_radius_server);

}  // namespace

}  // namespace devsim::cfg
