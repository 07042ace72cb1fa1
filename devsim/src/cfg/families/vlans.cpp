// The VLANs of the configuration manager: list "vlans", elements "vlan N"
// (N 1 to 4094, in decimal without leading zeros), each with a name and a
// force-up switch.
//
// VLAN record, 274 bytes, little-endian; it has no valid flag (byte 4 stays
// zero):
//   13    i32        VLAN number
//   17    u8         force-up (1 true)
//   18    char[256]  name (decoded text)
#include <cstdint>
#include <string>

#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kVlanRecordSize = 274;
constexpr size_t kVlansMax = 4094;
std::string const kPrefix = "vlan ";

// The number of an element id "vlan N", or 0 when the id is not one.
int vlan_number(std::string const& id) {
    if (id.compare(0, kPrefix.size(), kPrefix) != 0) return 0;
    std::string digits = id.substr(kPrefix.size());
    if (digits.empty() || digits.size() > 4 || digits[0] == '0') return 0;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= static_cast<int>(kVlansMax) ? n : 0;
}

void register_vlans() {
    node_desc d = list_desc(kVlansMax, 9);
    d.attrs = {hex_attr("name", 255), bool_attr("force-up", false)};
    d.admit = [](node const&, std::string const& id, std::string& error) {
        if (vlan_number(id) != 0) return true;
        error = "'" + id + "' is not a VLAN: the element is 'vlan <1-4094>'";
        return false;
    };
    d.record_size = kVlanRecordSize;
    d.valid_flag = false;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_number(r + 13, static_cast<int32_t>(vlan_number(e.id)));
        r[17] = e.flag("force-up") ? 1 : 0;
        put_text(r + 18, 256, e.value("name"));
    };
    register_family("vlans", std::move(d));
}

devsim::module const vlans_module("vlans", register_vlans);

}  // namespace

}  // namespace devsim::cfg
