// The router's VRRP instances as the operational-information service lists
// them ("vrrps|#|OBJ_GET_BY_FILTER|all"), from the scenario member "vrrps":
//   [{"virtual_ip": "10.0.0.1", "valid": true}, {"virtual_ip": ""}, ...]
// (an empty or missing address is left unset; "valid": false clears the
// record's valid flag). One 715-byte record per element, in order:
//   4     u8      flags: bit 0 valid
//   307   u8[36]  virtual address: u32 version, then its bytes in network order
#include <string>
#include <vector>

#include "devsim.h"
#include "oi/oi.h"

namespace devsim::oi {

namespace {

constexpr size_t kVrrpRecordSize = 715;

std::vector<field_desc> const kVrrp = {{"virtual_ip", field_type::text}, {"valid", field_type::boolean}};

reply vrrps(query const& q) {
    std::vector<std::string> records;
    for (auto const& v : elements(q, "vrrps")) {
        std::string r = new_record(kVrrpRecordSize, v);
        if (v.contains("virtual_ip")) put_ip(r, 307, v["virtual_ip"].get<std::string>());
        records.push_back(r);
    }
    return records_reply(records);
}

bool const declared = [] {
    register_member("vrrps", [](json const& v, json const&) { check_list(v, kVrrp, "vrrps"); });
    return true;
}();

module const vrrps_module("VRRP instances", [] { register_path("vrrps|#|OBJ_GET_BY_FILTER", vrrps); });

}  // namespace

}  // namespace devsim::oi
