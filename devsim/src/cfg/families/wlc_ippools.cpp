// The IP address pools of the configuration manager: list "wlc|ippools",
// each pool with the AP location it belongs to and its IPv4 network.
//
// Pool record, 781 bytes (text fields NUL-terminated within their width):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    char[236]  name
//   249   char[256]  description (decoded text)
//   505   char[236]  location
//   741   40 bytes   network, the address library's prefix route
//                    (network_ip_prefix_s; zeros while unset)
#include <cstring>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"
#include "network_ip.h"

namespace devsim::cfg {

namespace {

constexpr size_t kRecordSize = 781;
constexpr size_t kNameLength = 235;

bool parse_ipv4_prefix(std::string const& text, network_ip_prefix_s& prefix) {
    network_ip_prefix_init(&prefix);
    return network_ip_parse_prefix(text.c_str(), &prefix) == 0 && prefix.address.version == NETWORK_IP_VERSION_4;
}

void register_ippools() {
    node_desc d = list_desc(100, kNameLength);
    attr_desc network = text_attr("network", 18);
    network.check = [](std::string const& value, std::string& why) {
        network_ip_prefix_s prefix{};
        if (parse_ipv4_prefix(value, prefix)) return true;
        why = "not an IPv4 prefix";
        return false;
    };
    d.attrs = {hex_attr("description", 255), text_attr("location", kNameLength), network};
    d.record_size = kRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_text(r + 13, 236, e.id);
        put_text(r + 249, 256, e.value("description"));
        put_text(r + 505, 236, e.value("location"));
        network_ip_prefix_s prefix{};
        if (parse_ipv4_prefix(e.value("network"), prefix)) std::memcpy(r + 741, &prefix, sizeof prefix);
    };
    register_family("wlc|ippools", std::move(d));
}

devsim::module const ippools_module("IP address pools", register_ippools);

}  // namespace

}  // namespace devsim::cfg
