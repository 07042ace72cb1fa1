// The security zones of the configuration manager: list "security|zones",
// elements by name (up to 12 characters).
//
// Zone record, 314 bytes:
//   4     u8        flags: bit 0 valid (set by the machinery)
//   13    char[13]  name
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

void register_zones() {
    node_desc d = list_desc(128, 12);
    d.record_size = 314;
    d.encode = [](element_view const& e, unsigned char* r) { put_text(r + 13, 13, e.id); };
    register_family("security|zones", std::move(d));
}

devsim::module const zones_module("security zones", register_zones);

}  // namespace

}  // namespace devsim::cfg
