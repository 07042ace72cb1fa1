// The controller addresses of the AP profiles: inner list
// "wlc-connections-addresses" of the object "wlc-connections" of every
// element of "wlc|approfiles", at most 4, each named by an IPv4 or IPv6
// address in its printed form.
//
// Address record, 309 bytes (numbers little-endian, unaligned):
//   4     u8         flags: bit 0 valid (set by the machinery)
//   13    36 bytes   the address (the address library's record)
//   49    u8         priority
//   50    u16        port
//   52    u8         mode-tunnel: 1 true, 0 false
//   53    char[256]  description
#include <cstdint>
#include <string>

#include "cfg/address_fields.h"
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kRecordSize = 309;

void register_connections() {
    node_desc d = list_desc(4, 45);
    d.admit = [](node const&, std::string const& id, std::string& error) {
        std::string why;
        if (address_attr("id").check(id, why)) return true;
        error = "invalid controller address " + id + ": " + why;
        return false;
    };
    d.attrs = {int_attr("priority", 0, 255, 0), int_attr("port", 0, 65535, 0), bool_attr("mode-tunnel", false),
               hex_attr("description", 255)};
    d.record_size = kRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        put_address(r + 13, e.id);
        r[49] = static_cast<unsigned char>(e.integer("priority"));
        put_number(r + 50, static_cast<uint16_t>(e.integer("port")));
        r[52] = e.flag("mode-tunnel") ? 1 : 0;
        put_text(r + 53, 256, e.value("description"));
    };
    register_family("wlc|approfiles|wlc-connections|wlc-connections-addresses", std::move(d));
}

devsim::module const connections_module("controller addresses of AP profiles", register_connections);

}  // namespace

}  // namespace devsim::cfg
