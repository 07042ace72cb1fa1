// The device-wide object "clock" of the configuration manager: the system
// clock's time-zone name ("GMT+5"; empty when not set).
//
// Clock record, 77 bytes:
//   13    char[64]  tz_name
#include "cfg/schema.h"
#include "devsim.h"

namespace devsim::cfg {

namespace {

constexpr size_t kClockRecordSize = 77;

void register_clock() {
    node_desc d = object_desc();
    d.attrs = {text_attr("tz_name", 63)};
    d.record_size = kClockRecordSize;
    d.encode = [](element_view const& e, unsigned char* r) {
        std::string zone = e.value("tz_name");
        zone.copy(reinterpret_cast<char*>(r + 13), zone.size() < 63 ? zone.size() : 63);
    };
    register_family("clock", std::move(d));
}

devsim::module const clock_module("clock object", register_clock);

}  // namespace

}  // namespace devsim::cfg
