// The SoftGRE controller "softgre-controller" of the configuration manager
// (one object): the set of its service VLANs, the set-valued attribute
// "service-vlan", to which ATTR_SET_BF adds and from which ATTR_CLEAR_BF
// removes the VLANs of a value "vlan <ids and ranges>" ("vlan 10,20-30"; each
// VLAN is kept as the member "vlan <id>"). A value without a VLAN, or naming
// VLAN 0, an id above 4094 or a range whose first id is above its last, is
// refused.
//
// Record, 699 bytes:
//   184   514 bytes  the service VLANs as a VLAN bit field: VLAN v is bit
//                    v % 8 of byte 184 + v / 8, the least significant bit
//                    first
#include <string>
#include <vector>

#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kRecordSize = 699;
constexpr size_t kBitField = 184;
constexpr long kMaxVlan = 4094;
char const kWord[] = "vlan ";

// A VLAN id of the value: digits only, 1 to 4094.
bool vlan_id(std::string const& text, long& id, std::string& why) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) {
        why = "'" + text + "' is not a VLAN id";
        return false;
    }
    id = std::stol(text);
    if (id >= 1 && id <= kMaxVlan) return true;
    why = "VLAN " + text + " is out of range 1-4094";
    return false;
}

bool split_vlans(std::string const& value, std::vector<std::string>& members, std::string& why) {
    if (value.compare(0, sizeof kWord - 1, kWord) != 0) {
        why = "expected 'vlan <ids and ranges>'";
        return false;
    }
    std::string const list = value.substr(sizeof kWord - 1);
    if (list.empty()) {
        why = "no VLAN given";
        return false;
    }
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string const part = list.substr(start, end - start);
        size_t const dash = part.find('-');
        long first = 0, last = 0;
        if (!vlan_id(part.substr(0, dash), first, why)) return false;
        last = first;
        if (dash != std::string::npos && !vlan_id(part.substr(dash + 1), last, why)) return false;
        if (last < first) {
            why = "invalid range " + part;
            return false;
        }
        for (long v = first; v <= last; ++v) members.push_back(kWord + std::to_string(v));
        start = end + 1;
    }
    return true;
}

void register_softgre_controller() {
    node_desc d = object_desc();
    attr_desc vlans = set_attr(text_attr("service-vlan", 9));
    vlans.split = split_vlans;
    d.attrs = {vlans};
    d.record_size = kRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        for (auto const& member : e.members("service-vlan")) {
            long const v = std::stol(member.substr(sizeof kWord - 1));
            r[kBitField + v / 8] |= static_cast<unsigned char>(1u << (v % 8));
        }
    };
    register_family("softgre-controller", std::move(d));
}

devsim::module const softgre_module("SoftGRE controller", register_softgre_controller);

}  // namespace

}  // namespace devsim::cfg
