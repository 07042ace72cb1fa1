// The application object groups of the configuration manager, in their
// binary record form: list "object-group|applications", elements by name (up
// to 31 characters).
//
// Application group record, 1338 bytes:
//   4     u8        flags: bit 0 valid (set by the machinery)
//   13    char[32]  name
#include "cfg/record_fields.h"
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

void register_applications() {
    node_desc d = list_desc(128, 31);
    d.record_size = 1338;
    d.encode = [](element_view const& e, unsigned char* r) { put_text(r + 13, 32, e.id); };
    register_family("object-group|applications", std::move(d));
}

devsim::module const applications_module("application object groups", register_applications);

}  // namespace

}  // namespace devsim::cfg
