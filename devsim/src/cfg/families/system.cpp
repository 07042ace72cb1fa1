// The device-wide object "system" of the configuration manager.
//
// System record, 16906 bytes:
//   13    u8   jumbo-frames (1 true)
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kSystemRecordSize = 16906;

void register_system() {
    node_desc d = object_desc();
    d.attrs = {bool_attr("jumbo-frames", false)};
    d.record_size = kSystemRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) { r[13] = e.flag("jumbo-frames") ? 1 : 0; };
    register_family("system", std::move(d));
}

devsim::module const system_module("system object", register_system);

}  // namespace

}  // namespace devsim::cfg
